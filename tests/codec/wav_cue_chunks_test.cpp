// The cue points of a WAVE file read from its chunks as they come: other
// chunks of odd sizes passed over with their pad byte, labels matched to
// their cue by number, and chunks that are cut, too short or too large for
// what they claim give what they hold and nothing made up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostkit/codec/sound_file_source.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as RIFF files need: 0x0102 becomes 02 01 00 00.
void PutLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A chunk with its pad byte when its size is odd; claimed, when given, is the size written.
Bytes Chunk(const char* id, const Bytes& body, long claimed = -1) {
    // Exactly four characters are taken, so shorter names carry a space, as in "fmt " and "cue ".
    Bytes c(id, id + 4);
    PutLe32(c, claimed < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(claimed));
    c.insert(c.end(), body.begin(), body.end());
    // The pad byte is not part of the size written. A body of 3 bytes gives 8 + 3 + 1 = 12 bytes
    // with a size field of 3.
    if (body.size() % 2 != 0 && claimed < 0) c.push_back(0);
    return c;
}

// The count is passed apart from the points so that a case can claim more than it holds. Each
// point takes 24 bytes, and its frame is written both as position and as sample offset. One point
// gives a body of 4 + 24 = 28 bytes.
Bytes Cues(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> points, std::uint32_t count) {
    Bytes body;
    PutLe32(body, count);
    for (const auto& p : points) {
        PutLe32(body, p.first);
        PutLe32(body, p.second);
        body.insert(body.end(), {'d', 'a', 't', 'a'});
        PutLe32(body, 0);
        PutLe32(body, 0);
        PutLe32(body, p.second);
    }
    return Chunk("cue ", body);
}

// The body is the cue's number, the text and a closing zero. "ab" makes 4 + 2 + 1 = 7 bytes and so
// gets a pad byte, while "c" makes 6 and gets none.
Bytes Label(std::uint32_t id, const std::string& text, long claimed = -1) {
    Bytes body;
    PutLe32(body, id);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    return Chunk("labl", body, claimed);
}

// The type adtl comes before the items and counts towards the list's size.
Bytes List(std::initializer_list<Bytes> items) {
    Bytes body = {'a', 'd', 't', 'l'};
    for (const Bytes& i : items) body.insert(body.end(), i.begin(), i.end());
    return Chunk("LIST", body);
}

// The RIFF size covers the chunks and the four letters WAVE, but not the first eight bytes of the
// file.
Bytes Wave(std::initializer_list<Bytes> chunks) {
    Bytes all;
    for (const Bytes& c : chunks) all.insert(all.end(), c.begin(), c.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    PutLe32(file, static_cast<std::uint32_t>(all.size() + 4));
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), all.begin(), all.end());
    return file;
}

// Makes one string of all the points, so order, number and labels are compared at once. Each point
// ends in a space, and one without a label reads "7: ".
std::string Anchors(const std::vector<hostkit::SourceAnchor>& anchors) {
    std::string s;
    for (const auto& a : anchors) s += std::to_string(a.frame) + ":" + a.label + " ";
    return s;
}

TEST(WavCueChunks, CuesAndLabelsAreReadAsTheChunksHoldThem) {
    const Bytes odd = {1, 2, 3};
    Bytes cut = Wave({Cues({{1, 10}}, 1)});
    // The whole file has 12 + 8 + 28 = 48 bytes. Dropping 5 cuts into the only point while the
    // sizes in the headers stay, and a point that is not whole is not reported.
    cut.resize(cut.size() - 5);
    // Points come out in the order of the cue chunk, not of the labels. A list may also stand
    // before the cues, so labels cannot be matched until both have been read.
    const struct {
        const char* name;
        Bytes file;
        std::string anchors;
    } cases[] = {
        {"cues with labels", Wave({Chunk("fmt ", Bytes(16, 0)), Cues({{1, 10}, {2, 20}}, 2), List({Label(2, "two"), Label(1, "one")})}),
         "10:one 20:two "},
        {"chunks of odd size before", Wave({Chunk("junk", odd), List({Label(1, "odd")}), Chunk("data", odd), Cues({{1, 5}}, 1)}),
         "5:odd "},
        {"an odd label keeps its pad", Wave({Cues({{1, 5}, {2, 6}}, 2), List({Label(1, "ab"), Label(2, "c")})}), "5:ab 6:c "},
        {"a label of no cue", Wave({Cues({{1, 7}}, 1), List({Label(9, "none")})}), "7: "},
        {"a count beyond the points", Wave({Cues({{1, 7}}, 5)}), "7: "},
        {"a cue chunk too short for its count", Wave({Chunk("cue ", {1, 0})}), ""},
        {"a list of another type", Wave({Cues({{1, 7}}, 1), Chunk("LIST", {'I', 'N', 'F', 'O', 0, 0, 0, 0})}), "7: "},
        {"a list too short for its type", Wave({Cues({{1, 7}}, 1), Chunk("LIST", {'a', 'd'})}), "7: "},
        {"a label too short for its number", Wave({Cues({{1, 7}}, 1), List({Chunk("labl", {1, 0})})}), "7: "},
        {"a label longer than its list", Wave({Cues({{1, 7}}, 1), List({Label(1, "far", 400)})}), "7: "},
        {"a cue chunk cut by the file's end", cut, ""},
        {"a cue chunk claiming more than any file", Wave({Chunk("cue ", Bytes(8, 0), 0x7FFFFFF0)}), ""},
    };
    for (const auto& c : cases) {
        const std::string path = qrbtest::ScratchPath("wav-cue-chunks.wav");
        qrbtest::WriteFileBytes(path, c.file);
        std::vector<hostkit::SourceAnchor> anchors;
        // True means that the file is a WAVE file, not that it has cues: the damaged chunks that
        // yield no points return it as well.
        EXPECT_TRUE(hostkit::ReadWavCues(path, anchors)) << c.name;
        EXPECT_EQ(Anchors(anchors), c.anchors) << c.name;
    }
}

// The two containers each get one of the names right, RIFF or WAVE, so a reader that checked only
// one of them would accept a wrong file.
TEST(WavCueChunks, WhatIsNoWaveFileGivesNoCues) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"nothing", {}},
        {"a RIFF file of another form", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"another container", {'F', 'O', 'R', 'M', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& c : cases) {
        const std::string path = qrbtest::ScratchPath("wav-cue-none.wav");
        qrbtest::WriteFileBytes(path, c.file);
        std::vector<hostkit::SourceAnchor> anchors;
        EXPECT_FALSE(hostkit::ReadWavCues(path, anchors)) << c.name;
        EXPECT_TRUE(anchors.empty()) << c.name;
    }
    // A file that does not exist gives the same answer as one of another kind.
    std::vector<hostkit::SourceAnchor> anchors;
    EXPECT_FALSE(hostkit::ReadWavCues(qrbtest::ScratchPath("no-such.wav"), anchors));
}

}  // namespace
