// What info, verify and repair find in a QRB file, apart from how they print
// it: a view of the raw header and anchor table, a walk over the MPEG frames
// of the data (frame_walk.h), and the findings against the file's rules
// (file_rules.h), which verify prints and repair applies. Nothing here prints
// or throws, so other drivers can call it on any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kel/guid.h"
#include "kel/host_services.h"
#include "qrb/data_tags.h"
#include "qrb/frame_walk.h"
#include "qrb/suspect_frame.h"

namespace qrbtool {

// The host's streams address files with 32-bit positions.
inline constexpr std::uint64_t kMaxAddressableFileBytes = 0xFFFFFFFFull;

struct AnchorView {
    std::uint32_t timeMs = 0;
    std::string label;
};

// The header as stored, field by field.
struct HeaderView {
    std::uint64_t fileSize = 0;
    // False when the file ends inside the header; `cutAt` is then the first
    // field that is missing.
    bool complete = false;
    std::string cutAt;
    bool oldGeneration = false;
    bool tagMatches = false;

    std::uint32_t headerLength = 0;
    std::uint32_t version = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitRate = 0;
    std::uint32_t carriedWord = 0;
    std::int32_t frameCount = 0;
    std::uint32_t loopStartMs = 0;  // as stored (0xFFFFFFFF: none)
    std::uint32_t loopEndMs = 0;
    std::int16_t bytesPerSample = 0;
    std::int16_t channels = 0;
    std::uint8_t tag[4] = {0, 0, 0, 0};
    KelGuid codecClassId{};
    std::string notice;
    std::uint32_t anchorCount = 0;
    // The entries present in the file, every one of them, with the
    // milliseconds each stores.
    std::vector<AnchorView> anchors;
    // Entries the file ends before.
    std::uint64_t missingAnchors = 0;

    // Where the data starts in the file and how many bytes it has (0 when
    // it would start past the end).
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
};

// Reads the header from the first `size` bytes of a file of fileSize bytes,
// and every anchor entry those bytes hold up to the count the header states.
HeaderView ReadHeaderView(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize);

// Text of the file made fit for one line: bytes outside printable ASCII
// become \xNN.
std::string Printable(const std::string& text);

// The header field a finding is about.
enum class HeaderField { kNone, kTag, kHeaderLength, kSampleRate, kBitRate, kFrameCount, kBytesPerSample, kChannels };

// One thing wrong with a file.
struct Finding {
    HeaderField field = HeaderField::kNone;  // kNone: the file's bytes, its anchors or loop points
    std::string problem;                     // what is wrong, in one line
    std::optional<std::int64_t> trueValue;   // the field's true value, where the frames tell it
};

// Everything wrong with a file whose header is `header` and whose frames
// (where known) are those of `walk`, in the order verify reports it; the
// tags beside the frames (where known) are named as tags, and the suspect
// frames (where looked for; the walk's summary is then that of the frames
// without them) as suspect.
std::vector<Finding> FileFindings(const HeaderView& header, const FrameWalk* walk, const DataTags* tags = nullptr,
                                  const std::vector<SuspectFrame>* suspects = nullptr);

// The true value that the findings give a field, or its stored one.
std::int64_t TrueValueOf(const std::vector<Finding>& findings, HeaderField field, std::int64_t stored);
// Whether a finding is about the field.
bool HasFinding(const std::vector<Finding>& findings, HeaderField field);

// The lines verify prints of a file's data (`walk` when the file has data);
// empty when the file is clean.
std::vector<std::string> VerifyProblems(const HeaderView& header, const FrameWalk* walk,
                                        const DataTags* tags = nullptr,
                                        const std::vector<SuspectFrame>* suspects = nullptr);

}  // namespace qrbtool
