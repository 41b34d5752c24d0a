// The support-file enumerator: the decoder component's file is the one
// support file that goes with the module's classes.
#include <cstdint>

#include "component/interface_object.h"
#include "component/object_factories.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace {

// GetFileCount walks this list, but GetFileEntry answers for index 0 alone, so a second class
// needs a change there too.
const KelGuid* const kSupportFileClasses[] = {&kDecoderClassId};

class CQrbFileEnum_IKelPlSupportFileEnumerator
    : public QrbInterfaceObject<CQrbFileEnum_IKelPlSupportFileEnumerator, IKelPlSupportFileEnumerator> {
public:
    // Asks the host for every listed file before reporting a number. The count is zeroed first and
    // set last, so a failure leaves it at 0.
    KelResult KEL_CALL GetFileCount(std::uint32_t* count) override {
        *count = 0;
        KelRef<HostSupportFiles> files;
        KelResult r = OpenSupportFiles(files);
        if (r != kResOk) return r;
        for (const KelGuid* classId : kSupportFileClasses) {
            // The entry is fetched only to learn whether the host can supply it; its content is
            // dropped.
            unsigned char scratch[kSupportFileEntryBytes];
            r = files->GetSupportFile(classId, scratch);
            if (r != kResOk) return r;
        }
        *count = static_cast<std::uint32_t>(sizeof(kSupportFileClasses) / sizeof(kSupportFileClasses[0]));
        return kResOk;
    }

    KelResult KEL_CALL GetFileEntry(std::int32_t index, void* entry) override {
        KelRef<HostSupportFiles> files;
        KelResult r = OpenSupportFiles(files);
        if (r != kResOk) return r;
        // Checked after the host interface is obtained, so a failed query returns its own code
        // even for a wrong index.
        if (index != 0) return kResBadParameter;
        return files->GetSupportFile(kSupportFileClasses[0], entry);
    }

private:
    KelResult OpenSupportFiles(KelRef<HostSupportFiles>& files) {
        return files.queryFrom(callback());
    }
};

}  // namespace

KelResult KEL_CALL CreateFileEnumerator(IKelUnknown* classObject, void** out) {
    return CQrbFileEnum_IKelPlSupportFileEnumerator::Create(classObject, out);
}
