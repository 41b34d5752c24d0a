/*
 * Turns a tally's version code into the text of the summary; a code not listed, kNoVersion among
 * them, gives "unknown".
 */
#include "frame_tally.h"

namespace qrbtool {

const char* FrameTally::VersionName(std::int32_t mpegVersion) {
    switch (mpegVersion) {
        case kMpegVersion1: return "MPEG-1";
        case kMpegVersion2: return "MPEG-2";
        case kMpegVersion25: return "MPEG-2.5";
        case kMixedVersion: return "mixed";
        default: return "unknown";
    }
}

}  // namespace qrbtool
