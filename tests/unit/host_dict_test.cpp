// The host kit's dictionary as the module meets it: each kind of entry is
// handed back as it was put, a request the entry cannot answer gets its own
// code and leaves the buffer alone, and entries that hold objects keep and
// let go of their references.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostkit/core/dict.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::Dict;

// The tests make each Dict with new and end it with Release. It counts references like the objects
// it holds, so it is not deleted directly.
class HostDictTest : public qrbtest::StreamTest {};

// The two IDs differ in every field, so a mix-up or a half-copied GUID cannot pass for the right
// one.
constexpr KelGuid kGuidA{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr KelGuid kGuidB{0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}};

TEST_F(HostDictTest, RequestsAnEntryCannotAnswerAreRefusedWithTheirCodes) {
    auto* dict = new Dict();
    const std::int32_t number = 41;
    ASSERT_EQ(dict->Put(kDictTypeInt32, &number, kDictInt32Size, "number"), kResOk);
    ASSERT_EQ(dict->Put(kDictTypeText, "label", 0, "text"), kResOk);
    const KelGuid list[] = {kGuidA, kGuidB};
    ASSERT_EQ(dict->Put(kDictTypeGuidList, list, sizeof(list), "list"), kResOk);
    char buffer[64];
    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    } cases[] = {
        {"get without a key", [&] { return dict->Get(kDictTypeInt32, buffer, sizeof(buffer), nullptr); }, kResBadParameter},
        {"get without a buffer", [&] { return dict->Get(kDictTypeInt32, nullptr, 4, "number"); }, kResBadParameter},
        {"get of a missing key", [&] { return dict->Get(kDictTypeInt32, buffer, 4, "none"); }, hostkit::kResHostNotFound},
        {"get as another type", [&] { return dict->Get(kDictTypeText, buffer, sizeof(buffer), "number"); }, hostkit::kResHostWrongType},
        {"get of text into no room", [&] { return dict->Get(kDictTypeText, buffer, 0, "text"); }, kResBadParameter},
        {"get of a list into too little room", [&] { return dict->Get(kDictTypeGuidList, buffer, 16, "list"); }, kResBadParameter},
        {"put without a key", [&] { return dict->Put(kDictTypeInt32, &number, 4, nullptr); }, kResBadParameter},
        {"put without data", [&] { return dict->Put(kDictTypeInt32, nullptr, 4, "other"); }, kResBadParameter},
        {"put of an unknown type", [&] { return dict->Put(99, &number, 4, "other"); }, kResBadParameter},
        {"put of a number of the wrong size", [&] { return dict->Put(kDictTypeInt32, &number, 2, "other"); }, kResBadParameter},
        {"put of a list cut inside a GUID", [&] { return dict->Put(kDictTypeGuidList, list, 20, "other"); }, kResBadParameter},
        {"entry past the last", [&] {
             std::uint32_t type = 0;
             const char* key = nullptr;
             return dict->GetEntry(3, &type, 0, &key);
         }, kResIndexOutOfRange},
    };
    for (const auto& c : cases) {
        std::memset(buffer, 0x5A, sizeof(buffer));
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(buffer[0], 0x5A) << c.name << ": the buffer was written";
    }
    // Nothing refused was stored.
    std::uint32_t count = 0;
    ASSERT_EQ(dict->Count(&count), kResOk);
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(dict->find("other").has_value());
    dict->Release();
}

