/*
 * Ties each class ID to an instance size, create and destroy callbacks and the interfaces the
 * class can make, all as constant rows. ClassTable() hands out a view of the rows, not a copy. Row
 * order matters: a lookup without a class ID takes the first row that fits.
 */
#include "class_table.h"

#include <cstring>

#include "agent_data.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "object_factories.h"

namespace {

KelResult KEL_CALL AgentClassCreate(IKelUnknown* classObject) {
    // Clears only the instance data behind the header, so the header's own fields keep their
    // values.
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

// N comes from the array type, so an added row is counted without another edit.
template <class Row, std::size_t N>
constexpr TableRows<Row> RowsOf(const Row (&rows)[N]) {
    return {rows, N};
}

const QrbClassEntry kClassTable[] = {
    {&kAgentClassId, kAgentInstanceSize, AgentClassCreate, ClassDestroy, RowsOf(kAgentInterfaces)},
    {&kDecompressorClassId, kPlainInstanceSize, PlainClassCreate, ClassDestroy, RowsOf(kDcmpInterfaces)},
    {&kFileEnumClassId, kPlainInstanceSize, PlainClassCreate, ClassDestroy, RowsOf(kFileEnumInterfaces)},
};

}  // namespace

TableRows<QrbClassEntry> ClassTable() { return RowsOf(kClassTable); }
