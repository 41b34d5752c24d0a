// The interface-object base on a hand-made class object: a creation step
// that fails undoes everything the creation did.
#include "module/component/interface_object.h"

#include <gtest/gtest.h>

#include "hostkit/core/allocator.h"
#include "kel/class_object.h"
#include "kel/module_interfaces.h"
#include "test_class_object.h"

namespace {

using qrbtest::TestClassObject;

// Create makes the object itself, so a test steers and watches it through these two globals. SetUp
// resets them, or one test's refusal would carry over into the next.
KelResult gConstructResult = kResOk;
int gDestroyed = 0;

class ProbeObject : public QrbInterfaceObject<ProbeObject, IKelAgent> {
public:
    KelResult Construct() {
        // The common fields are set before the creation step runs.
        EXPECT_NE(classObject(), nullptr);
        return gConstructResult;
    }
    // Counts the failed creation too, which is how the test sees that a refused object was
    // destroyed.
    ~ProbeObject() { ++gDestroyed; }
};

class InterfaceObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        gConstructResult = kResOk;
        gDestroyed = 0;
        // The live count outlasts a single test, so an object left by an earlier one is reported
        // here before it can upset the counts below.
        ASSERT_EQ(LiveObjectCount(), 0u);
    }
    void TearDown() override { allocator_->Release(); }

    // Must stay declared before classObject_, whose initialiser reads it: members are initialised
    // in the order of declaration.
    hostkit::CountingAllocator* allocator_ = new hostkit::CountingAllocator();
    TestClassObject classObject_{allocator_};
};

TEST_F(InterfaceObjectTest, HeaderWordsAreWhereTheModuleReadsThem) {
    EXPECT_EQ(ClassAllocator(&classObject_), allocator_);
    EXPECT_EQ(ClassCallback(&classObject_), nullptr);
}

TEST_F(InterfaceObjectTest, FailedCreationStepLeavesNothingBehind) {
    constexpr KelResult kRefused = 0x8004D00Du;
    gConstructResult = kRefused;
    // Starts non-null, so the null below shows that Create cleared the place.
    void* out = &classObject_;
    EXPECT_EQ(ProbeObject::Create(&classObject_, &out), kRefused);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(gDestroyed, 1) << "the object was destroyed";
    EXPECT_EQ(allocator_->liveBlocks(), 0u) << "and its storage freed";
    EXPECT_EQ(classObject_.refs, 0u);
    EXPECT_EQ(LiveObjectCount(), 0u);
}

TEST_F(InterfaceObjectTest, SuccessfulCreationHoldsTwoClassReferences) {
    void* out = nullptr;
    ASSERT_EQ(ProbeObject::Create(&classObject_, &out), kResOk);
    ASSERT_NE(out, nullptr);
    // Both references belong to the live object and go with it, as the count of 0 after Release
    // shows.
    EXPECT_EQ(classObject_.refs, 2u);
    EXPECT_EQ(LiveObjectCount(), 1u);
    EXPECT_EQ(static_cast<IKelUnknown*>(out)->Release(), 0u);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(classObject_.refs, 0u);
    EXPECT_EQ(LiveObjectCount(), 0u);
    EXPECT_EQ(allocator_->liveBlocks(), 0u);
}

}  // namespace
