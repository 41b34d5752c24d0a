#include "mp3_source.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "hostkit/core/bytes_and_units.h"
#include "hostkit/core/file_open.h"
#include "hostkit/core/file_stream.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/region_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "mpg123_file_reader.h"

namespace hostkit {

namespace {

constexpr std::size_t kId3v2HeaderBytes = 10;
constexpr std::uint8_t kId3v2FooterFlag = 0x10;
constexpr std::size_t kId3v1Bytes = 128;
constexpr std::size_t kApeFooterBytes = 32;
constexpr std::uint32_t kApeHasHeaderFlag = 0x80000000u;
constexpr std::int32_t kDecodedBits = 16;

bool ReadAt(std::FILE* file, long at, unsigned char* out, std::size_t n) {
    return std::fseek(file, at, SEEK_SET) == 0 && std::fread(out, 1, n, file) == n;
}

struct Mpg123Deleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

// The info frame an encoder puts first ("Xing", or "Info" at a constant bit
// rate) after the side information, whose size depends on version and channels.
constexpr std::size_t kMpegHeaderBytes = 4;
constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kSideInfoBytes[2][2] = {{17, 9}, {32, 17}};  // [MPEG-1][mono]
constexpr std::uint32_t kInfoHasFrames = 0x1;
constexpr std::uint32_t kInfoHasBytes = 0x2;
constexpr std::size_t kInfoFieldsBytes = 16;  // tag, flags, frames, bytes
constexpr std::size_t kInfoProbeBytes = kMpegHeaderBytes + kCrcBytes + 32 + kInfoFieldsBytes;

// True when the first frame is a Layer III info frame that counts the frames
// and whose byte count is exactly the MPEG data found between the tags: then
// the decoder's length from it is the one a full scan would find. A file cut
// short or grown since the encoder wrote it fails the byte check.
bool InfoFrameVouchesForLength(std::FILE* file, const Mp3Frames& frames) {
    unsigned char b[kInfoProbeBytes];
    if (frames.size < sizeof(b) || !ReadAt(file, static_cast<long>(frames.offset), b, sizeof(b))) return false;
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const bool mpeg1 = (b[1] & 0x18) == 0x18;
    const bool layer3 = (b[1] & 0x06) == 0x02;
    const bool crc = (b[1] & 0x01) == 0;
    const bool mono = (b[3] & 0xC0) == 0xC0;
    if (!layer3) return false;
    const unsigned char* tag = b + kMpegHeaderBytes + (crc ? kCrcBytes : 0) + kSideInfoBytes[mpeg1][mono];
    if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return false;
    const std::uint32_t flags = LoadBe32(tag + 4);
    if ((flags & (kInfoHasFrames | kInfoHasBytes)) != (kInfoHasFrames | kInfoHasBytes)) return false;
    return LoadBe32(tag + 12) == frames.size;
}

}  // namespace

KelResult LocateMp3Frames(const std::string& path, Mp3Frames& frames) {
    std::unique_ptr<std::FILE, CFileCloser> file(OpenCFile(path, FileMode::Read));
    if (!file) return kResHostNotFound;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return kResHostIo;
    const long length = std::ftell(file.get());
    if (length < 0 || static_cast<unsigned long>(length) > 0xFFFFFFFFul) return kResHostTooLarge;
    std::uint64_t begin = 0;
    std::uint64_t end = static_cast<std::uint64_t>(length);
    // ID3v2 tags at the start, possibly several in a row.
    unsigned char id3[kId3v2HeaderBytes];
    while (end - begin >= kId3v2HeaderBytes && ReadAt(file.get(), static_cast<long>(begin), id3, sizeof(id3)) &&
           std::memcmp(id3, "ID3", 3) == 0) {
        const std::uint64_t body = (std::uint64_t{id3[6] & 0x7Fu} << 21) | (std::uint64_t{id3[7] & 0x7Fu} << 14) |
                                   (std::uint64_t{id3[8] & 0x7Fu} << 7) | std::uint64_t{id3[9] & 0x7Fu};
        begin += kId3v2HeaderBytes + body + ((id3[5] & kId3v2FooterFlag) ? kId3v2HeaderBytes : 0);
        if (begin > end) return kResHostBadFormat;
    }
    // ID3v1 and APE tags at the end, in either order.
    for (bool stripped = true; stripped;) {
        stripped = false;
        unsigned char tail[kApeFooterBytes];
        if (end - begin >= kId3v1Bytes && ReadAt(file.get(), static_cast<long>(end - kId3v1Bytes), tail, 3) &&
            std::memcmp(tail, "TAG", 3) == 0) {
            end -= kId3v1Bytes;
            stripped = true;
        }
        if (end - begin >= kApeFooterBytes &&
            ReadAt(file.get(), static_cast<long>(end - kApeFooterBytes), tail, sizeof(tail)) &&
            std::memcmp(tail, "APETAGEX", 8) == 0) {
            // The size counts the items and the footer, not the header.
            std::uint64_t size = LoadLe32(tail + 12);
            if (LoadLe32(tail + 20) & kApeHasHeaderFlag) size += kApeFooterBytes;
            // The size always counts the footer; less would strip nothing, forever.
            if (size < kApeFooterBytes || size > end - begin) return kResHostBadFormat;
            end -= size;
            stripped = true;
        }
    }
    frames.offset = static_cast<std::uint32_t>(begin);
    frames.size = static_cast<std::uint32_t>(end - begin);
    return kResOk;
}

KelResult Mp3Source::openSound(SoundFormatRecord& d, KelRef<HostStream>& stream, std::vector<SourceAnchor>&) {
    Mp3Frames frames;
    KelResult r = LocateMp3Frames(path_, frames);
    if (r != kResOk) return r;
    int err = MPG123_OK;
    // Declared first, so the decoder is closed before its file goes.
    Mpg123FileReader reader;
    std::unique_ptr<mpg123_handle, Mpg123Deleter> h(mpg123_new(nullptr, &err));
    if (!h) return kResOutOfMemory;
    mpg123_param(h.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    if (reader.open(h.get(), path_) != MPG123_OK) return kResHostBadFormat;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK) return kResHostBadFormat;
    // Without an info frame that vouches for it, the length comes from a
    // scan of every frame.
    std::unique_ptr<std::FILE, CFileCloser> probe(OpenCFile(path_, FileMode::Read));
    const bool vouched = probe && InfoFrameVouchesForLength(probe.get(), frames);
    probe.reset();
    if (!vouched && mpg123_scan(h.get()) != MPG123_OK) return kResHostBadFormat;
    // With the encoder's info frame the length is exact (delay and padding removed).
    const off_t length = mpg123_length(h.get());
    mpg123_frameinfo info{};
    if (length <= 0 || mpg123_info(h.get(), &info) != MPG123_OK) return kResHostBadFormat;

    d = SoundFormatRecord{};
    d.dataSize = frames.size;
    d.dataExtent = frames.size;
    d.frameCount = static_cast<std::int32_t>(length);
    d.frameTotal = static_cast<std::uint32_t>(length);
    d.sampleRate = static_cast<std::int32_t>(rate);
    d.bytesPerSecond = info.vbr == MPG123_CBR
                           ? static_cast<std::uint32_t>(info.bitrate) * 1000u / 8u
                           : static_cast<std::uint32_t>(static_cast<std::uint64_t>(frames.size) *
                                                        static_cast<std::uint64_t>(rate) /
                                                        static_cast<std::uint64_t>(length));
    d.compressionType = kDecompressorClassId;
    d.sampleType = kAgentClassId;
    d.bitsPerSample = kDecodedBits;
    d.bytesPerSample = 2;
    d.channels = channels;
    d.bytesPerFrame = 2 * channels;

    auto file = KelRef<FileStream>::Adopt(new FileStream(path_, FileStream::Mode::Read));
    r = file->Open(kOpenRead, 0);
    if (r != kResOk) return r;
    stream.adopt(new RegionStream(file.get(), frames.offset, frames.size));
    return kResOk;
}

}  // namespace hostkit
