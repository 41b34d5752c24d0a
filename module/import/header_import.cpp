// Reads a QRB header into the host's sound description and delivers its
// anchors as dictionaries, leaving the stream at the data.
#include "header_import.h"

#include <cstring>

#include "component/host_access.h"
#include "format/anchor_keys.h"
#include "format/header_reader.h"
#include "format/sound_arithmetic.h"
#include "kel/ids.h"

namespace {

// Reads one anchor entry and hands it over as a new dictionary, released
// right after delivery. The holder belongs to the caller, so a dictionary
// left by a failure is released in the caller's order.
KelResult DeliverAnchor(HostStream* stream, SoundServices* services, IKelReceptorAnchor* anchors,
                        std::int32_t sampleRate, KelRef<HostDict>& dict) {
    QrbAnchorEntry entry{};
    KelResult r = ReadQrbAnchorEntry(stream, entry);
    if (Failed(r)) return r;
    const std::uint32_t frame = FrameFromMs(static_cast<double>(sampleRate), static_cast<double>(entry.timeMs));
    // Up to the first NUL or all 32 bytes.
    char label[kQrbAnchorLabelBytes + 1] = {};
    std::memcpy(label, entry.label, kQrbAnchorLabelBytes);

    r = services->NewDictionary(dict.put());
    if (Failed(r)) return r;
    r = dict->Put(kDictTypeInt32, &frame, kDictInt32Size, kAnchorFrameStartKey);
    if (Failed(r)) return r;
    r = dict->Put(kDictTypeText, label, kDictTextPutToNul, kAnchorLabelKey);
    if (Failed(r)) return r;
    r = anchors->PutAnchor(dict.get());
    if (Failed(r)) return r;
    dict.reset();
    return kResOk;
}

// BeginAnchors, every entry in file order, then EndAnchors (owed once
// BeginAnchors succeeded; its result is ignored). Entries are read one at a
// time, so a count larger than the file ends at the stream's failure.
KelResult DeliverAnchors(HostStream* stream, SoundServices* services, IKelReceptorAnchor* anchors,
                         std::uint32_t count, std::int32_t sampleRate, KelRef<HostDict>& dict) {
    std::uint32_t beginWord = 0;
    KelResult r = anchors->BeginAnchors(&beginWord, &beginWord);
    if (Failed(r)) return r;
    for (std::uint32_t i = 0; i < count; ++i) {
        r = DeliverAnchor(stream, services, anchors, sampleRate, dict);
        if (Failed(r)) break;
    }
    anchors->EndAnchors();
    return r;
}

}  // namespace

KelResult ReadQrbHeader(IKelUnknown* classObject, HostStream* stream, IKelReceptorAnchor* anchors,
                        SoundFormatRecord* description) {
    if (classObject == nullptr || stream == nullptr || description == nullptr) return kResBadParameter;
    // Declared in the reverse of their release order: the sound services go
    // first, then a dictionary not yet released, the stream last.
    auto streamRef = KelRef<HostStream>::Share(stream);
    KelRef<HostDict> dict;
    KelRef<SoundServices> services;

    // Header and end into locals: the description stays untouched until both succeed.
    QrbFileHeader header{};
    KelResult r = ReadQrbFileHeader(stream, header);
    if (Failed(r)) return r;
    std::uint32_t end = 0;
    r = stream->GetEnd(&end);
    if (Failed(r)) return r;

    FillQrbDescription(header, end, *description);

    r = NewSoundServices(classObject, services);
    if (Failed(r)) return r;
    r = services->PrepareDescription(kPrepareArg1, kPrepareArg2, description, &description->compressionType);
    if (Failed(r)) return r;

    if (header.anchorCount > 0 && anchors != nullptr) {
        r = DeliverAnchors(stream, services.get(), anchors, header.anchorCount, header.sampleRate, dict);
        if (Failed(r)) return r;
    }
    return stream->SetPosition(description->dataOffset);
}
