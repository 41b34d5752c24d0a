#include "class_table.h"

#include <cstring>

#include "agent_data.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "object_factories.h"

namespace {

KelResult KEL_CALL AgentClassCreate(IKelUnknown* classObject) {
    std::memset(AgentData(classObject), 0, kAgentInstanceDataBytes);
    return kResOk;
}

KelResult KEL_CALL PlainClassCreate(IKelUnknown*) { return kResOk; }

void KEL_CALL ClassDestroy(IKelUnknown*) {}

const QrbInterfaceEntry kAgentInterfaces[] = {
    {&IKelRegister::kIid, CreateAgentRegister},
    {&IKelAgent::kIid, CreateAgentAgent},
    {&IKelReader::kIid, CreateAgentReader},
    {&IKelStreamReader::kIid, CreateAgentStreamReader},
    {&IKelWriter::kIid, CreateAgentWriter},
    {&IKelReceptorSoundStream::kIid, CreateAgentReceptorSoundStream},
    {&IKelReceptorAnchor::kIid, CreateAgentReceptorAnchor},
};

const QrbInterfaceEntry kDcmpInterfaces[] = {
    {&IKelRegister::kIid, CreateDcmpRegister},
    {&IKelCompressionInfo::kIid, CreateDcmpCompressionInfo},
    {&IKelSoundDecompress::kIid, CreateDcmpSoundDecompress},
};

const QrbInterfaceEntry kFileEnumInterfaces[] = {
    {&IKelPlSupportFileEnumerator::kIid, CreateFileEnumerator},
};

template <class T, std::size_t N>
constexpr std::size_t CountOf(const T (&)[N]) {
    return N;
}

const QrbClassEntry kClassTable[] = {
    {&kAgentClassId, kAgentInstanceSize, AgentClassCreate, ClassDestroy, kAgentInterfaces, CountOf(kAgentInterfaces)},
    {&kDecompressorClassId, kPlainInstanceSize, PlainClassCreate, ClassDestroy, kDcmpInterfaces,
     CountOf(kDcmpInterfaces)},
    {&kFileEnumClassId, kPlainInstanceSize, PlainClassCreate, ClassDestroy, kFileEnumInterfaces,
     CountOf(kFileEnumInterfaces)},
};

}  // namespace

KelResult WalkClassTable(const KelGuid* filter, QrbClassVisitor classVisitor, QrbInterfaceVisitor interfaceVisitor,
                         void* context) {
    for (const QrbClassEntry& entry : kClassTable) {
        if (filter != nullptr && !GuidEqual(*filter, *entry.classId)) continue;
        if (classVisitor != nullptr) {
            const KelResult r = classVisitor(*entry.classId, kClassVersion, entry.instanceSize, entry.classCreate,
                                             entry.classDestroy, context);
            if (r != kResOk) return r;
        }
        if (interfaceVisitor != nullptr) {
            for (std::size_t i = 0; i < entry.interfaceCount; ++i) {
                const QrbInterfaceEntry& iface = entry.interfaces[i];
                const KelResult r = interfaceVisitor(*entry.classId, kClassVersion, *iface.interfaceId,
                                                     kEntryKindInterface, iface.create, context);
                if (r != kResOk) return r;
            }
        }
    }
    return kResOk;
}
