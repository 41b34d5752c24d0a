// The cue points and labels of a RIFF WAVE file, read from its chunks.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/file_open.h"
#include "sound_file_source.h"

namespace hostkit {

namespace {

constexpr std::size_t kCuePointBytes = 24;
constexpr std::size_t kCueSampleOffsetAt = 20;
constexpr std::size_t kMaxChunkBytes = 1u << 24;

// Walks the sub-chunks of an "adtl" list, each a four-byte name, a little-endian size and a body.
// A "labl" body is a cue id followed by text; a later label for the same id replaces the earlier
// one.
void ParseAdtl(const std::vector<unsigned char>& list, std::map<std::uint32_t, std::string>& labels) {
    std::size_t at = 4;  // after "adtl"
    while (at + 8 <= list.size()) {
        const std::uint32_t size = LoadLe32(&list[at + 4]);
        const std::size_t body = at + 8;
        // body is at most list.size() here, so this subtraction cannot wrap. A size running past
        // the list ends the walk, keeping the labels found so far.
        if (size > list.size() - body) break;
        if (std::memcmp(&list[at], "labl", 4) == 0 && size >= 4) {
            const char* text = reinterpret_cast<const char*>(&list[body + 4]);
            labels[LoadLe32(&list[body])] = std::string(text, strnlen(text, size - 4));
        }
        // Bodies are padded to an even length: a body at 12 of size 7 puts the next sub-chunk at
        // 20.
        at = body + size + (size & 1u);
    }
}

}  // namespace

// Returns false only when the file cannot be opened or lacks the RIFF/WAVE header; one without
// cues gives true. Found cues are appended to anchors, which is not cleared.
bool ReadWavCues(const std::string& path, std::vector<SourceAnchor>& anchors) {
    std::unique_ptr<std::FILE, CFileCloser> file(OpenCFile(path, FileMode::Read));
    if (!file) return false;
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof(riff), file.get()) != sizeof(riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    // Labels may come before or after the cue points in the file, so the two are matched by id
    // only once the chunks have been read.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;  // id, frame
    std::map<std::uint32_t, std::string> labels;
    unsigned char header[8];
    while (std::fread(header, 1, sizeof(header), file.get()) == sizeof(header)) {
        const std::uint32_t size = LoadLe32(header + 4);
        const bool wanted = std::memcmp(header, "cue ", 4) == 0 || std::memcmp(header, "LIST", 4) == 0;
        if (wanted && size <= kMaxChunkBytes) {
            std::vector<unsigned char> body(size);
            if (std::fread(body.data(), 1, size, file.get()) != size) break;
            if (size & 1u) std::fseek(file.get(), 1, SEEK_CUR);
            if (header[0] == 'c' && size >= 4) {
                const std::uint32_t count = LoadLe32(body.data());
                // The chunk's size limits the stated count: 52 bytes hold 4 + 2 * 24, so a count
                // of 5 still yields two points.
                for (std::uint32_t i = 0; i < count && 4 + (i + 1) * kCuePointBytes <= size; ++i) {
                    const unsigned char* point = &body[4 + i * kCuePointBytes];
                    cues.emplace_back(LoadLe32(point), LoadLe32(point + kCueSampleOffsetAt));
                }
            } else if (size >= 4 && std::memcmp(body.data(), "adtl", 4) == 0) {
                ParseAdtl(body, labels);
            }
        } else if (std::fseek(file.get(), static_cast<long>(size + (size & 1u)), SEEK_CUR) != 0) {
            break;
        }
    }
    for (const auto& cue : cues) {
        SourceAnchor anchor;
        anchor.frame = static_cast<std::int32_t>(cue.second);
        const auto label = labels.find(cue.first);
        if (label != labels.end()) anchor.label = label->second;
        anchors.push_back(anchor);
    }
    return true;
}

}  // namespace hostkit
