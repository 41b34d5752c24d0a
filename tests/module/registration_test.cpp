// Registration writes the agent's and the decompressor's registry entries in
// a fixed order and stops at the first failure of the registrar or an entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostkit/core/host_services_impl.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/session_fixture.h"

namespace {

using qrbtest::SessionTest;

// One value as the registry must hold it: its key, type and bytes.
struct Value {
    // The members are compared with the registry one by one, and the bytes exactly, so a text with
    // a closing zero would not match.
    std::string key;
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
};

// The length leaves out the terminating zero: "QRB" becomes three bytes.
Value Text(const char* key, const char* text) {
    return {key, kDictTypeText, std::vector<std::uint8_t>(text, text + std::strlen(text))};
}

// Lays the GUIDs end to end as they stand in memory, in the order given. The type is a parameter
// because a single GUID and a list of GUIDs are stored under different types.
Value Guids(const char* key, std::uint32_t type, std::initializer_list<KelGuid> guids) {
    Value v{key, type, {}};
    for (const KelGuid& g : guids) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&g);
        v.bytes.insert(v.bytes.end(), b, b + sizeof(g));
    }
    return v;
}

// The values are kept in the order they are written, as the registry is compared index by index.
struct Entry {
    KelGuid classId;
    KelGuid iid;
    std::vector<Value> values;
};

// Four of the five entries share a class ID and differ only in the interface ID, so an entry is
// identified by the pair. The last has no values and yet must be opened. Together they take 14
// host calls: five to open entries and nine to put values.
std::vector<Entry> AgentEntries() {
    return {
        {kAgentClassId,
         IKelAgent::kIid,
         {Text("Name", "QRB Sound"), Text("Format", "kKelCfFormat_QRB"), Text("FileCreator", "vRkt"),
          Text("FileTypes", "QrbT"), Text("MacScrapTypes", "QrbT"), Text("FileExts", "*.qrb")}},
        {kAgentClassId,
         IKelReader::kIid,
         {Guids("UnderstoodReceptors", kDictTypeGuidList, {IKelReceptorSoundStream::kIid, IKelReceptorSoundBuffer::kIid})}},
        {kAgentClassId,
         IKelStreamReader::kIid,
         {Guids("UnderstoodReceptors", kDictTypeGuidList,
                {IKelReceptorSoundStream::kIid, IKelReceptorSoundBuffer::kIid, IKelReceptorAnchor::kIid})}},
        {kAgentClassId, IKelWriter::kIid, {Guids("ProvidedReceptors", kDictTypeGuidList, {IKelReceptorSoundStream::kIid})}},
        {kFileEnumClassId, IKelPlSupportFileEnumerator::kIid, {}},
    };
}

std::vector<Entry> DecompressorEntries() {
    return {{kDecompressorClassId,
             IKelSoundDecompress::kIid,
             {Guids("CompressorFormat", kDictTypeGuid, {kAgentClassId}), Text("CompressorName", "QRB")}}};
}

// These two names must match the ones the host records in its trace, because they serve both to
// filter it and to choose the call that fails.
constexpr char kOpenEntry[] = "HostRegistrar::OpenEntry";
constexpr char kPut[] = "HostDict::Put";
// An unusual code, so that a registration which replaced the host's code with one of its own would
// be noticed.
constexpr KelResult kRefused = 0x8004BEEFu;

// The host calls the registrar and entries make, in order, when all succeed.
std::vector<std::string> CallsOf(const std::vector<Entry>& entries) {
    // The decompressor's single entry with two values gives OpenEntry, Put, Put. An index into
    // this list is what WrittenBefore takes as `stop`.
    std::vector<std::string> calls;
    for (const Entry& e : entries) {
        calls.emplace_back(kOpenEntry);
        for (std::size_t i = 0; i < e.values.size(); ++i) calls.emplace_back(kPut);
    }
    return calls;
}

// What stays in the registry when the failing call is the one at `stop`
// (an index into CallsOf) or, for stop past the end, when nothing fails.
std::vector<Entry> WrittenBefore(const std::vector<Entry>& entries, std::size_t stop) {
    // Replays the calls and returns at the failing one. An entry whose opening fails is absent,
    // but one whose Put fails remains with the values written before. For the agent, stop 8 is the
    // first Put of the second entry: calls 0 to 7 succeeded, so the first entry is complete and
    // the second is there without values.
    std::vector<Entry> written;
    std::size_t call = 0;
    for (const Entry& e : entries) {
        if (call++ == stop) return written;
        written.push_back({e.classId, e.iid, {}});
        for (const Value& v : e.values) {
            if (call++ == stop) return written;
            written.back().values.push_back(v);
        }
    }
    return written;
}

