// Editing a QRB file as a host does: the module's reader imports it, the
// host changes its anchors and loop points, and a source of the host's
// hands the writer the imported description and data stream with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"
#include "hostkit/core/source_reader.h"
#include "input_file.h"
#include "kel/sound_format.h"

namespace qrbtool {

struct EditAnchor {
    std::uint32_t timeMs = 0;
    std::string label;  // bytes, as the file stores them
};

struct LoopPoints {
    std::uint32_t startMs = 0;  // 0: none
    std::uint32_t endMs = 0;
};

struct SoundEdit {
    std::vector<EditAnchor> anchors;
    LoopPoints loop;
};

// The anchors of an imported file with their times as stored and their
// labels as the module read them, and its loop points.
SoundEdit StoredEdit(const HeaderView& header, const ImportedSound& sound);

// The first sample frame at `rate` whose time in milliseconds, cut toward
// zero as the writer stores it, is timeMs.
std::int32_t FrameForMs(std::uint32_t timeMs, std::int32_t rate);

// The sample frame the module's reader gives an anchor stored at timeMs.
std::int32_t ImportedFrame(std::uint32_t timeMs, std::int32_t rate);

// Puts loop points into the description of QRB data: milliseconds in the
// compressor's private words, and the public words scaled into the data as
// the module's reader scales them.
void SetLoopPoints(SoundFormatRecord& description, const LoopPoints& loop);

// A host source that delivers a sound it holds: a description, a data
// stream (one reference of its own, read from its start) and the anchors,
// each at the frame that the writer stores as its time.
class HeldSoundSource : public hostkit::SourceReader {
public:
    HeldSoundSource(const SoundFormatRecord& description, HostStream* data, std::vector<EditAnchor> anchors);
    ~HeldSoundSource() override;

    // The anchors, moved out once the sound was delivered.
    std::vector<EditAnchor> takeAnchors() { return std::move(anchors_); }

protected:
    KelResult openSound(SoundFormatRecord& description, KelRef<HostStream>& stream,
                        std::vector<hostkit::SourceAnchor>& anchors) override;

private:
    SoundFormatRecord description_;
    KelRef<HostStream> data_;
    std::vector<EditAnchor> anchors_;
};

}  // namespace qrbtool
