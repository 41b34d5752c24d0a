// The class table as the host sees it through the five entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::SessionTest;

// One row of the table in its expected place; the IDs are held by address and compared by value.
struct ExpectedEntry {
    const KelGuid* classId;
    const KelGuid* interfaceId;
    std::uint32_t kind;
};

// The order matters, since the test compares row by row: each class entry comes first, followed by
// the interfaces of that class.
const ExpectedEntry kExpectedTable[] = {
    {&kAgentClassId, &kIidIClassFactory, kEntryKindClass},
    {&kAgentClassId, &IKelRegister::kIid, kEntryKindInterface},
    {&kAgentClassId, &IKelAgent::kIid, kEntryKindInterface},
    {&kAgentClassId, &IKelReader::kIid, kEntryKindInterface},
    {&kAgentClassId, &IKelStreamReader::kIid, kEntryKindInterface},
    {&kAgentClassId, &IKelWriter::kIid, kEntryKindInterface},
    {&kAgentClassId, &IKelReceptorSoundStream::kIid, kEntryKindInterface},
    {&kAgentClassId, &IKelReceptorAnchor::kIid, kEntryKindInterface},
    {&kDecompressorClassId, &kIidIClassFactory, kEntryKindClass},
    {&kDecompressorClassId, &IKelRegister::kIid, kEntryKindInterface},
    {&kDecompressorClassId, &IKelCompressionInfo::kIid, kEntryKindInterface},
    {&kDecompressorClassId, &IKelSoundDecompress::kIid, kEntryKindInterface},
    {&kFileEnumClassId, &kIidIClassFactory, kEntryKindClass},
    {&kFileEnumClassId, &IKelPlSupportFileEnumerator::kIid, kEntryKindInterface},
};

TEST_F(SessionTest, ClassInfoTableListsEveryClassThenItsInterfaces) {
    KelClassInfoEntry* table = nullptr;
    // The baseline lets the size check below count the table alone, whatever the session already
    // holds.
    const std::size_t before = host().allocator()->liveBytes();
    ASSERT_EQ(library().getClassInfo(host().allocator(), &table), kResOk);
    ASSERT_NE(table, nullptr);
    // 600 bytes are 15 entries of 40 bytes: the 14 expected above and the null entry that closes
    // the table.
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
    // After the loop i is 14, the index of the closing entry. Both IDs must be null there, as a
    // reader of the table stops on that.
    EXPECT_TRUE(GuidIsNull(table[i].classId));
    EXPECT_TRUE(GuidIsNull(table[i].interfaceId));
    // The caller owns the table and gives it back to the allocator it passed in.
    host().allocator()->Free(table);
}

TEST_F(SessionTest, ClassInfoTableWithoutMemoryIsNotHandedOut) {
    const std::size_t blocks = host().allocator()->liveBlocks();
    // Makes the first Alloc call fail, which is the one for the table.
    hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, "HostAllocator::Alloc");
    KelClassInfoEntry sentinel{};
    // Starts non-null, so the null expected below proves that the failing call wrote to it.
    KelClassInfoEntry* table = &sentinel;
    EXPECT_EQ(library().getClassInfo(host().allocator(), &table), kResOutOfMemory);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(host().allocator()->liveBlocks(), blocks);
}

// What DllGetClassForm reports for one class ID.
struct ClassFormCase {
    const char* name;
    const KelGuid* classId;
    bool agentForm;  // instance data of 356 bytes, zeroed by the create callback
};

