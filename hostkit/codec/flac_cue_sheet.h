// A FLAC file's cue sheet through libFLAC's metadata interface: the tracks
// of its CUESHEET block (each track's INDEX 01 as a sample offset), titles
// of the TITLE[n] convention and the text of a CUESHEET Vorbis comment,
// which players read for the tracks' names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hostkit {

struct FlacCueTrack {
    unsigned number = 0;
    std::uint64_t offset = 0;  // sample frames from the start
    std::string title;         // TITLE[n], or empty
};

struct FlacCueSheet {
    std::vector<FlacCueTrack> tracks;  // in the block's order, lead-out left out
    std::string commentText;           // the CUESHEET Vorbis comment, or empty
};

// The file's cue sheet; false when the file has no CUESHEET block or cannot
// be read as FLAC.
bool ReadFlacCueSheet(const std::string& path, FlacCueSheet& sheet);

// The most tracks a CUESHEET block of a sound that is no CD holds (track
// numbers 1 to 254; 255 is its lead-out).
inline constexpr std::size_t kMaxFlacCueTracks = 254;

// Adds to a FLAC file just written, through the stream it was written by
// (open for reading and writing), a CUESHEET block of one track per offset
// and, unless commentText is empty, a CUESHEET Vorbis comment of that text,
// in place of any it had. The file is rewritten through that stream, never
// renamed, so that the name it was opened by is all it is known by. False
// with the reason when libFLAC or a file call fails.
bool AddFlacCueSheet(std::FILE* file, std::uint64_t totalFrames, const std::vector<std::uint64_t>& offsets,
                     const std::string& commentText, std::string& error);

}  // namespace hostkit
