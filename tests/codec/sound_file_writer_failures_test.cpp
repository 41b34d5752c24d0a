// The sound file writer when the file cannot be made, grow or take its cue
// points: each step says so in a few words with the system's reason, and
// the kind of a file is told by its extension alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/codec/sound_file_writer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::SoundFileWriter;

// Case does not matter, and the part after the last dot decides, so f.wav.mp3 is unknown. A bare
// wav has no dot, and the dot in folder.flac/h belongs to the folder.
TEST(SoundFileWriterKinds, TheExtensionAloneNamesTheKind) {
    const struct {
        const char* name;
        bool known;
        SoundFileWriter::Kind kind;
    } cases[] = {
        {"a.wav", true, SoundFileWriter::Kind::Wav},   {"b.WAVE", true, SoundFileWriter::Kind::Wav},
        {"c.Aif", true, SoundFileWriter::Kind::Aiff},  {"d.aiff", true, SoundFileWriter::Kind::Aiff},
        {"e.FLAC", true, SoundFileWriter::Kind::Flac}, {"wav", false, SoundFileWriter::Kind::Wav},
        {"f.wav.mp3", false, SoundFileWriter::Kind::Wav}, {"g.wa", false, SoundFileWriter::Kind::Wav},
        {"folder.flac/h", false, SoundFileWriter::Kind::Wav},
    };
    for (const auto& c : cases) {
        SoundFileWriter::Kind kind = SoundFileWriter::Kind::Wav;
        EXPECT_EQ(SoundFileWriter::KindOf(c.name, kind), c.known) << c.name;
        // For an unknown name only the return value is checked, not what is left in kind.
        if (c.known) {
            EXPECT_EQ(kind, c.kind) << c.name;
        }
    }
}

TEST(SoundFileWriterFailures, AFileInAMissingFolderIsNotMadeAndTheReasonKept) {
    for (const SoundFileWriter::Kind kind :
         {SoundFileWriter::Kind::Wav, SoundFileWriter::Kind::Aiff, SoundFileWriter::Kind::Flac}) {
        // The folder is never created, so the system refuses the file with ENOENT for each kind.
        const std::string path = qrbtest::ScratchPath("no-such-folder") + "/out.snd";
        SoundFileWriter writer(path, kind, 44100, 2, {{10, "cue"}});
        EXPECT_FALSE(writer.open());
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with these words, whatever follows them.
        EXPECT_EQ(writer.error().rfind("cannot write the sound file: ", 0), 0u) << writer.error();
        EXPECT_EQ(writer.systemError(), ENOENT);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // No channels is no sound file either.
    const std::string path = qrbtest::ScratchPath("sound-writer-no-channels.wav");
    EXPECT_FALSE(hostkit::WriteSoundFile(path, SoundFileWriter::Kind::Wav, 44100, 0, {1, 2, 3}));
}

TEST(SoundFileWriterFailures, SamplesPastTheFileSizeLimitFailTheWrite) {
    const std::string path = qrbtest::ScratchPath("sound-writer-limit.wav");
    // Removes what an earlier run may have left.
    std::filesystem::remove(path);
    constexpr std::uint64_t kLimitBytes = 8192;
    // 16384 mono samples of two bytes make 32768 bytes, four times the limit, so the file cannot
    // fit whatever its header takes.
    std::vector<std::int16_t> samples(2 * kLimitBytes);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 97);
    // These outlive the block below, so the results are checked when the writer and the limit are
    // both gone. Starting from true means that only a reported failure can satisfy the check.
    bool wrote = true;
    std::string error;
    int systemError = 0;
    {
        qrbtest::FileSizeLimit limit(kLimitBytes);
        if (!limit.holds()) GTEST_SKIP() << "this system sets no file size limit";
        SoundFileWriter writer(path, SoundFileWriter::Kind::Wav, 8000, 1, {{5, "first"}});
        ASSERT_TRUE(writer.open());
        // The failure may show in write or, if samples are still buffered, not before finish, so
        // either may report it. After a failed write, finish is not called.
        wrote = writer.write(samples.data(), samples.size()) && writer.finish();
        error = writer.error();
        systemError = writer.systemError();
    }
    EXPECT_FALSE(wrote) << "samples past the limit were said to be written";
    EXPECT_FALSE(error.empty());
    // EFBIG is the system's code for a file grown past its size limit.
    EXPECT_EQ(systemError, EFBIG) << error;
    std::filesystem::remove(path);
}

}  // namespace
