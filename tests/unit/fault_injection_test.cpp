// The host kit's fault injection, which every fault sweep relies on: the
// chosen call of the operations a filter names fails, and no other; from a
// call on, every later one; nothing fails when no call or no kind is
// chosen; the calls are counted and recorded as the sweep reads them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostkit/core/faults.h"

namespace {

using hostkit::FaultKind;
using hostkit::Faults;

constexpr KelResult kCode = 0x80001234u;

// The operations a run makes, in order.
const char* const kRun[] = {"HostStream::Write", "HostStream::Read", "HostDict::Put", "HostStream::Read",
                            "HostStream::Read"};

class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override { Faults::instance().reset(); }
    void TearDown() override { Faults::instance().reset(); }

    // One letter per operation of kRun: '.' passes, 'F' fails, 'S' is short.
    static std::string Run() {
        std::string pattern;
        for (const char* op : kRun) {
            switch (Faults::instance().check(op)) {
                case FaultKind::None: pattern += '.'; break;
                case FaultKind::Fail: pattern += 'F'; break;
                case FaultKind::Short: pattern += 'S'; break;
                case FaultKind::Empty: pattern += 'E'; break;
            }
        }
        return pattern;
    }
};

TEST_F(FaultInjectionTest, OnlyTheChosenCallsOfTheNamedOperationsFail) {
    const struct {
        const char* name;
        std::function<void()> arm;
        const char* pattern;
        std::uint64_t calls;  // counted once armed
        std::uint64_t injected;
    } cases[] = {
        {"the second call of all", [] { Faults::instance().failCall(2); }, ".F...", 5, 1},
        {"the second read", [] { Faults::instance().failCall(2, FaultKind::Fail, kCode, "Read"); }, "...F.", 3, 1},
        {"a short first read", [] { Faults::instance().failCall(1, FaultKind::Short, kCode, "::Read"); }, ".S...", 3, 1},
        {"reads from the second on", [] { Faults::instance().failFrom(2, FaultKind::Fail, kCode, "Read"); }, "...FF", 3, 2},
        {"every call from the fourth on", [] { Faults::instance().failFrom(4); }, "...FF", 5, 2},
        {"a call past the last", [] { Faults::instance().failCall(6); }, ".....", 5, 0},
        {"an operation never made", [] { Faults::instance().failCall(1, FaultKind::Fail, kCode, "Seek"); }, ".....", 0, 0},
        {"no call chosen", [] { Faults::instance().failCall(0, FaultKind::Fail, kCode, "Read"); }, ".....", 3, 0},
        {"no kind chosen", [] { Faults::instance().failCall(1, FaultKind::None, kCode, "Read"); }, ".....", 3, 0},
        {"nothing armed", [] {}, ".....", 0, 0},
    };
    for (const auto& c : cases) {
        Faults::instance().reset();
        c.arm();
        EXPECT_EQ(Run(), c.pattern) << c.name;
        EXPECT_EQ(Faults::instance().calls(), c.calls) << c.name;
        EXPECT_EQ(Faults::instance().injected(), c.injected) << c.name;
    }
    Faults::instance().reset();
    Faults::instance().failCall(1, FaultKind::Fail, kCode);
    EXPECT_EQ(Faults::instance().check("any"), FaultKind::Fail);
    EXPECT_EQ(Faults::instance().code(), kCode) << "the code chosen";
    Faults::instance().reset();
    EXPECT_EQ(Faults::instance().code(), hostkit::kResInjected) << "the default code after a reset";
}

TEST_F(FaultInjectionTest, RecordingTracesEveryCallOfTheNamedOperations) {
    Faults::instance().record(true);
    EXPECT_EQ(Run(), ".....");
    EXPECT_EQ(Faults::instance().trace(), std::vector<std::string>(std::begin(kRun), std::end(kRun)));
    EXPECT_EQ(Faults::instance().calls(), 5u);
    Faults::instance().clearTrace();
    Faults::instance().failCall(1, FaultKind::Fail, kCode, "Put");
    EXPECT_EQ(Run(), "..F..");
    EXPECT_EQ(Faults::instance().trace(), std::vector<std::string>{"HostDict::Put"}) << "only the filtered calls";
    Faults::instance().record(false);
    Faults::instance().reset();
    EXPECT_EQ(Run(), ".....");
    EXPECT_TRUE(Faults::instance().trace().empty());
}

}  // namespace
