// The agent's sound-stream and anchor receptors, driven as an export's
// source drives them.
#include <gtest/gtest.h>

#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "module/export/agent_receptor.h"
#include "tests/support/export_support.h"

namespace {

using hostkit::Dict;
using hostkit::Faults;
using hostkit::FaultKind;
using hostkit::kResInjected;

// Makes the agent's receptors through the session. Each test owns the references it gets from
// these helpers and releases them itself.
class ReceptorTest : public qrbtest::SessionTest {
protected:
    IQrbReceptorSoundStream* newSoundReceptor() {
        return make<IQrbReceptorSoundStream>(kAgentClassId, IKelReceptorSoundStream::kIid);
    }
    IKelReceptorAnchor* newAnchorReceptor() { return make<IKelReceptorAnchor>(kAgentClassId, IKelReceptorAnchor::kIid); }
    // Entries of the anchor list the sound receptor holds, which must be one.
    std::size_t heldAnchors(IQrbReceptorSoundStream* sound) {
        // GetReceived hands out a reference of its own, so the list is released again once its
        // entries are counted.
        HostDict* list = nullptr;
        EXPECT_EQ(sound->GetReceived(nullptr, nullptr, &list), kResOk);
        EXPECT_NE(list, nullptr);
        // The expectation above records a failure but does not stop, and the fatal kind cannot be
        // used in a function that returns a value; this keeps the null list from being read.
        if (list == nullptr) return 0;
        const std::size_t entries = hostkit::AsHostObject<Dict>(list)->entryCount();
        list->Release();
        return entries;
    }
    // The caller owns the single reference of the new anchor; a list it is put in takes another.
    Dict* newAnchor(std::int32_t frame, const char* label) {
        auto* anchor = new Dict();
        anchor->Put(kDictTypeInt32, &frame, kDictInt32Size, "Anchor_FrameStart");
        anchor->Put(kDictTypeText, label, 0, "Anchor_Label");
        return anchor;
    }
};

// An ID that is neither the agent's nor null, so a test can see whether an entry was overwritten.
constexpr KelGuid kOther{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// One offer and the array expected afterwards. The count is separate from the vector's length so
// that zero and negative counts can be tried on a filled array.
struct NegotiateCase {
    const char* name;
    std::vector<KelGuid> offered;
    std::int32_t count;
    std::vector<KelGuid> expected;
};

// The choice is reported in the array's first slot. From other, agent, null with count 3 the
// result is null, agent, null: only the first slot changes. Without a null GUID among the counted
// entries the array stays as it was.
TEST_F(ReceptorTest, NegotiateFormatChoosesTheNullGuidWhereOffered) {
    const NegotiateCase cases[] = {
        {"agent then null", {kAgentClassId, kNullGuid}, 2, {kNullGuid, kNullGuid}},
        {"agent alone", {kAgentClassId}, 1, {kAgentClassId}},
        {"null among three", {kOther, kAgentClassId, kNullGuid}, 3, {kNullGuid, kAgentClassId, kNullGuid}},
        {"count 0 leaves the array", {kOther, kNullGuid}, 0, {kOther, kNullGuid}},
        {"negative count", {kOther, kNullGuid}, -1, {kOther, kNullGuid}},
    };
    IQrbReceptorSoundStream* receptor = newSoundReceptor();
    ASSERT_NE(receptor, nullptr);
    for (const NegotiateCase& c : cases) {
        // Fresh copies for each case, because the call writes its choice into the arrays.
        std::vector<KelGuid> samples = c.offered;
        std::vector<KelGuid> compressions = c.offered;
        EXPECT_EQ(receptor->NegotiateFormat(0, nullptr, 0, 0, nullptr, c.count, samples.data(), c.count,
                                            compressions.data()),
                  kResOk)
            << c.name;
        EXPECT_EQ(samples, c.expected) << c.name;
        EXPECT_EQ(compressions, c.expected) << c.name;
    }
    // Each list is chosen from on its own.
    std::vector<KelGuid> samples{kAgentClassId, kNullGuid};
    // The null GUID offered among the samples must not carry over to the compressions, whose only
    // entry stays.
    std::vector<KelGuid> compressions{kDecompressorClassId};
    EXPECT_EQ(receptor->NegotiateFormat(0, nullptr, 0, 0, nullptr, 2, samples.data(), 1, compressions.data()), kResOk);
    EXPECT_EQ(samples[0], kNullGuid);
    EXPECT_EQ(compressions[0], kDecompressorClassId);
    receptor->Release();
}

TEST_F(ReceptorTest, GetReceivedHandsOutWhatWasDeliveredWithReferences) {
    IQrbReceptorSoundStream* receptor = newSoundReceptor();
    ASSERT_NE(receptor, nullptr);
    // Not valid pointers, only nonzero marks: an empty receptor must overwrite them with null
    // rather than leave them.
    HostStream* stream = reinterpret_cast<HostStream*>(1);
    HostFormat* format = reinterpret_cast<HostFormat*>(1);
    HostDict* anchors = reinterpret_cast<HostDict*>(1);
    EXPECT_EQ(receptor->GetReceived(&stream, &format, &anchors), kResOk);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(anchors, nullptr);
    // Each output may be left out, even all of them at once.
    EXPECT_EQ(receptor->GetReceived(nullptr, nullptr, nullptr), kResOk);

    auto* data = new hostkit::MemoryStream(std::vector<std::uint8_t>{1, 2});
    const SoundFormatRecord d = qrbtest::PcmDescription(22050, 1, 1);
    EXPECT_EQ(receptor->SetFormat(&d), kResOk);
    EXPECT_EQ(receptor->SetStream(data), kResOk);
    // One reference is the test's and one the receptor's. GetReceived then adds a third for its
    // caller, which the Release below gives back.
    EXPECT_EQ(data->refCount(), 2u);
    EXPECT_EQ(receptor->GetReceived(&stream, &format, nullptr), kResOk);
    EXPECT_EQ(stream, data);
    EXPECT_EQ(data->refCount(), 3u);
    auto* formatObject = hostkit::AsHostObject<hostkit::FormatObject>(format);
    ASSERT_NE(formatObject, nullptr);
    // The format object must hold the whole record unchanged, so all its bytes are compared and
    // not just a field or two.
    EXPECT_EQ(std::memcmp(&formatObject->record(), &d, sizeof(d)), 0);
    stream->Release();
    format->Release();

    // Null releases the held stream.
    EXPECT_EQ(receptor->SetStream(nullptr), kResOk);
    // Back to the test's own reference, which shows that the receptor gave up its one.
    EXPECT_EQ(data->refCount(), 1u);
    EXPECT_EQ(receptor->GetReceived(&stream, nullptr, nullptr), kResOk);
    EXPECT_EQ(stream, nullptr);
    data->Release();
    receptor->Release();
}

// A new format has to be complete before it replaces the held one, so a failure on the way must
// leave the old one in place.
TEST_F(ReceptorTest, SetFormatFailuresKeepTheHeldFormat) {
    IQrbReceptorSoundStream* receptor = newSoundReceptor();
    ASSERT_NE(receptor, nullptr);
    const SoundFormatRecord first = qrbtest::PcmDescription(22050, 1, 10);
    ASSERT_EQ(receptor->SetFormat(&first), kResOk);
    const SoundFormatRecord second = qrbtest::PcmDescription(44100, 2, 20);
    // The two host calls that SetFormat depends on fail in turn, and each time the injected result
    // must come back unchanged.
    for (const char* op : {"HostCallback::CreateInstance", "SoundServices::NewFormat"}) {
        Faults::instance().failCall(1, FaultKind::Fail, kResInjected, op);
        EXPECT_EQ(receptor->SetFormat(&second), kResInjected) << op;
        // Clears the fault so that it cannot affect the next round or the calls after the loop.
        Faults::instance().reset();
    }
    HostFormat* format = nullptr;
    ASSERT_EQ(receptor->GetReceived(nullptr, &format, nullptr), kResOk);
    // 22050 is the first format's rate; 44100 here would mean that a failed call had still
    // replaced it.
    EXPECT_EQ(hostkit::AsHostObject<hostkit::FormatObject>(format)->record().sampleRate, 22050);
    format->Release();
    receptor->Release();
}

TEST_F(ReceptorTest, AnchorsReachTheAttachedSoundReceptorKeyedByOrdinal) {
    IQrbReceptorSoundStream* sound = newSoundReceptor();
    IKelReceptorAnchor* anchors = newAnchorReceptor();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(anchors, nullptr);
    Dict* a = newAnchor(10, "a");
    // No sequence has begun, so there is no list to put the anchor in.
    EXPECT_EQ(anchors->PutAnchor(a), kResAnchorsNotBegun);
    // A null anchor is reported as such even before a sequence begins, so that check comes ahead
    // of the other.
    EXPECT_EQ(anchors->PutAnchor(nullptr), kResBadParameter);
    // Must come before BeginAnchors, which is where the new list is passed to the attached
    // receptor.
    EXPECT_EQ(anchors->AttachReceptor(sound), kResOk);
    EXPECT_EQ(anchors->ReceptorOp4(nullptr), kResOk);
    EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    EXPECT_EQ(anchors->PutAnchor(nullptr), kResBadParameter);
    std::vector<Dict*> put;
    // Eleven anchors take the keys into two digits. In text order "10" would come before "2", so
    // the loop below also shows that entries keep the order in which they were put.
    for (int i = 0; i < 11; ++i) {
        put.push_back(newAnchor(i * 100, "x"));
        EXPECT_EQ(anchors->PutAnchor(put.back()), kResOk);
    }
    EXPECT_EQ(anchors->EndAnchors(), kResOk);
    HostDict* list = nullptr;
    ASSERT_EQ(sound->GetReceived(nullptr, nullptr, &list), kResOk);
    auto* dict = hostkit::AsHostObject<Dict>(list);
    ASSERT_NE(dict, nullptr);
    ASSERT_EQ(dict->entryCount(), 11u);
    for (std::size_t i = 0; i < put.size(); ++i) {
        // Keys count from 1 while the index counts from 0: entry 0 has key "1" and entry 10 has
        // key "11".
        EXPECT_EQ(dict->entryAt(i).key, std::to_string(i + 1));
        EXPECT_EQ(dict->entryAt(i).type, kDictTypeInterface);
        // The entry must refer to the very object that was put, not to a copy of it.
        EXPECT_EQ(dict->entryAt(i).object, static_cast<IKelUnknown*>(put[i]));
        // The list holds its own reference, the receptor none.
        EXPECT_EQ(put[i]->refCount(), 2u);
    }
    list->Release();

    // A second sequence starts over with an empty list.
    EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    // The anchor that was refused before the first sequence is accepted now; the refusal left no
    // mark on it.
    EXPECT_EQ(anchors->PutAnchor(a), kResOk);
    ASSERT_EQ(sound->GetReceived(nullptr, nullptr, &list), kResOk);
    EXPECT_EQ(hostkit::AsHostObject<Dict>(list)->entryCount(), 1u);
    // Numbering restarts too: the key is "1" and not "12".
    EXPECT_EQ(hostkit::AsHostObject<Dict>(list)->entryAt(0).key, "1");
    list->Release();
    for (Dict* d : put) d->Release();
    a->Release();
    anchors->Release();
    sound->Release();
}

TEST_F(ReceptorTest, AnchorsWithoutAttachedReceptorNeverReachTheSoundReceptor) {
    IQrbReceptorSoundStream* sound = newSoundReceptor();
    IKelReceptorAnchor* anchors = newAnchorReceptor();
    ASSERT_NE(anchors, nullptr);
    EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    Dict* a = newAnchor(1, "a");
    // Putting works without an attached receptor, since the anchor receptor has a list of its own
    // to fill.
    EXPECT_EQ(anchors->PutAnchor(a), kResOk);
    // Attached only after the sequence began: the list made before stays with the anchor receptor.
    EXPECT_EQ(anchors->AttachReceptor(sound), kResOk);
    // Starts nonzero, so the null expected below must have been written by GetReceived.
    HostDict* list = reinterpret_cast<HostDict*>(1);
    EXPECT_EQ(sound->GetReceived(nullptr, nullptr, &list), kResOk);
    EXPECT_EQ(list, nullptr);
    a->Release();
    anchors->Release();
    sound->Release();
}

// A source that attaches an object other than the agent's sound-stream
// receptor (its own receptor, a stream) gets kResBadParameter from
// BeginAnchors instead of a call into an operation that object lacks.
TEST_F(ReceptorTest, AForeignObjectAttachedIsRefusedWhenAnchorsBegin) {
    auto* hostReceptor = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain, true);
    auto* stream = new hostkit::MemoryStream();
    IQrbReceptorSoundStream* sound = newSoundReceptor();
    IKelReceptorAnchor* anchors = newAnchorReceptor();
    ASSERT_NE(anchors, nullptr);
    Dict* a = newAnchor(1, "a");
    for (IKelUnknown* foreign : {static_cast<IKelUnknown*>(hostReceptor), static_cast<IKelUnknown*>(stream)}) {
        // Attaching accepts any object; whether it is of use is decided only when the anchors
        // begin.
        ASSERT_EQ(anchors->AttachReceptor(foreign), kResOk);
        EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResBadParameter);
        // The refused begin leaves no list behind, so putting is answered as if no sequence had
        // been started.
        EXPECT_EQ(anchors->PutAnchor(a), kResAnchorsNotBegun);
    }
    // The agent's own receptor attached afterwards takes the list.
    ASSERT_EQ(anchors->AttachReceptor(sound), kResOk);
    ASSERT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    ASSERT_EQ(anchors->PutAnchor(a), kResOk);
    EXPECT_EQ(heldAnchors(sound), 1u);
    a->Release();
    anchors->Release();
    sound->Release();
    stream->Release();
    hostReceptor->Release();
}

