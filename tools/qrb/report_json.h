// The JSON object of qrb info for one file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "analysis.h"
#include "hostkit/core/host_receptors.h"
#include "kel/sound_format.h"
#include "label_text.h"

namespace qrbtool {

nlohmann::ordered_json MpegJson(const FrameWalk& walk);

// Fields the description carries come from it; version, headerLength,
// bitRate, codecClassId, notice and the anchors' times from the raw header.
// Labels are text decoded from their code page.
nlohmann::ordered_json InfoJson(const std::string& path, const HeaderView& header, const SoundFormatRecord& description,
                                const std::vector<hostkit::ReceivedAnchor>& anchors, const FrameWalk& walk,
                                const LabelCodec& labels);

}  // namespace qrbtool
