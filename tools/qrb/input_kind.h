// Inputs that are not what they claim: what a file starts like, whether it
// holds MPEG audio and how much, and the lines that say so with a next step.
#pragma once

#include <cstdint>
#include <string>

namespace qrbtool {

// What the first bytes of path are like ("an MP4 file", "an ELF program",
// "text"), or "" when they are like nothing qrb knows.
std::string StartsLike(const std::string& path);

// The whole MPEG audio frames of a file between its tags, and the bytes
// there.
struct MpegContent {
    std::uint64_t frames = 0;
    std::uint64_t frameBytes = 0;
    std::uint64_t bytes = 0;
    std::uint64_t firstOffset = 0;  // of the first frame, from the first byte after the tags
    // Most of the bytes are frames.
    bool mostlyFrames() const;
};
MpegContent MpegContentOf(const std::string& path);

// What libsndfile's reason leaves out, in parentheses: " (32-bit FLAC)"
// for a FLAC file of samples wider than it reads; "" when nothing.
std::string SoundFileDetail(const std::string& path);

// Throws a ToolError unless path holds MPEG audio frames, and they are most
// of it (what qrb wrap takes).
void CheckMpegAudio(const std::string& path);

// True when path is an MP3 file rather than a QRB file: its frames are most
// of it from its first byte on (after its tags).
bool IsMp3File(const std::string& path);
// The line for an MP3 given where a QRB file is read.
std::string Mp3NotQrbText(const std::string& path);

// The line for a file that is plainly not a QRB file, given where one is
// read: an MP3 (and how to wrap it), or another kind of file its first
// bytes name; "" otherwise (a file that carries the QRB tag, or that is like
// nothing qrb knows, is for verify and repair to judge).
std::string NotQrbText(const std::string& path);

}  // namespace qrbtool