// Unlike the refusal of a foreign object above, these failures strike while a list is already in
// use, and that list must survive them.
TEST_F(ReceptorTest, BeginAnchorsFailuresKeepThePreviousList) {
    IQrbReceptorSoundStream* sound = newSoundReceptor();
    IKelReceptorAnchor* anchors = newAnchorReceptor();
    ASSERT_NE(anchors, nullptr);
    ASSERT_EQ(anchors->AttachReceptor(sound), kResOk);
    ASSERT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    Dict* a = newAnchor(1, "a");
    ASSERT_EQ(anchors->PutAnchor(a), kResOk);
    // The two steps of making a new list fail in turn: getting the host's services object, then
    // having it make the dictionary.
    for (const char* op : {"HostCallback::CreateInstance", "SoundServices::NewDictionary"}) {
        Faults::instance().failCall(1, FaultKind::Fail, kResInjected, op);
        EXPECT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResInjected) << op;
        Faults::instance().reset();
    }
    // The old list is still the one being filled and the one the sound receptor holds.
    ASSERT_EQ(anchors->PutAnchor(a), kResOk);
    // One entry from before the failed begins and one from after. A list that had been replaced
    // would hold only one.
    EXPECT_EQ(heldAnchors(sound), 2u);
    a->Release();
    anchors->Release();
    sound->Release();
}

TEST_F(ReceptorTest, PutAnchorFailuresKeepTheEntriesBefore) {
    IQrbReceptorSoundStream* sound = newSoundReceptor();
    IKelReceptorAnchor* anchors = newAnchorReceptor();
    ASSERT_NE(anchors, nullptr);
    ASSERT_EQ(anchors->AttachReceptor(sound), kResOk);
    ASSERT_EQ(anchors->BeginAnchors(nullptr, nullptr), kResOk);
    Dict* a = newAnchor(1, "a");
    ASSERT_EQ(anchors->PutAnchor(a), kResOk);
    // PutAnchor needs both the count of the list and the put itself, so a failure of either must
    // be passed on and add nothing.
    for (const char* op : {"HostDict::Count", "HostDict::Put"}) {
        Faults::instance().failCall(1, FaultKind::Fail, kResInjected, op);
        EXPECT_EQ(anchors->PutAnchor(a), kResInjected) << op;
        Faults::instance().reset();
    }
    // Only the anchor put before the faults is there; neither failed call left a partial entry.
    EXPECT_EQ(heldAnchors(sound), 1u);
    a->Release();
    anchors->Release();
    sound->Release();
}

}  // namespace
