// Tags around an MP3's frames: a footer that lies about its size is refused,
// never stripped forever.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostkit/codec/mp3_source.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

constexpr std::size_t kApeFooterBytes = 32;
constexpr std::size_t kApeSizeOffset = 12;

TEST(Mp3Tags, AnApeFooterThatCountsLessThanItselfIsRefused) {
    std::vector<std::uint8_t> bytes = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
    ASSERT_FALSE(bytes.empty());
    for (const std::uint8_t size : {0, 1, 31}) {
        SCOPED_TRACE(static_cast<int>(size));
        std::vector<std::uint8_t> file = bytes;
        std::uint8_t footer[kApeFooterBytes] = {};
        std::memcpy(footer, "APETAGEX", 8);
        footer[kApeSizeOffset] = size;  // little-endian; no header flag
        file.insert(file.end(), footer, footer + sizeof(footer));
        const std::string path = qrbtest::ScratchPath("ape_footer.mp3");
        qrbtest::WriteFileBytes(path, file);
        hostkit::Mp3Frames frames{};
        EXPECT_NE(hostkit::LocateMp3Frames(path, frames), kResOk);
    }
}

}  // namespace