TEST_F(HostDictTest, EachKindComesBackAsItWasPut) {
    auto* dict = new Dict();
    const std::int32_t number = -7;
    ASSERT_EQ(dict->Put(kDictTypeInt32, &number, kDictInt32Size, "number"), kResOk);
    ASSERT_EQ(dict->Put(kDictTypeGuid, &kGuidA, kDictGuidSize, "guid"), kResOk);
    // Text with its length given stops there; a short buffer gets what fits.
    ASSERT_EQ(dict->Put(kDictTypeText, "label and more", 5, "text"), kResOk);
    const KelGuid list[] = {kGuidA, kGuidB};
    ASSERT_EQ(dict->Put(kDictTypeGuidList, list, sizeof(list), "list"), kResOk);

    std::int32_t gotNumber = 0;
    EXPECT_EQ(dict->Get(kDictTypeInt32, &gotNumber, sizeof(gotNumber), "number"), kResOk);
    EXPECT_EQ(gotNumber, number);
    char text[16];
    EXPECT_EQ(dict->Get(kDictTypeText, text, sizeof(text), "text"), kResOk);
    EXPECT_STREQ(text, "label");
    // Three bytes hold two characters and the terminator, giving "la" with kResOk. Text is cut to
    // fit, unlike a list, but a size of 0 is refused since not even the terminator fits.
    EXPECT_EQ(dict->Get(kDictTypeText, text, 3, "text"), kResOk);
    EXPECT_STREQ(text, "la");
    // Starts zeroed, so finding kGuidB in the second place shows that the whole list was copied.
    KelGuid gotList[2] = {};
    EXPECT_EQ(dict->Get(kDictTypeGuidList, gotList, sizeof(gotList), "list"), kResOk);
    EXPECT_EQ(gotList[1], kGuidB);

    // The host-side readers answer only an entry of their own kind.
    std::int32_t i = 0;
    std::string s;
    KelGuid g{};
    EXPECT_FALSE(dict->getInt("text", i));
    EXPECT_FALSE(dict->getText("number", s));
    EXPECT_FALSE(dict->getGuid("number", g));
    EXPECT_FALSE(dict->getGuid("none", g));
    // An empty list stands for both a missing key and an entry of another kind, so a caller cannot
    // tell the two apart by it.
    EXPECT_TRUE(dict->getGuidList("number").empty());
    EXPECT_TRUE(dict->getGuidList("none").empty());
    EXPECT_EQ(dict->getGuidList("list").size(), 2u);
    EXPECT_TRUE(dict->getGuid("guid", g));
    EXPECT_EQ(g, kGuidA);
    EXPECT_EQ(dict->getObject("number"), nullptr);
    dict->Release();
}

TEST_F(HostDictTest, AnObjectEntryHoldsItsObjectUntilReplacedOrTheDictionaryGoes) {
    auto* dict = new Dict();
    auto* first = new hostkit::MemoryStream();
    auto* second = new hostkit::MemoryStream();
    IKelUnknown* pointer = first;
    ASSERT_EQ(dict->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, "object"), kResOk);
    EXPECT_EQ(first->refCount(), 2u);
    EXPECT_EQ(dict->getObject("object"), first);
    void* tooSmall[1] = {};
    EXPECT_EQ(dict->Get(kDictTypeInterface, tooSmall, kDictInterfaceSize - 1, "object"), kResBadParameter);
    // Put again under the same key: the old object is let go, the order kept.
    const std::int32_t number = 3;
    ASSERT_EQ(dict->Put(kDictTypeInt32, &number, kDictInt32Size, "after"), kResOk);
    pointer = second;
    ASSERT_EQ(dict->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, "object"), kResOk);
    EXPECT_EQ(first->refCount(), 1u);
    EXPECT_EQ(second->refCount(), 2u);
    ASSERT_EQ(dict->entryCount(), 2u);
    EXPECT_EQ(dict->entryAt(0).key, "object");
    // A null object may stand in an entry too.
    pointer = nullptr;
    ASSERT_EQ(dict->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, "object"), kResOk);
    EXPECT_EQ(second->refCount(), 1u);
    EXPECT_EQ(dict->getObject("object"), nullptr);
    pointer = first;
    ASSERT_EQ(dict->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, "again"), kResOk);
    dict->Release();
    EXPECT_EQ(first->refCount(), 1u) << "the dictionary kept a reference";
    first->Release();
    second->Release();
}

