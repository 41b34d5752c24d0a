// Reference counts of interface objects and their class objects, the
// module-wide count of live objects, and allocation with the new handler.
#include <gtest/gtest.h>

#include <new>

#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::SessionTest;

// A non-null marker, never dereferenced. It makes visible that a failed allocation stores null in
// the output.
void* const kUntouched = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5A5A5A50));

// Follows the class object's count through one object's life: making the object adds 2, AddRef
// adds 1 more, the first Release takes that 1 away, and the last Release takes the remaining 2.
// The module may be unloaded only at both ends of this sequence.
TEST_F(SessionTest, AddRefAndReleaseCountTheObjectAndItsClassObject) {
    hostkit::ClassObject* classObject = module().classObject(kAgentClassId);
    const std::uint32_t refs = classObject->refCount();
    // Compared as a difference, because the session may already hold blocks of its own.
    const std::size_t blocks = host().allocator()->liveBlocks();
    ASSERT_EQ(library().canUnloadNow(), kResOk);

    IKelAgent* agent = make<IKelAgent>(kAgentClassId, IKelAgent::kIid);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(classObject->refCount(), refs + 2);
    EXPECT_EQ(host().allocator()->liveBlocks(), blocks + 1) << "the object comes from the class object's allocator";
    EXPECT_EQ(library().canUnloadNow(), kResStillInUse);

    // The return values are the object's own count, which starts at 1; the class object's count
    // moves along with it.
    EXPECT_EQ(agent->AddRef(), 2u);
    EXPECT_EQ(classObject->refCount(), refs + 3);
    EXPECT_EQ(agent->Release(), 1u);
    EXPECT_EQ(classObject->refCount(), refs + 2);
    EXPECT_EQ(library().canUnloadNow(), kResStillInUse) << "the object is still alive";

    EXPECT_EQ(agent->Release(), 0u);
    EXPECT_EQ(classObject->refCount(), refs);
    EXPECT_EQ(host().allocator()->liveBlocks(), blocks);
    EXPECT_EQ(library().canUnloadNow(), kResOk);
}

TEST_F(SessionTest, LiveObjectsAreCountedOverAllClasses) {
    IKelUnknown* agent = make<IKelAgent>(kAgentClassId, IKelAgent::kIid);
    IKelUnknown* files = make<IKelPlSupportFileEnumerator>(kFileEnumClassId, IKelPlSupportFileEnumerator::kIid);
    IKelUnknown* reg = make<IKelRegister>(kDecompressorClassId, IKelRegister::kIid);
    ASSERT_TRUE(agent != nullptr && files != nullptr && reg != nullptr);
    // The objects are released in another order than they were made. The module has to stay in use
    // until the last one goes, whichever class it belongs to.
    agent->Release();
    EXPECT_EQ(library().canUnloadNow(), kResStillInUse);
    reg->Release();
    EXPECT_EQ(library().canUnloadNow(), kResStillInUse);
    files->Release();
    EXPECT_EQ(library().canUnloadNow(), kResOk);
}

// Installs a new handler for one test and puts the previous one back.
class NewHandlerScope {
public:
    // set_new_handler returns the handler it replaces, which is kept here for the destructor to
    // put back, also when an assertion leaves the test early.
    explicit NewHandlerScope(std::new_handler handler) : previous_(std::set_new_handler(handler)) {}
    ~NewHandlerScope() { std::set_new_handler(previous_); }
    // A copy would restore the previous handler a second time, possibly over one installed since.
    NewHandlerScope(const NewHandlerScope&) = delete;
    NewHandlerScope& operator=(const NewHandlerScope&) = delete;

private:
    std::new_handler previous_;
};

// A new handler takes no arguments, so it can reach the allocator only through a global. The
// pointer is set in SetUp and cleared in TearDown.
hostkit::CountingAllocator* gAllocator = nullptr;
unsigned gHandlerCalls = 0;

// Frees what memory it can: here, lets the allocator succeed again.
void FreeingHandler() {
    ++gHandlerCalls;
    // Cancels the refusals still outstanding, so the next attempt gets its memory.
    gAllocator->refuseNext(0);
}

