// The host's decoding stream in parts: data that may be decoded in parts
// (PlanParts in part_rounds.h) is decoded a round of parts at a time, side
// by side, through decoder components of the host's own, as the stream is
// read. The module's objects take no part in it.
#pragma once

#include <cstdint>

#include "hostkit/core/host.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/ref.h"

namespace hostkit {

// The stream of the sound in dataStream where the host's decode jobs decode
// it in parts (parted true; `size` is its length in bytes); parted false
// where the one pass is to decode it. A failing read of the data or a part
// that fails to decode is returned.
KelResult OpenPartedDecodingStream(Host& host, HostStream* dataStream, bool& parted, std::uint32_t& size,
                                   PlaybackTimeline& timeline, KelRef<HostStream>& stream);

}  // namespace hostkit
