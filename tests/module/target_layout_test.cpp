// Every interface object as the host meets it on the module's target: made
// through the class objects, laid out with its table of operations, class
// object and reference count first and its own fields after them, zero at
// birth, and gone again after its last Release.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::SessionTest;

// The fields every interface object starts with.
constexpr std::size_t kClassObjectAt = sizeof(void*);
constexpr std::size_t kRefCountAt = 2 * sizeof(void*);

#if defined(__i386__) || defined(_M_IX86)
constexpr bool kTarget32 = true;
#else
constexpr bool kTarget32 = false;
#endif
// On 32-bit x86 the common fields take 12 bytes and the own fields follow
// without padding: references 4 bytes, GUIDs 16, counts 4.
constexpr std::uint32_t kOwnFieldsAt32 = 12;
constexpr std::uint32_t kRef32 = 4;
constexpr std::uint32_t kGuid32 = 16;
constexpr std::uint32_t kCount32 = 4;

struct ObjectForm {
    const char* name;
    const KelGuid* classId;
    const KelGuid* iid;
    std::uint32_t ownBytes32;  // size of the own fields on 32-bit x86
    // Offset of an own reference that the creation step fills (the writer's
    // options dictionary), or 0: every other own field stays zero.
    std::uint32_t madeAt32 = 0;
};

// In class-info table order.
const ObjectForm kObjectForms[] = {
    {"QRBAgent_IKelRegister", &kAgentClassId, &IKelRegister::kIid, 0},
    {"QRBAgent_IKelAgent", &kAgentClassId, &IKelAgent::kIid, 0},
    {"QRBAgent_IKelReader", &kAgentClassId, &IKelReader::kIid, kRef32},
    {"QRBAgent_IKelStreamReader", &kAgentClassId, &IKelStreamReader::kIid, kRef32 + kGuid32 + 2 * kRef32 + kCount32},
    {"QRBAgent_IKelWriter", &kAgentClassId, &IKelWriter::kIid, 2 * kRef32, kOwnFieldsAt32 + kRef32},
    {"QRBAgent_IKelReceptorSoundStream", &kAgentClassId, &IKelReceptorSoundStream::kIid, 3 * kRef32},
    {"QRBAgent_IKelReceptorAnchor", &kAgentClassId, &IKelReceptorAnchor::kIid, 2 * kRef32},
    {"CQRBdcmp_IKelRegister", &kDecompressorClassId, &IKelRegister::kIid, 0},
    {"CQRBdcmp_IKelCompressionInfo", &kDecompressorClassId, &IKelCompressionInfo::kIid, 0},
    {"CQRBdcmp_IKelSoundDecompress", &kDecompressorClassId, &IKelSoundDecompress::kIid, kRef32},
    {"CQrbFileEnum_IKelPlSupportFileEnumerator", &kFileEnumClassId, &IKelPlSupportFileEnumerator::kIid, 0},
};

void* PointerAt(const void* object, std::size_t offset) {
    void* value;
    std::memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof(value));
    return value;
}

std::uint32_t CountAt(const void* object) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(object) + kRefCountAt, sizeof(value));
    return value;
}

TEST_F(SessionTest, ObjectFormsCoverEveryInterfaceOfTheClassTable) {
    std::size_t next = 0;
    for (const KelClassInfoEntry& entry : module().classInfo()) {
        if (entry.entryKind != kEntryKindInterface) continue;
        ASSERT_LT(next, std::size(kObjectForms)) << "an interface entry this test does not know";
        const ObjectForm& form = kObjectForms[next++];
        EXPECT_EQ(entry.classId, *form.classId) << form.name;
        EXPECT_EQ(entry.interfaceId, *form.iid) << form.name;
    }
    EXPECT_EQ(next, std::size(kObjectForms));
}

TEST_F(SessionTest, EveryInterfaceObjectIsMadeLaidOutAndReleased) {
    hostkit::CountingAllocator* allocator = host().allocator();
    for (const ObjectForm& form : kObjectForms) {
        SCOPED_TRACE(form.name);
        hostkit::ClassObject* classObject = module().classObject(*form.classId);
        ASSERT_NE(classObject, nullptr);
        const std::uint32_t classRefs = classObject->refCount();
        const std::size_t blocks = allocator->liveBlocks();
        const std::size_t bytes = allocator->liveBytes();

        IKelUnknown* object = nullptr;
        ASSERT_EQ(module().query(*form.classId, *form.iid, reinterpret_cast<void**>(&object)), kResOk);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(allocator->liveBlocks(), blocks + 1) << "one block from the class object's allocator";
        const std::size_t size = allocator->liveBytes() - bytes;

        // Table of operations at 0, class object, then the 32-bit count.
        EXPECT_EQ(PointerAt(object, kClassObjectAt), static_cast<void*>(static_cast<IKelUnknown*>(classObject)));
        EXPECT_EQ(CountAt(object), 1u);
        EXPECT_EQ(classObject->refCount(), classRefs + 2);
        EXPECT_EQ(library().canUnloadNow(), kResStillInUse);
        if (kTarget32) {
            EXPECT_EQ(size, kOwnFieldsAt32 + form.ownBytes32) << "own fields follow the common three";
            const auto* own = reinterpret_cast<const unsigned char*>(object);
            for (std::size_t i = kOwnFieldsAt32; i < size; ++i) {
                if (form.madeAt32 != 0 && i >= form.madeAt32 && i < form.madeAt32 + kRef32) continue;
                EXPECT_EQ(own[i], 0) << "own field byte " << i << " at birth";
            }
            if (form.madeAt32 != 0) {
                EXPECT_NE(PointerAt(object, form.madeAt32), nullptr) << "reference made by the creation step";
            }
        } else {
            EXPECT_GE(size, kRefCountAt + sizeof(std::uint32_t));
        }

        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(CountAt(object), 2u);
        EXPECT_EQ(classObject->refCount(), classRefs + 3);
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_EQ(CountAt(object), 1u);
        EXPECT_EQ(object->Release(), 0u);

        EXPECT_EQ(classObject->refCount(), classRefs);
        EXPECT_EQ(allocator->liveBlocks(), blocks);
        EXPECT_EQ(allocator->liveBytes(), bytes);
        EXPECT_EQ(library().canUnloadNow(), kResOk);
    }
}

}  // namespace
