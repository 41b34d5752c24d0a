// The length an MP3 wrap reports: taken from the encoder's info frame only
// while that frame's byte count matches the file, from a scan otherwise.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hostkit/codec/conversion_encoders.h"
#include "hostkit/codec/mp3_source.h"
#include "hostkit/core/host.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/codec_fixture.h"
#include "tests/support/qrb_builder_import.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes a five-second tone, writes it to disk whole or cut short, wraps each file through the
// module's writer and compares the frame count in the QRB header with the length libmpg123 finds
// by scanning. The cuts keep the start of the data, so an info frame there still describes the
// whole sound, and a wrap that believed it would report too many frames.
constexpr std::int32_t kRate = 44100;
constexpr std::uint32_t kFrames = 5 * 44100;
constexpr std::size_t kFrameCountOffset = 20;  // in the QRB header, big-endian
constexpr double kPi = 3.14159265358979323846;


// MPEG data from the host's conversion: LAME's info frame, then the frames.
Bytes EncodedTone() {
    Bytes pcm;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        // The value passes through int16_t first, since converting a negative double straight to
        // an unsigned type is undefined. The low byte is stored first.
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(10000.0 * std::sin(2.0 * kPi * 700.0 * i / kRate)));
        pcm.push_back(static_cast<std::uint8_t>(s));
        pcm.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    auto* stream = new hostkit::MemoryStream(pcm);
    hostkit::EncodedOutput encoded;
    const KelResult r = hostkit::EncodeMpeg(hostkit::PcmInput{stream, kRate, 1, kFrames}, kRate, 128, encoded);
    stream->Release();
    EXPECT_EQ(r, kResOk);
    Bytes mpeg(encoded.size);
    // The encoder's output is read from its first byte, and closing the FILE is left to this
    // function.
    std::rewind(encoded.file);
    EXPECT_EQ(std::fread(mpeg.data(), 1, mpeg.size(), encoded.file), mpeg.size());
    std::fclose(encoded.file);
    return mpeg;
}

// The gapless length libmpg123 finds by scanning every frame of the file.
long ScannedLength(const std::string& path) {
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    long length = -1;
    if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_scan(h) == MPG123_OK)
        length = static_cast<long>(mpg123_length(h));
    mpg123_close(h);
    mpg123_delete(h);
    return length;
}

class Mp3WrapLengthTest : public qrbtest::CodecSessionTest {
protected:
    // Returns 0 when no writer can be made or the export is shorter than 24 bytes; the scanned
    // length is above 0, so this cannot pass for a match. A failed SetSource skips the export, yet
    // all three references are released before the result is checked.
    std::uint32_t wrappedFrameCount(const std::string& mp3, const std::string& qrb) {
        IKelWriter* writer = make<IKelWriter>(kAgentClassId, IKelWriter::kIid);
        if (writer == nullptr) return 0;
        auto* source = new hostkit::Mp3Source(mp3);
        KelResult r = writer->SetSource(source);
        auto* file = new hostkit::FileRef(qrb);
        if (r == kResOk) r = writer->ExportToFile(file);
        file->Release();
        source->Release();
        writer->Release();
        EXPECT_EQ(r, kResOk);
        const Bytes b = qrbtest::ReadFileBytes(qrb);
        if (b.size() < kFrameCountOffset + 4) return 0;
        return (std::uint32_t{b[kFrameCountOffset]} << 24) | (std::uint32_t{b[kFrameCountOffset + 1]} << 16) |
               (std::uint32_t{b[kFrameCountOffset + 2]} << 8) | b[kFrameCountOffset + 3];
    }
};

TEST_F(Mp3WrapLengthTest, TheInfoFrameCountsOnlyWhileTheFileIsWhole) {
    const Bytes mpeg = EncodedTone();
    ASSERT_GT(mpeg.size(), 20000u);
    const struct {
        const char* name;
        std::size_t keep;  // bytes of the encoded data the file holds
    } cases[] = {
        {"whole", mpeg.size()},
        {"cut inside a frame", mpeg.size() / 2 + 123},
        {"cut after a third", mpeg.size() / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = qrbtest::ScratchPath("wrap_length.mp3");
        qrbtest::WriteFileBytes(mp3, Bytes(mpeg.begin(), mpeg.begin() + static_cast<std::ptrdiff_t>(c.keep)));
        const long scanned = ScannedLength(mp3);
        ASSERT_GT(scanned, 0);
        // Only the whole file has a length known beforehand: 5 * 44100 = 220500, with the
        // encoder's padding trimmed by gapless decoding. For the cut files the scan is the sole
        // reference.
        if (c.keep == mpeg.size()) {
            EXPECT_EQ(scanned, static_cast<long>(kFrames));
        }
        EXPECT_EQ(wrappedFrameCount(mp3, qrbtest::ScratchPath("wrap_length.qrb")), static_cast<std::uint32_t>(scanned));
    }
}

}  // namespace
