/*
 * Drives a scenario through one recording run, then through one run for each recorded call and
 * each fault kind that applies to it. The trace is the plan: an entry's position plus one becomes
 * Site::index, which RunOnce arms in the shared Faults instance, and helpers such as phase() and
 * before() read the same trace to place the call. A scenario therefore has to repeat its calls in
 * the same order up to the failed one. Faults is reset before a session opens and again before the
 * cleanup checks.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "hostkit/core/live_objects.h"
#include "kel/result.h"
#ifdef QRB_FAULTS_WITH_CODECS
#include "hostkit/codec/codec_hooks.h"
#endif

namespace qrbfault {

namespace {

using hostkit::Faults;
using hostkit::FaultKind;

// Injected codes carry the failed call's index, so a result shows which call
// it came from.
constexpr KelResult kInjectedBase = 0x80FA0000u;
// Keeps the index inside the low 16 bits so it cannot alter the base: call 18 gives 0x80FA0012.
// Indices past 65535 wrap, so 65536 gives the bare base.
constexpr KelResult kInjectedIndexMask = 0xFFFFu;

// Operations without a result: failing them changes nothing to sweep.
const char* const kNoResultOps[] = {
    "HostAllocator::Free",
    "HostMemory::FreeHandle",
    "HostMemory::Unlock",
};

// Operations that hand out null instead of returning a code.
const char* const kNullOps[] = {
    "HostAllocator::Alloc",
    "HostMemory::NewHandle",
    "HostMemory::Lock",
};

bool InList(const std::string& op, const char* const* list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (op == list[i]) return true;
    return false;
}

template <std::size_t N>
bool InList(const std::string& op, const char* const (&list)[N]) {
    return InList(op, list, N);
}

bool IsRead(const std::string& op) { return op == "HostStream::Read"; }

constexpr char kMarkPrefix[] = "Mark::";

bool IsMark(const std::string& op) { return op.rfind(kMarkPrefix, 0) == 0; }

// An empty list makes Sweep pass over the call, yet the call keeps its place in the trace, so
// later indices do not shift.
std::vector<FaultKind> KindsFor(const std::string& op) {
    if (InList(op, kNoResultOps) || IsMark(op)) return {};
    if (IsRead(op)) return {FaultKind::Fail, FaultKind::Short, FaultKind::Empty};
    return {FaultKind::Fail};
}

const char* KindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::Fail: return "fail";
        case FaultKind::Short: return "short";
        case FaultKind::Empty: return "empty";
        case FaultKind::None: break;
    }
    return "none";
}

std::string Hex(KelResult code) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << code;
    return out.str();
}

// The checks of the session fixture: nothing the run made is alive.
void ExpectAllReleased(hostkit::HostSession& session, const std::string& what) {
    EXPECT_EQ(session.library().canUnloadNow(), kResOk) << what << ": interface objects still alive";
    const auto strays = hostkit::LiveObjects::instance().describe();
    std::string list;
    for (const auto& line : strays) list += "  " + line + "\n";
    EXPECT_TRUE(strays.empty()) << what << ": host objects not released:\n" << list;
    EXPECT_EQ(session.host().liveHandles(), 0u) << what << ": memory handles not freed";
    std::size_t classObjects = 0;
    for (const auto& entry : session.module().classInfo()) {
        if (entry.entryKind != kEntryKindClass) continue;
        ++classObjects;
        EXPECT_EQ(session.module().classObject(entry.classId)->refCount(), 0u)
            << what << ": class object references left";
    }
    // Each class entry accounts for one block that stays live, so three entries require exactly
    // three; fewer blocks fail the check just as extra ones do.
    EXPECT_EQ(session.host().allocator()->liveBlocks(), classObjects) << what << ": blocks not freed";
}

// One run: a fresh session, the fault armed (or recording), the scenario,
// the cleanup checks. False when the session could not be opened.
bool RunOnce(const Scenario& scenario, const Site* site, Outcome& outcome, std::vector<std::string>* trace,
             std::uint64_t* injected) {
    Faults::instance().reset();
    std::string error;
    std::unique_ptr<hostkit::HostSession> session = OpenSession(scenario, &error);
    if (!session) {
        ADD_FAILURE() << scenario.name << ": cannot open a session: " << error;
        return false;
    }
    // The fault is armed, or recording begun, only once the session is open, so a sweep covers the
    // scenario's calls and not those that open the session.
    if (site != nullptr) {
        Faults::instance().failCall(site->index, site->kind, site->code);
    } else {
        Faults::instance().failCall(0, FaultKind::None);
        Faults::instance().record(true);
    }
    outcome = scenario.run(*session);
    // Trace and count are taken before the reset and the cleanup checks, so they describe the
    // scenario alone.
    if (trace != nullptr) *trace = Faults::instance().trace();
    if (injected != nullptr) *injected = Faults::instance().injected();
    Faults::instance().reset();
    std::string what = scenario.name;
    if (site != nullptr) what += " with call " + std::to_string(site->index) + " (" + site->op + ") " + KindName(site->kind);
    ExpectAllReleased(*session, what);
    session.reset();
    EXPECT_EQ(hostkit::LiveObjects::instance().count(), 0u) << what << ": host objects outlived the host";
    return true;
}

bool Matches(const Expect& expect, KelResult result) {
    switch (expect.verdict) {
        case Verdict::Code: return result == expect.code;
        case Verdict::NotSuccess: return result != kResOk;
        case Verdict::Succeeds: return result == kResOk;
        case Verdict::CodeOrOk: return result == kResOk || result == expect.code;
        case Verdict::Any: return true;
    }
    return false;
}

std::string Describe(const Expect& expect) {
    switch (expect.verdict) {
        case Verdict::Code: return Hex(expect.code);
        case Verdict::NotSuccess: return "a failure";
        case Verdict::Succeeds: return "success";
        case Verdict::CodeOrOk: return Hex(expect.code) + " or success";
        case Verdict::Any: return "anything";
    }
    return "?";
}

}  // namespace

// index is 1-based, so this call sits at trace[index - 1] and the bound stops just short of it:
// index 4 looks at entries 0 to 2. Without a trace the count is 0.
std::size_t Site::before(const char* name) const {
    std::size_t n = 0;
    for (std::size_t i = 0; trace != nullptr && i + 1 < index && i < trace->size(); ++i) n += (*trace)[i] == name;
    return n;
}

// Walks back to the nearest mark; the decrement in the condition makes index 4 start at entry 2
// and index 1 look at nothing. Needs a trace and an index of at least 1. The sizeof includes the
// terminating zero, hence the minus one: "Mark::read" gives "read".
std::string Site::phase() const {
    for (std::size_t i = index - 1; i-- > 0;)
        if (IsMark((*trace)[i])) return (*trace)[i].substr(sizeof(kMarkPrefix) - 1);
    return std::string();
}

// Because index is 1-based, trace[index] is already the call after this one.
bool Site::lastInPhase(const char* name) const {
    for (std::size_t i = index; i < trace->size() && !IsMark((*trace)[i]); ++i)
        if ((*trace)[i] == name) return false;
    return true;
}

bool Site::firstInPhase(const char* name) const {
    for (std::size_t i = index - 1; i-- > 0 && !IsMark((*trace)[i]);)
        if ((*trace)[i] == name) return false;
    return true;
}

// Passing through check() puts the mark in the trace like a host call, so it takes up an index of
// its own in recording and failing runs alike.
void Mark(const char* phase) { Faults::instance().check((std::string(kMarkPrefix) + phase).c_str()); }

Expect DefaultExpect(const Site& site) {
    // Tested before the kind: these calls have no way to return the injected code, so the scenario
    // can only report that memory ran out.
    if (InList(site.op, kNullOps)) return ExpectCode(kResOutOfMemory);
    switch (site.kind) {
        case FaultKind::Short: return ExpectCode(kResEndOfData);
        case FaultKind::Empty: return ExpectAny();
        default: break;
    }
    return ExpectCode(site.code);
}

// Call this right after a Write succeeds, before any other host call, since calls() is taken as
// that Write's index. total is cumulative, not the size of the one Write.
void NoteWrite(Outcome& outcome, std::size_t total) {
    outcome.watched = true;
    outcome.writes.push_back({Faults::instance().calls(), total});
}

std::unique_ptr<hostkit::HostSession> OpenSession(const Scenario& scenario, std::string* error) {
    std::unique_ptr<hostkit::CodecHooks> hooks;
    if (scenario.hooks) hooks = scenario.hooks();
#ifdef QRB_FAULTS_WITH_CODECS
    // Replaces the scenario's own hooks when both are given.
    if (scenario.codecs) hooks = hostkit::MakeCodecHooks();
#else
    if (scenario.codecs) {
        *error = "the codec adapters are not built";
        return nullptr;
    }
#endif
    return hostkit::HostSession::open(QRB_MODULE_PATH, error, std::move(hooks));
}

void Sweep(const Scenario& scenario) {
    Outcome clean;
    std::vector<std::string> trace;
    if (!RunOnce(scenario, nullptr, clean, &trace, nullptr)) return;
    ASSERT_EQ(clean.result, scenario.cleanResult) << scenario.name << ": the fault-free run";
    ASSERT_FALSE(trace.empty()) << scenario.name << ": the scenario makes no host call";
    // Any value of the variable turns the listing on; the numbers printed are the 1-based ones
    // used in failure messages.
    if (std::getenv("QRB_FAULTS_TRACE") != nullptr) {
        for (std::size_t i = 0; i < trace.size(); ++i) std::printf("%s %zu %s\n", scenario.name.c_str(), i + 1, trace[i].c_str());
    }

    std::size_t runs = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const std::string& op = trace[i];
        std::size_t occurrence = 0;
        for (std::size_t j = 0; j <= i; ++j) occurrence += trace[j] == op;
        for (FaultKind kind : KindsFor(op)) {
            Site site;
            site.index = i + 1;
            site.op = op;
            site.occurrence = occurrence;
            site.kind = kind;
            site.code = kind == FaultKind::Fail ? kInjectedBase | (static_cast<KelResult>(site.index) & kInjectedIndexMask)
                                                : kResOk;
            site.trace = &trace;
            Expect expect = DefaultExpect(site);
            if (scenario.expect) {
                if (std::optional<Expect> own = scenario.expect(site)) expect = *own;
            }
            Outcome outcome;
            std::uint64_t injected = 0;
            if (!RunOnce(scenario, &site, outcome, nullptr, &injected)) return;
            ++runs;
            const std::string what = scenario.name + ": call " + std::to_string(site.index) + " of " +
                                     std::to_string(trace.size()) + " (" + op + " #" + std::to_string(occurrence) +
                                     ", " + KindName(kind) + ")";
            // Zero means the run took another path and never made the call, so its result would
            // say nothing about this fault.
            EXPECT_EQ(injected, 1u) << what << ": the run did not reach the call it was to fail";
            EXPECT_TRUE(Matches(expect, outcome.result))
                << what << ": result " << Hex(outcome.result) << ", expected " << Describe(expect);
            if (scenario.checkOutput) {
                SCOPED_TRACE(what);
                scenario.checkOutput(site, expect, clean, outcome);
            }
            // An ASSERT in a callback leaves only that callback, so the sweep has to look for it
            // here; EXPECT failures let it go on to the next fault.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    EXPECT_GT(runs, 0u) << scenario.name << ": no call could be failed";
    ::testing::Test::RecordProperty("calls", static_cast<int>(trace.size()));
    ::testing::Test::RecordProperty("runs", static_cast<int>(runs));
}

void ExpectWrittenPrefix(const Site& site, const Expect& expect, const Outcome& clean, const Outcome& run) {
    // Must be fatal: std::equal below reads as many clean bytes as the run wrote.
    ASSERT_LE(run.output.size(), clean.output.size()) << "more bytes than the fault-free run";
    EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), clean.output.begin()))
        << "the bytes written differ from the fault-free run's";
    // Where the failure may be tolerated, the run may have gone on writing, so only the prefix is
    // required.
    if (expect.verdict != Verdict::Code && expect.verdict != Verdict::NotSuccess) return;
    if (!clean.watched) {
        // Only the call order is known: before the first Write nothing is written.
        if (site.before("HostStream::Write") == 0) {
            EXPECT_TRUE(run.output.empty()) << "bytes before the first Write";
        }
        return;
    }
    std::size_t expected = 0;
    // With Writes at calls 5 and 9 bringing the total to 100 and 160 bytes, failing call 9 expects
    // 100: the strict comparison leaves out the failed Write itself.
    for (const Outcome::WriteMark& mark : clean.writes)
        if (mark.call < site.index) expected = mark.total;
    EXPECT_EQ(run.output.size(), expected) << "a failure must leave exactly what the Writes before it wrote";
}

}  // namespace qrbfault