// A dictionary holds its first entries and bytes in itself and the rest in
// blocks it takes as it grows: keys handed out stay good and keep their
// text, values replaced by longer or shorter ones or by objects come back
// as last put, and objects are let go whatever the entry became.
TEST_F(HostDictTest, EntriesPastWhatTheDictionaryHoldsInItselfKeepTheirKeysAndValues) {
    auto* dict = new Dict();
    auto* object = new hostkit::MemoryStream();
    std::vector<const char*> keys;
    std::vector<std::string> texts;
    constexpr int kEntries = 40;
    for (int i = 0; i < kEntries; ++i) {
        // Keys and values of every length up to more than the first room.
        const std::string key = "key-" + std::string(static_cast<std::size_t>(i * 3), 'k') + std::to_string(i);
        texts.push_back(std::string(static_cast<std::size_t>(i * 7 % 90), 'v') + std::to_string(i));
        ASSERT_EQ(dict->Put(kDictTypeText, texts.back().c_str(), 0, key.c_str()), kResOk);
        std::uint32_t type = 0;
        const char* at = nullptr;
        ASSERT_EQ(dict->GetEntry(static_cast<std::uint32_t>(i), &type, 0, &at), kResOk);
        keys.push_back(at);
    }
    // Entry 1 becomes an object, then text again; entry 2 grows, entry 3 shrinks.
    IKelUnknown* pointer = object;
    ASSERT_EQ(dict->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, keys[1]), kResOk);
    EXPECT_EQ(object->refCount(), 2u);
    texts[1] = "text again";
    ASSERT_EQ(dict->Put(kDictTypeText, texts[1].c_str(), 0, keys[1]), kResOk);
    EXPECT_EQ(object->refCount(), 1u) << "the object outlived its entry";
    texts[2] = std::string(200, 'g');
    ASSERT_EQ(dict->Put(kDictTypeText, texts[2].c_str(), 0, keys[2]), kResOk);
    texts[3] = "s";
    ASSERT_EQ(dict->Put(kDictTypeText, texts[3].c_str(), 0, keys[3]), kResOk);
    // The last entry holds the object when the dictionary goes.
    ASSERT_EQ(dict->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, "last"), kResOk);

    std::uint32_t count = 0;
    ASSERT_EQ(dict->Count(&count), kResOk);
    ASSERT_EQ(count, static_cast<std::uint32_t>(kEntries + 1));
    for (int i = 0; i < kEntries; ++i) {
        SCOPED_TRACE(i);
        std::uint32_t type = 0;
        const char* at = nullptr;
        ASSERT_EQ(dict->GetEntry(static_cast<std::uint32_t>(i), &type, 0, &at), kResOk);
        EXPECT_EQ(at, keys[static_cast<std::size_t>(i)]) << "the key moved";
        EXPECT_EQ(std::string(at).substr(0, 4), "key-");
        EXPECT_EQ(type, static_cast<std::uint32_t>(kDictTypeText));
        // Found by the key handed out and by a copy of its text alike.
        char value[256];
        ASSERT_EQ(dict->Get(kDictTypeText, value, sizeof(value), at), kResOk);
        EXPECT_EQ(std::string(value), texts[static_cast<std::size_t>(i)]);
        const std::string copy(at);
        std::string got;
        ASSERT_TRUE(dict->getText(copy, got));
        EXPECT_EQ(got, texts[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(dict->getObject("last"), object);
    dict->Release();
    EXPECT_EQ(object->refCount(), 1u) << "the dictionary kept a reference";
    object->Release();
}

// A list of many entries, as an anchor list is: every key is found at any
// size, a key put again replaces its entry in its place, and the order of
// the first puts is kept, below and above the size from which the dictionary
// keeps an index.
TEST_F(HostDictTest, ManyEntriesAreFoundAndReplacedInTheirPlaces) {
    for (const int count : {3, 15, 16, 17, 200}) {
        SCOPED_TRACE(count);
        auto* dict = new Dict();
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(dict->Put(kDictTypeInt32, &i, kDictInt32Size, ("key" + std::to_string(i)).c_str()), kResOk);
        // Every other key again, with another value.
        for (int i = 0; i < count; i += 2) {
            const std::int32_t value = 1000 + i;
            ASSERT_EQ(dict->Put(kDictTypeInt32, &value, kDictInt32Size, ("key" + std::to_string(i)).c_str()), kResOk);
        }
        std::uint32_t n = 0;
        ASSERT_EQ(dict->Count(&n), kResOk);
        EXPECT_EQ(n, static_cast<std::uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string key = "key" + std::to_string(i);
            std::int32_t value = -1;
            EXPECT_EQ(dict->Get(kDictTypeInt32, &value, kDictInt32Size, key.c_str()), kResOk) << key;
            EXPECT_EQ(value, i % 2 == 0 ? 1000 + i : i) << key;
            std::uint32_t type = 0;
            const char* at = nullptr;
            ASSERT_EQ(dict->GetEntry(static_cast<std::uint32_t>(i), &type, 0, &at), kResOk);
            EXPECT_EQ(std::string(at), key);
        }
        std::int32_t none = 0;
        EXPECT_EQ(dict->Get(kDictTypeInt32, &none, kDictInt32Size, "key-missing"), hostkit::kResHostNotFound);
        dict->Release();
    }
}

}  // namespace