// Frees nothing and returns; the allocator gives memory once its refusals run out.
void PatientHandler() { ++gHandlerCalls; }

// Reports that nothing can be freed, as a standard handler does.
void ThrowingHandler() {
    ++gHandlerCalls;
    // The exception must not leave the library: the caller sees kResOutOfMemory instead.
    throw std::bad_alloc();
}

class AllocationTest : public SessionTest {
protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "the module library carries its own runtime and new handler there";
#endif
        SessionTest::SetUp();
        gAllocator = host().allocator();
        gHandlerCalls = 0;
    }
    void TearDown() override {
        gAllocator = nullptr;
        SessionTest::TearDown();
    }

    // Returns the result code and the output as they are, so that the failing cases can check
    // both.
    KelResult makeAgent(void** out) {
        return library().getInterface(module().classObject(kAgentClassId), &kAgentClassId, &IKelAgent::kIid, out);
    }
};

// A number of refusals that the handler can outlast, and how often it should be called until the
// allocation succeeds.
struct RetryCase {
    const char* name;
    std::new_handler handler;
    unsigned refusals;
    unsigned expectedCalls;
};

// In the first row the first attempt is refused and the one handler call cancels the other four
// refusals, so the second attempt succeeds. In the second row each of the three refusals costs one
// call, and the fourth attempt succeeds.
const RetryCase kRetries[] = {
    {"handler frees memory", FreeingHandler, 5, 1},
    {"allocator recovers between calls", PatientHandler, 3, 3},
};

TEST_F(AllocationTest, NewHandlerIsCalledUntilTheAllocatorGivesMemory) {
    for (const RetryCase& c : kRetries) {
        SCOPED_TRACE(c.name);
        NewHandlerScope scope(c.handler);
        gHandlerCalls = 0;
        host().allocator()->refuseNext(c.refusals);
        void* out = nullptr;
        ASSERT_EQ(makeAgent(&out), kResOk);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(gHandlerCalls, c.expectedCalls);
        // The library has to call the handler without taking it out or exchanging it.
        EXPECT_EQ(std::get_new_handler(), c.handler) << "the handler stays installed";
        EXPECT_EQ(library().canUnloadNow(), kResStillInUse);
        static_cast<IKelUnknown*>(out)->Release();
        host().allocator()->refuseNext(0);
    }
}

// The handler is called once at most here: with none installed the first refusal is final, and a
// handler that throws ends the retries.
struct FailureCase {
    const char* name;
    std::new_handler handler;
    unsigned expectedCalls;
};

const FailureCase kFailures[] = {
    {"no handler", nullptr, 0},
    {"handler gives up", ThrowingHandler, 1},
};

TEST_F(AllocationTest, WithoutMemoryNoObjectIsMadeAndNothingChanges) {
    // One object alive before, so a count that moved either way shows.
    void* alive = nullptr;
    ASSERT_EQ(makeAgent(&alive), kResOk);
    hostkit::ClassObject* classObject = module().classObject(kAgentClassId);
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        NewHandlerScope scope(c.handler);
        gHandlerCalls = 0;
        const std::uint32_t refs = classObject->refCount();
        const std::size_t blocks = host().allocator()->liveBlocks();
        // Far more refusals than the attempts expected here, so the allocation cannot succeed by
        // simply outlasting them.
        host().allocator()->refuseNext(1000);
        void* out = kUntouched;
        EXPECT_EQ(makeAgent(&out), kResOutOfMemory);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(gHandlerCalls, c.expectedCalls);
        // Lets the allocator work normally again before the next round sets its own refusals.
        host().allocator()->refuseNext(0);
        // An object that could not be made must hold no class references and no memory.
        EXPECT_EQ(classObject->refCount(), refs);
        EXPECT_EQ(host().allocator()->liveBlocks(), blocks);
        // The object made at the start is still alive, so a failure that lowered the live count by
        // one would wrongly report the module as unused here. One that raised it shows at the end,
        // when the module must be free to unload.
        EXPECT_EQ(library().canUnloadNow(), kResStillInUse);
    }
    static_cast<IKelUnknown*>(alive)->Release();
    EXPECT_EQ(library().canUnloadNow(), kResOk) << "the failures left the live count where it was";
}

}  // namespace