const KelGuid kUnknownClassId{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// A null pointer and the null GUID both stand for the agent, so they must report the agent's form.
const ClassFormCase kClassForms[] = {
    {"agent", &kAgentClassId, true},
    {"null class ID", nullptr, true},
    {"null GUID", &kNullGuid, true},
    {"decompressor", &kDecompressorClassId, false},
    {"file enumerator", &kFileEnumClassId, false},
};

// Depends on the pointer size: 24 bytes with 4-byte pointers, 48 with 8-byte ones. The agent's
// form is then 380 or 404 bytes.
constexpr std::uint32_t kHeaderBytes = 6 * sizeof(void*);
// Any nonzero value would do: it tells a byte that was cleared from one left untouched.
constexpr unsigned char kFill = 0xA5;

TEST_F(SessionTest, ClassFormReportsSizeAndCallbacksOfEachClass) {
    for (const ClassFormCase& c : kClassForms) {
        SCOPED_TRACE(c.name);
        std::uint32_t size = 0;
        KelClassCreateFn create = nullptr;
        KelClassDestroyFn destroy = nullptr;
        ASSERT_EQ(library().getClassForm(c.classId, &size, &create, &destroy), kResOk);
        ASSERT_NE(create, nullptr);
        ASSERT_NE(destroy, nullptr);
        const std::uint32_t expected = c.agentForm ? kHeaderBytes + 356 : kHeaderBytes;
        EXPECT_EQ(size, expected);
#if defined(__i386__) || defined(_M_IX86)
        EXPECT_EQ(size, c.agentForm ? 380u : 24u);
#endif
        // Run the callbacks on a block of undefined contents: the agent's
        // clears its instance data, the others touch nothing.
        std::vector<void*> words((size + sizeof(void*) - 1) / sizeof(void*));
        // The storage is made of pointers so that the block is aligned like a real header. The
        // size is rounded up to whole words: 404 bytes take 51 words of 8 bytes.
        unsigned char* block = reinterpret_cast<unsigned char*>(words.data());
        std::memset(block, kFill, size);
        // The block holds no real object, as its table word is just fill bytes. The callbacks must
        // therefore not call any method through the pointer they get.
        EXPECT_EQ(create(reinterpret_cast<IKelUnknown*>(block)), kResOk);
        for (std::uint32_t i = 0; i < size; ++i) {
            // Only the agent's bytes behind the header may change; a cleared header byte would
            // mean that create wiped the words the host had set.
            const bool cleared = c.agentForm && i >= kHeaderBytes;
            ASSERT_EQ(block[i], cleared ? 0 : kFill) << "byte " << i;
        }
        destroy(reinterpret_cast<IKelUnknown*>(block));
        // After destroy only the header is compared, so the test sets no rule for the instance
        // data.
        for (std::uint32_t i = 0; i < kHeaderBytes; ++i) ASSERT_EQ(block[i], kFill) << "byte " << i;
    }
}

// Compares the callbacks themselves as well as the size, so a null ID cannot get a lookalike form
// of its own.
TEST_F(SessionTest, ClassFormOfNullClassIdIsTheAgents) {
    std::uint32_t agentSize = 0, nullSize = 0;
    KelClassCreateFn agentCreate = nullptr, nullCreate = nullptr;
    KelClassDestroyFn agentDestroy = nullptr, nullDestroy = nullptr;
    ASSERT_EQ(library().getClassForm(&kAgentClassId, &agentSize, &agentCreate, &agentDestroy), kResOk);
    ASSERT_EQ(library().getClassForm(nullptr, &nullSize, &nullCreate, &nullDestroy), kResOk);
    EXPECT_EQ(nullSize, agentSize);
    EXPECT_EQ(nullCreate, agentCreate);
    EXPECT_EQ(nullDestroy, agentDestroy);
}

TEST_F(SessionTest, ClassFormOfUnknownClassLeavesOutputsAsTheyWere) {
    std::uint32_t size = 0xDEADBEEF;
    // Recognisable values that are only compared and never called.
    auto create = reinterpret_cast<KelClassCreateFn>(static_cast<std::uintptr_t>(0x1234));
    auto destroy = reinterpret_cast<KelClassDestroyFn>(static_cast<std::uintptr_t>(0x5678));
    const KelClassCreateFn createBefore = create;
    const KelClassDestroyFn destroyBefore = destroy;
    EXPECT_EQ(library().getClassForm(&kUnknownClassId, &size, &create, &destroy), kResNoClass);
    EXPECT_EQ(size, 0xDEADBEEFu);
    EXPECT_EQ(create, createBefore);
    EXPECT_EQ(destroy, destroyBefore);
}

TEST_F(SessionTest, EntryPointsRefuseMissingArguments) {
    KelClassInfoEntry sentinel{};
    KelClassInfoEntry* table = &sentinel;
    EXPECT_EQ(library().getClassInfo(nullptr, &table), kResBadParameter);
    // Even with the allocator missing, the table pointer is cleared before the refusal.
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(library().getClassInfo(host().allocator(), nullptr), kResBadParameter);

    std::uint32_t size = 0;
    KelClassCreateFn create = nullptr;
    // One missing output is enough to refuse the call, and the size, though it has a place, is not
    // written.
    EXPECT_EQ(library().getClassForm(&kAgentClassId, &size, &create, nullptr), kResBadParameter);
    EXPECT_EQ(size, 0u);

    IKelUnknown* classObject = module().classObject(kAgentClassId);
    void* out = nullptr;
    EXPECT_EQ(library().getInterface(classObject, &kAgentClassId, &IKelAgent::kIid, nullptr), kResBadParameter);
    EXPECT_EQ(library().getInterface(classObject, &kAgentClassId, nullptr, &out), kResBadParameter);
    EXPECT_EQ(library().getInterface(nullptr, &kAgentClassId, &IKelAgent::kIid, &out), kResBadParameter);
    // One variable serves both calls above, so a pointer stored by either would show here.
    EXPECT_EQ(out, nullptr);
    // The refused calls must leave nothing counted that would keep the module loaded.
    EXPECT_EQ(library().canUnloadNow(), kResOk);
}

}  // namespace
