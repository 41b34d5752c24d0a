// The class table as the host sees it through the five entry points.
#include <gtest/gtest.h>

#include "host/kel_ids.h"
#include "host/module_interfaces.h"
#include "session_fixture.h"

namespace {

using qrbtest::SessionTest;

struct ExpectedEntry {
    const KelGuid* classId;
    const KelGuid* interfaceId;
    std::uint32_t kind;
};

const ExpectedEntry kExpectedTable[] = {
    {&kAgentClassId, &kIidIClassFactory, kEntryKindClass},
    {&kAgentClassId, &kIidIKelRegister, kEntryKindInterface},
    {&kAgentClassId, &kIidIKelAgent, kEntryKindInterface},
    {&kAgentClassId, &kIidIKelReader, kEntryKindInterface},
    {&kAgentClassId, &kIidIKelStreamReader, kEntryKindInterface},
    {&kAgentClassId, &kIidIKelWriter, kEntryKindInterface},
    {&kAgentClassId, &kIidIKelReceptorSoundStream, kEntryKindInterface},
    {&kAgentClassId, &kIidIKelReceptorAnchor, kEntryKindInterface},
    {&kDecompressorClassId, &kIidIClassFactory, kEntryKindClass},
    {&kDecompressorClassId, &kIidIKelRegister, kEntryKindInterface},
    {&kDecompressorClassId, &kIidIKelCompressionInfo, kEntryKindInterface},
    {&kDecompressorClassId, &kIidIKelSoundDecompress, kEntryKindInterface},
    {&kFileEnumClassId, &kIidIClassFactory, kEntryKindClass},
    {&kFileEnumClassId, &kIidIKelPlSupportFileEnumerator, kEntryKindInterface},
};

TEST_F(SessionTest, ClassInfoTableListsEveryClassThenItsInterfaces) {
    KelClassInfoEntry* table = nullptr;
    const std::size_t before = host().allocator()->liveBytes();
    ASSERT_EQ(library().getClassInfo(host().allocator(), &table), kResOk);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(host().allocator()->liveBytes() - before, 600u);
    std::size_t i = 0;
    for (const ExpectedEntry& expected : kExpectedTable) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].classId, *expected.classId);
        EXPECT_EQ(table[i].classVersion, kClassVersion);
        EXPECT_EQ(table[i].interfaceId, *expected.interfaceId);
        EXPECT_EQ(table[i].entryKind, expected.kind);
        ++i;
    }
    EXPECT_TRUE(GuidIsNull(table[i].classId));
    EXPECT_TRUE(GuidIsNull(table[i].interfaceId));
    host().allocator()->Free(table);
}

}  // namespace