void ExpectRegistry(hostkit::Host& host, const std::vector<Entry>& expected) {
    const auto& items = host.registry().items();
    // The size checks stop the function before `expected` is indexed past its end. They leave only
    // this helper, and the calling test goes on.
    ASSERT_EQ(items.size(), expected.size()) << "entries opened";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(items[i].classId, expected[i].classId);
        EXPECT_EQ(items[i].iid, expected[i].iid);
        const hostkit::Dict& values = *items[i].dict;
        ASSERT_EQ(values.entryCount(), expected[i].values.size()) << "values written";
        for (std::size_t j = 0; j < values.entryCount(); ++j) {
            SCOPED_TRACE(expected[i].values[j].key);
            const hostkit::Dict::Entry value = values.entryAt(j);
            EXPECT_EQ(value.key, expected[i].values[j].key);
            EXPECT_EQ(value.type, expected[i].values[j].type);
            EXPECT_EQ(std::vector<std::uint8_t>(value.bytes.begin(), value.bytes.end()), expected[i].values[j].bytes);
        }
    }
}

struct Registrant {
    const char* name;
    const KelGuid* classId;
    // A function rather than a list, so each use builds its own copy of the expected entries.
    std::vector<Entry> (*entries)();
};

const Registrant kRegistrants[] = {
    {"agent", &kAgentClassId, AgentEntries},
    {"decompressor", &kDecompressorClassId, DecompressorEntries},
};

class RegistrationTest : public SessionTest {
protected:
    // Registers one class into a host of its own, whose registry starts empty.
    KelResult registerInto(hostkit::Host& fresh, const KelGuid& classId, void* context) {
        // The registering object is released before the result goes back, so the registry is later
        // examined without it.
        IKelRegister* reg = make<IKelRegister>(classId, IKelRegister::kIid);
        if (reg == nullptr) return kResNoInterface;
        const KelResult r = reg->Register(fresh.registrar(), context);
        reg->Release();
        return r;
    }
};

TEST_F(RegistrationTest, SessionRegistersAgentAndDecompressor) {
    // The order is part of the check: the session must have registered the agent first and the
    // decompressor after it.
    std::vector<Entry> all = AgentEntries();
    for (Entry& e : DecompressorEntries()) all.push_back(e);
    ExpectRegistry(host(), all);
}

TEST_F(RegistrationTest, AcceptingRegistrarGetsEveryEntryAndValueInOrder) {
    for (const Registrant& c : kRegistrants) {
        SCOPED_TRACE(c.name);
        hostkit::Host fresh;
        // Only the address matters. The test compares it with the context the registrar last
        // received, to show that it is passed on unchanged.
        int context = 0;
        auto& faults = hostkit::Faults::instance();
        // The session has already made host calls of its own, so the trace is emptied before
        // recording and holds this registration only.
        faults.clearTrace();
        faults.record(true);
        ASSERT_EQ(registerInto(fresh, *c.classId, &context), kResOk);
        faults.record(false);
        std::vector<std::string> calls;
        // Other recorded calls are dropped, so the comparison concerns just the opening of entries
        // and the putting of values.
        for (const std::string& op : faults.trace())
            if (op == kOpenEntry || op == kPut) calls.push_back(op);
        EXPECT_EQ(calls, CallsOf(c.entries()));
        ExpectRegistry(fresh, c.entries());
        EXPECT_EQ(static_cast<hostkit::HostKitRegistrar*>(fresh.registrar())->lastContext(), &context);
    }
}

TEST_F(RegistrationTest, FailingCallEndsRegistrationWithItsCode) {
    for (const Registrant& c : kRegistrants) {
        const std::vector<Entry> entries = c.entries();
        const std::vector<std::string> calls = CallsOf(entries);
        for (const char* op : {kOpenEntry, kPut}) {
            // Counts the calls of this operation alone, from 1, while `stop` counts calls of both
            // kinds from 0. The agent's second OpenEntry has nth 2 but stop 7, after one opening
            // and six values.
            std::size_t nth = 0;
            for (std::size_t stop = 0; stop < calls.size(); ++stop) {
                if (calls[stop] != op) continue;
                ++nth;
                SCOPED_TRACE(std::string(c.name) + ": " + op + " call " + std::to_string(nth));
                hostkit::Host fresh;
                hostkit::Faults::instance().failCall(nth, hostkit::FaultKind::Fail, kRefused, op);
                EXPECT_EQ(registerInto(fresh, *c.classId, nullptr), kRefused);
                // Clears the fault before the next round, so that one armed call cannot reach into
                // the following registration.
                hostkit::Faults::instance().reset();
                ExpectRegistry(fresh, WrittenBefore(entries, stop));
            }
        }
    }
}

}  // namespace
