// Fault sweeps of what the module does with the host before any sound is
// involved: making its interface objects, registering, naming its support
// file.
#include <gtest/gtest.h>

#include "hostkit/core/host.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "sweep.h"

namespace {

using qrbfault::ExpectCode;
using qrbfault::Outcome;
using qrbfault::Scenario;
using qrbfault::Site;

struct InterfaceCase {
    const char* name;
    KelGuid classId;
    KelGuid iid;
};

const InterfaceCase kInterfaces[] = {
    {"AgentRegister", kAgentClassId, IKelRegister::kIid},
    {"Agent", kAgentClassId, IKelAgent::kIid},
    {"Reader", kAgentClassId, IKelReader::kIid},
    {"StreamReader", kAgentClassId, IKelStreamReader::kIid},
    {"Writer", kAgentClassId, IKelWriter::kIid},
    {"SoundStreamReceptor", kAgentClassId, IKelReceptorSoundStream::kIid},
    {"AnchorReceptor", kAgentClassId, IKelReceptorAnchor::kIid},
    {"DecompressorRegister", kDecompressorClassId, IKelRegister::kIid},
    {"CompressionInfo", kDecompressorClassId, IKelCompressionInfo::kIid},
    {"SoundDecompress", kDecompressorClassId, IKelSoundDecompress::kIid},
    {"FileEnumerator", kFileEnumClassId, IKelPlSupportFileEnumerator::kIid},
};

void PrintTo(const InterfaceCase& c, std::ostream* out) { *out << c.name; }

class ObjectCreationSweep : public ::testing::TestWithParam<InterfaceCase> {};

// Making the object through the class object, as the host does, then
// releasing it. A failed creation must hand out nothing.
TEST_P(ObjectCreationSweep, EveryFailureIsReportedAndNothingIsLeft) {
    const InterfaceCase c = GetParam();
    Scenario s;
    s.name = std::string("create ") + c.name;
    s.run = [c](hostkit::HostSession& session) {
        IKelUnknown* object = reinterpret_cast<IKelUnknown*>(0x1);
        Outcome out;
        out.result = session.module().query(c.classId, c.iid, reinterpret_cast<void**>(&object));
        if (out.result == kResOk) {
            if (object != nullptr) object->Release();
        } else if (object != nullptr) {
            ADD_FAILURE() << "a failed creation handed out an object";
        }
        return out;
    };
    qrbfault::Sweep(s);
}

INSTANTIATE_TEST_SUITE_P(Faults, ObjectCreationSweep, ::testing::ValuesIn(kInterfaces),
                         [](const ::testing::TestParamInfo<InterfaceCase>& info) { return std::string(info.param.name); });

// Registration of every class; the registrar's and the entries' failures end
// it with their codes.
TEST(RegistrationSweep, EveryFailureEndsTheRegistrationWithItsCode) {
    Scenario s;
    s.name = "register";
    s.run = [](hostkit::HostSession& session) {
        Outcome out;
        out.result = session.module().registerClasses();
        return out;
    };
    qrbfault::Sweep(s);
}

// The support-file enumerator counts and names the decoder's file.
TEST(FileEnumeratorSweep, EveryFailureOfTheHostsServiceIsReturned) {
    Scenario s;
    s.name = "support files";
    s.run = [](hostkit::HostSession& session) {
        Outcome out;
        session.host().setComponentFile(kDecoderClassId, "/opt/host/components/decoder.component");
        KelRef<IKelPlSupportFileEnumerator> files;
        out.result = session.module().get(kFileEnumClassId, files);
        if (out.result != kResOk) return out;
        std::uint32_t count = 0;
        out.result = files->GetFileCount(&count);
        if (out.result == kResOk && count != 1) ADD_FAILURE() << "count " << count << " after success";
        if (out.result != kResOk && count != 0) ADD_FAILURE() << "count " << count << " after a failure";
        if (out.result == kResOk) {
            hostkit::SupportFileEntry entry{};
            out.result = files->GetFileEntry(0, &entry);
        }
        files.reset();
        return out;
    };
    qrbfault::Sweep(s);
}

}  // namespace
