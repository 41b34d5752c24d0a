/*
 * Turns stream files into the inputs a target starts from. MakeSeeds gathers the paths, reads the
 * head of each, wraps it as the target expects and repeats the result for each value of the choice
 * byte. A .qrb file goes in without a new header, the frames target gets two seek offsets before
 * the raw bytes, and other targets get three built files: a generation 3 header without and with
 * anchors, and a generation 2 header.
 */
#include "seeds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qrbfuzz {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPayload = 16384;  // small seeds: the fuzzer mutates them quickly
constexpr std::size_t kMaxStreams = 24;
// The fields up to and including the name take 32 + 4 + 4 + 24 + 256 = 320 bytes. An anchor takes
// 4 bytes for its time and 32 for its label, 36 in all.
constexpr std::uint32_t kHeadOffset = 320;
constexpr std::uint32_t kAnchorBytes = 36;
constexpr std::size_t kLabelBytes = 32;
constexpr std::size_t kNameBytes = 256;
constexpr std::uint32_t kSeedFrames = 1152 * 8;

struct SeedAnchor {
    std::uint32_t timeMs;
    const char* label;
};
// Anchors at the start, inside and one with a label longer than its field.
static const SeedAnchor kSeedAnchors[] = {{0, "start"}, {500, "middle"}, {1000, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}};

struct TargetChoices {
    const char* target;
    int choices;  // values of the leading choice byte; 0 for targets that read none
};
// The import target takes the choice modulo 3 as the mode and the parity of the quotient as the
// receptor kind, so 0 to 5 reach all six pairs. A new mode there needs a larger count here.
static const TargetChoices kTargetChoices[] = {{"import", 6}, {"info", 2}};

using Bytes = std::vector<std::uint8_t>;

// The high byte goes first: 44100 becomes 00 00 AC 44.
void Word(Bytes& out, std::uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(w >> shift));
}
void Half(Bytes& out, std::uint16_t h) {
    out.push_back(static_cast<std::uint8_t>(h >> 8));
    out.push_back(static_cast<std::uint8_t>(h));
}
// Adds exactly field bytes, cut or padded with zeros. A text as long as the field or longer leaves
// no zero at its end.
void Text(Bytes& out, const std::string& text, std::size_t field) {
    const std::string cut = text.substr(0, field);
    out.insert(out.end(), cut.begin(), cut.end());
    out.insert(out.end(), field - cut.size(), 0);
}

Bytes Generation3(const Bytes& payload, bool anchors) {
    const std::size_t count = anchors ? std::size(kSeedAnchors) : 0;
    Bytes out;
    // With the three seed anchors the first word is 320 + 3 * 36 = 428.
    for (std::uint32_t w : {kHeadOffset + kAnchorBytes * static_cast<std::uint32_t>(count), 3u, 44100u, 128000u, 0u,
                            kSeedFrames, 0xFFFFFFFFu, 0xFFFFFFFFu})
        Word(out, w);
    Half(out, 2);
    Half(out, 2);
    Text(out, "ZOTH", 4);
    out.insert(out.end(), 24, 0);
    Text(out, "seed", kNameBytes);
    Word(out, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        Word(out, kSeedAnchors[i].timeMs);
        Text(out, kSeedAnchors[i].label, kLabelBytes);
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Generation2(const Bytes& payload) {
    Bytes out;
    // The first word, 36, is the size of this header: eight words and two halves.
    for (std::uint32_t w : {36u, 2u, 22050u, 64000u, 0u, 1000u, 0u, 500u}) Word(out, w);
    Half(out, 2);
    Half(out, 1);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<fs::path> Streams(const std::vector<std::string>& folders) {
    std::vector<fs::path> found;
    for (const std::string& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) continue;
        std::vector<fs::path> here;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".bit" || ext == ".mp3" || ext == ".qrb")) here.push_back(entry.path());
        }
        // Directory order is unspecified, so without the sort the cut to 24 streams below could
        // keep different files on different machines.
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    if (found.size() > kMaxStreams) found.resize(kMaxStreams);
    return found;
}

Bytes Head(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(kMaxPayload);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A shorter file gives just the bytes read, and one that cannot be opened gives none.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

int Choices(const std::string& target) {
    for (const TargetChoices& entry : kTargetChoices)
        if (target == entry.target) return entry.choices;
    return 0;
}

}  // namespace

std::vector<Seed> MakeSeeds(const std::string& target, const std::vector<std::string>& folders) {
    const int choices = Choices(target);
    std::vector<Seed> seeds;
    for (const fs::path& path : Streams(folders)) {
        const Bytes payload = Head(path);
        const std::string base = path.stem().string();
        std::vector<std::pair<std::string, Bytes>> kinds;
        if (path.extension() == ".qrb") {
            kinds.emplace_back("file", payload);
        } else if (target == "frames") {
            // The seek offsets the target reads first, then the raw frames.
            Bytes raw;
            Word(raw, 0);
            // The second offset lies in the middle, at 8192 for a full payload of 16384 bytes. The
            // target takes exactly two words before the data.
            Word(raw, static_cast<std::uint32_t>(payload.size() / 2));
            raw.insert(raw.end(), payload.begin(), payload.end());
            kinds.emplace_back("raw", raw);
        } else {
            kinds.emplace_back("g3", Generation3(payload, false));
            kinds.emplace_back("g3anchors", Generation3(payload, true));
            kinds.emplace_back("g2", Generation2(payload));
        }
        for (const auto& [kind, bytes] : kinds) {
            // Every mode and receptor kind the choice byte selects gets seeds.
            for (int choice = 0; choice < std::max(choices, 1); ++choice) {
                Seed seed{base + "-" + kind + "-" + std::to_string(choice), {}};
                // A target without a choice byte still passes through the loop once, and its seed
                // then starts directly with the content.
                if (choices > 0) seed.bytes.push_back(static_cast<std::uint8_t>(choice));
                seed.bytes.insert(seed.bytes.end(), bytes.begin(), bytes.end());
                seeds.push_back(std::move(seed));
            }
        }
    }
    return seeds;
}

}  // namespace qrbfuzz
