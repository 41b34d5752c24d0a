// The host's player in parts over the module's decompressor, threads side by
// side in this process: the bytes of the one pass for every conformance
// stream and the fixtures, whole and from starts, with MPEG-1 data decoded in
// parts and other data in one pass; every host object and block released.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/codec/player.h"
#include "hostkit/core/host.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "playback_support.h"
#include "tests/support/codec_fixture.h"

namespace {

using hostkit::PlayOptions;
using hostkit::PlayReport;

class PartPlayerTest : public qrbtest::CodecSessionTest {
protected:
    struct Played {
        KelResult result = kResOk;
        std::vector<std::uint8_t> pcm;
        PlayReport report;
    };
    Played play(const std::vector<std::uint8_t>& data, unsigned jobs, std::uint32_t start) {
        SoundFormatRecord d{};
        d.sampleRate = 44100;
        d.channels = 2;
        d.bytesPerSample = 2;
        d.bytesPerFrame = 4;
        d.savedDataSize = static_cast<std::uint32_t>(data.size());
        d.sampleType = kAgentClassId;
        d.compressionType = kDecompressorClassId;
        auto description = KelRef<hostkit::FormatObject>::Adopt(new hostkit::FormatObject(d));
        auto stream = KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(data));
        PlayOptions options;
        options.startByte = start;
        options.jobs = jobs;
        options.minPartedBytes = 0;
        options.blockBytes = 5000;
        Played p;
        p.result = hostkit::PlayQrbSound(module(), stream.get(), description.get(), options,
                                         [&p](const std::uint8_t* bytes, std::uint32_t size) {
                                             p.pcm.insert(p.pcm.end(), bytes, bytes + size);
                                             return kResOk;
                                         },
                                         &p.report);
        return p;
    }
};

// Streams of MPEG-1 frames of one kind throughout, of each layer: decoded in parts.
static const char* const kPartedStreams[] = {
    "l1-fl1.bit", "l2-fl10.bit", "l2-fl11.bit", "l3-he_44khz.bit", "l3-he_48khz.bit",
    "l3-nonstandard-sin1k0db_lame_vbrtag.bit", "m1_44100_mono.mp3",
};
// Free format, MPEG-2 and 2.5, tags around the frames, a last frame cut short:
// decoded in one pass.
static const char* const kOnePassStreams[] = {
    "l2-nonstandard-free_format.bit", "l3-he_free.bit", "M2L3_noise.bit", "l3-nonstandard-apetag.bit",
    "m2_22050_joint.mp3", "m25_12000_joint_lametag.mp3", "l3-compl.bit", "l2-test32.bit",
};

template <std::size_t N>
bool Named(const std::string& name, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (name == entry) return true;
    return false;
}

TEST_F(PartPlayerTest, EveryStreamGivesTheOnePassBytesInPartsSideBySide) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(qrbtest::DataPath("vectors")))
        if (entry.path().extension() == ".bit") files.push_back("vectors/" + entry.path().filename().string());
    for (const char* f : {"mpeg/m1_44100_mono.mp3", "mpeg/m2_22050_joint.mp3", "mpeg/m25_12000_joint_lametag.mp3"})
        files.emplace_back(f);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> data = qrbtest::ReadDataFile(file);
        for (std::uint32_t start : {0u, 4u * 1152 * 3 + 6}) {
            const Played one = play(data, 1, start);
            EXPECT_EQ(one.report.parts, 0u);
            for (unsigned jobs : {2u, 5u, 64u}) {
                const Played parts = play(data, jobs, start);
                EXPECT_EQ(parts.result, one.result) << jobs;
                EXPECT_TRUE(parts.pcm == one.pcm) << jobs << " jobs from " << start;
                EXPECT_EQ(parts.report.bytesDelivered, one.report.bytesDelivered);
                const std::string name = file.substr(file.find('/') + 1);
                if (Named(name, kOnePassStreams)) {
                    EXPECT_EQ(parts.report.parts, 0u) << "decoded in one pass";
                }
                if (Named(name, kPartedStreams)) {
                    EXPECT_GT(parts.report.parts, 1u) << "decoded in parts";
                }
            }
        }
    }
}

}  // namespace
