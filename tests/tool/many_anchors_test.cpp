// Files of more anchors than 65,536 (65,537 and 200,000): verify checks
// every entry, an edit of one anchor leaves every other entry byte for byte
// as stored, and repair keeps them all. At 22050 Hz a time rebuilt from a
// sample frame would come out a millisecond early, so any entry the tool
// did not read as stored shows.
#include <algorithm>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

constexpr std::size_t kTableOffset = 324;
constexpr std::size_t kEntryBytes = 36;
constexpr std::uint32_t kSoundMs = 2063;

class ManyAnchors : public ToolTest {
protected:
    // A QRB file of the joint stream with `count` anchors spread
    // over the sound (several share a millisecond).
    std::string withAnchors(const std::string& name, std::uint32_t count, std::int32_t bitRate = 64000,
                            std::uint32_t lastMs = kSoundMs) {
        qrbtest::ImportQrbSpec spec = jointStreamSpec();
        spec.bitRate = bitRate;
        spec.anchors.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            spec.anchors.push_back(qrbtest::ImportAnchor{
                i + 1 == count ? lastMs : static_cast<std::uint32_t>(std::uint64_t{i} * kSoundMs / count),
                "a" + std::to_string(i)});
        WriteFileBytes(path(name), qrbtest::BuildImportQrb(spec));
        return path(name);
    }
    // The entries of a file's anchor table, each as its 36 stored bytes.
    static std::vector<std::string> Entries(const std::string& file) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
        const std::uint32_t count = static_cast<std::uint32_t>(bytes[320]) << 24 | bytes[321] << 16 |
                                    bytes[322] << 8 | bytes[323];
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(kTableOffset + i * kEntryBytes);
            out.emplace_back(at, at + kEntryBytes);
        }
        return out;
    }
};

TEST_F(ManyAnchors, VerifyChecksEveryEntryAndEditsAndRepairKeepEveryOtherOneAsStored) {
    for (const std::uint32_t count : {65537u, 200000u}) {
        SCOPED_TRACE(count);
        const std::string file = withAnchors("many.qrb", count);
        const std::vector<std::string> stored = Entries(file);
        ASSERT_EQ(stored.size(), count);

        const RunResult clean = Qrb({"verify", file});
        EXPECT_EQ(clean.exitCode, 0) << clean.out;
        const std::string late = withAnchors("late.qrb", count, 64000, 999999);
        const RunResult v = Qrb({"verify", late});
        EXPECT_EQ(v.exitCode, 1);
        EXPECT_NE(v.out.find("anchor " + std::to_string(count) + " (\"a" + std::to_string(count - 1) +
                             "\") at 999999 ms lies past the end"),
                  std::string::npos)
            << v.out;

        // One anchor added: every stored entry is there as it was, in its order.
        const RunResult e = Qrb({"anchors", file, "--add", "1=added", "-o", path("edited.qrb")});
        ASSERT_EQ(e.exitCode, 0) << e.err;
        std::vector<std::string> edited = Entries(path("edited.qrb"));
        ASSERT_EQ(edited.size(), count + 1u);
        const auto added = std::find_if(edited.begin(), edited.end(),
                                        [](const std::string& entry) { return entry.compare(4, 6, "added\0", 6) == 0; });
        ASSERT_NE(added, edited.end());
        edited.erase(added);
        EXPECT_TRUE(edited == stored) << "an entry the edit did not touch changed";

        // A repair of a wrong bit rate writes every entry again as stored.
        const std::string wrong = withAnchors("wrong.qrb", count, 12345);
        const RunResult r = Qrb({"repair", wrong, "-o", path("repaired.qrb")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("anchor"), std::string::npos) << r.err;
        EXPECT_TRUE(Entries(path("repaired.qrb")) == stored);
        const nlohmann::json info = infoJson(path("repaired.qrb"));
        ASSERT_EQ(info["anchors"].size(), count);
        EXPECT_EQ(info["anchors"][count - 1]["timeMs"], kSoundMs);
    }
}

}  // namespace
}  // namespace qrbtooltest
