// An export source over an MP3 file that wraps its MPEG frames without
// re-encoding: tags (ID3v2, ID3v1, APE) are left out, the frames are
// delivered as data that already has the QRB compression.
#pragma once

#include <cstdint>
#include <string>

#include "hostkit/core/source_reader.h"

namespace hostkit {

// Where the MPEG frames of an MP3 file lie, between its tags.
struct Mp3Frames {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
KelResult LocateMp3Frames(const std::string& path, Mp3Frames& frames);

class Mp3Source : public SourceReader {
public:
    explicit Mp3Source(std::string path) : SourceReader("Mp3Source"), path_(std::move(path)) {}

protected:
    KelResult openSound(SoundFormatRecord& description, KelRef<HostStream>& stream,
                        std::vector<SourceAnchor>& anchors) override;

private:
    std::string path_;
};

}  // namespace hostkit
