// Tags that MP3 tools put beside the frames and that a QRB file's data may
// have kept: an ID3v2 tag before the first frame, an APE tag and an ID3v1
// tag (`TAG`, 128 bytes) after the last one. verify names them and repair
// leaves them out, both from the same reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrbtool {

struct DataTags {
    std::uint64_t id3v2Bytes = 0;  // at the data's start
    std::uint64_t apeBytes = 0;    // at the end, before an ID3v1 tag if there is one
    std::uint64_t id3v1Bytes = 0;  // at the very end
    std::uint64_t endBytes() const { return apeBytes + id3v1Bytes; }
};

// The tags of the data of the file at path (dataSize bytes from dataOffset),
// where those before the first frame fit in its first `leading` bytes and
// those after the last frame in its last `trailing` bytes.
DataTags FindDataTags(const std::string& path, std::uint64_t dataOffset, std::uint64_t dataSize,
                      std::uint64_t leading, std::uint64_t trailing);

// "an ID3v1 tag", "an APE tag and an ID3v1 tag", ... for the tags after the
// last frame; empty when there are none.
std::string EndTagWords(const DataTags& tags);

}  // namespace qrbtool
