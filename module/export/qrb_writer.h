// The pieces of writing one QRB file: the header, the anchor table and the
// sound data, each written to a file stream from its current position on.
#pragma once

#include <cstdint>

#include "kel/host_services.h"
#include "kel/sound_format.h"

namespace qrb_export {

// Milliseconds in a second: the unit of anchor times and loop points.
inline constexpr std::uint64_t kMsPerSecond = 1000;

// The generation-3 header for the converted description and anchorCount
// anchors, one Write per field piece.
KelResult WriteQrbHeader(HostStream* file, const SoundFormatRecord& converted, std::uint32_t anchorCount);

// One entry per anchor of the list, its time in milliseconds at sampleRate
// (which must be above 0).
KelResult WriteQrbAnchors(HostStream* file, HostDict* anchors, std::uint32_t anchorCount, std::int32_t sampleRate);

// The converted data from the conversion stream, through a transfer buffer
// from the host's handle memory.
KelResult CopyQrbData(HostCallback* callback, HostStream* conversion, const SoundFormatRecord& converted,
                      HostStream* file);

}  // namespace qrb_export
