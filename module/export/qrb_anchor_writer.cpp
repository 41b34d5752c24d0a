// The anchor table: one entry per anchor dictionary of the anchor list.
#include <cstring>

#include "format/anchor_keys.h"
#include "format/big_endian.h"
#include "format/qrb_layout.h"
#include "qrb_writer.h"

namespace qrb_export {

namespace {

constexpr std::uint32_t kLabelBufferBytes = 256;

}  // namespace

KelResult WriteQrbAnchors(HostStream* file, HostDict* anchors, std::uint32_t anchorCount, std::int32_t sampleRate) {
    for (std::uint32_t i = 0; i < anchorCount; ++i) {
        std::uint32_t type = 0;
        const char* key = nullptr;
        KelResult r = anchors->GetEntry(i, &type, 0, &key);
        if (r != kResOk) return r;
        // Only interface entries hold anchors; anything else would be read as a pointer.
        if (type != kDictTypeInterface) return kResBadParameter;
        // Handed back without a reference; the list keeps the anchor alive.
        HostDict* anchor = nullptr;
        r = anchors->Get(type, &anchor, kDictInterfaceSize, key);
        if (r != kResOk) return r;
        if (anchor == nullptr) return kResBadParameter;
        std::uint32_t frame = 0;
        r = anchor->Get(kDictTypeInt32, &frame, kDictInt32Size, kAnchorFrameStartKey);
        if (r != kResOk) return r;
        char label[kLabelBufferBytes] = {};
        r = anchor->Get(kDictTypeText, label, sizeof(label), kAnchorLabelKey);
        if (r != kResOk) return r;
        const std::uint64_t timeMs = static_cast<std::uint64_t>(frame) * kMsPerSecond /
                                     static_cast<std::uint64_t>(sampleRate);
        std::uint8_t time[4];
        StoreBe32(time, static_cast<std::uint32_t>(timeMs));
        r = file->Write(time, sizeof(time), nullptr);
        if (r != kResOk) return r;
        r = file->Write(label, kQrbAnchorLabelBytes, nullptr);
        if (r != kResOk) return r;
    }
    return kResOk;
}

}  // namespace qrb_export
