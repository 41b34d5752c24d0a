// The JSON object of qrb info for one file: its fields, and its anchors to
// be listed one at a time.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "analysis.h"
#include "anchor_listing.h"
#include "hostkit/core/host_receptors.h"
#include "kel/sound_format.h"
#include "label_text.h"

namespace qrbtool {

nlohmann::ordered_json MpegJson(const FrameWalk& walk);

// The fields before the anchors. Fields the description carries come from
// it; version, headerLength, bitRate, codecClassId and notice from the raw
// header.
nlohmann::ordered_json InfoJson(const std::string& path, const HeaderView& header, const SoundFormatRecord& description);

// The anchors as the module delivered them, with their times from the raw
// header and their labels as text decoded from their code page. The list
// reads the header, the anchors and the code page when listed.
AnchorList InfoAnchors(const HeaderView& header, const SoundFormatRecord& description,
                       const std::vector<hostkit::ReceivedAnchor>& anchors, const LabelCodec& labels);

}  // namespace qrbtool
