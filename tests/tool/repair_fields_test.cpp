// qrb repair on header fields that lie about the frames: each is said in
// one line and written true; a file cut inside its header cannot be saved.
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

// Builds a file from a sound spec with one lie in its header, runs repair on it and checks the
// line printed, then verify's verdict and the field that info reads back from the output. The
// table holds one lie per row, and the same steps run for each. The last test cuts the file inside
// the header instead, where repair has to fail and write nothing.
class RepairFields : public ToolTest {};

struct FieldDamage {
    const char* name;
    void (*damage)(qrbtest::ImportQrbSpec&);
    // The whole line after the path, not a part of it: the test compares repair's full output, so
    // a damage must cause exactly one report.
    const char* reported;
    const char* field;  // of info --json
    std::int64_t repaired;
};

// The average of 141.87 kbit/s is written as 142000, which is 17750 bytes per second; 141999 is no
// multiple of 8. The frame count 172800 is 150 frames of 1152 samples.
const FieldDamage kFieldDamages[] = {
    // The frames run from 32 to 320 kbit/s, 141.87 on average.
    {"no bit rate", [](qrbtest::ImportQrbSpec& s) { s.bitRate = 0; }, "bitRate 0 is now 142000", "bitRate", 142000},
    {"a bit rate above the frames'", [](qrbtest::ImportQrbSpec& s) { s.bitRate = 400000; },
     "bitRate 400000 is now 142000", "bitRate", 142000},
    {"a bit rate no byte rate gives", [](qrbtest::ImportQrbSpec& s) { s.bitRate = 141999; },
     "bitRate 141999 is now 142000", "bitRate", 142000},
    {"a sample size too large", [](qrbtest::ImportQrbSpec& s) { s.bytesPerSample = 9; }, "bytesPerSample 9 is now 2",
     "bytesPerSample", 2},
    {"no sample size", [](qrbtest::ImportQrbSpec& s) { s.bytesPerSample = 0; }, "bytesPerSample 0 is now 2",
     "bytesPerSample", 2},
    {"a frame count past the frames", [](qrbtest::ImportQrbSpec& s) { s.frameCount = 999999; },
     "frameCount 999999 is now 172800", "frameCount", 172800},
    {"a negative frame count", [](qrbtest::ImportQrbSpec& s) { s.frameCount = -5; }, "frameCount -5 is now 172800",
     "frameCount", 172800},
    {"a loop that ends before it starts",
     [](qrbtest::ImportQrbSpec& s) {
         s.loopStartMs = 3000;
         s.loopEndMs = 1000;
     },
     "left out the loop points: loopStartMs 3000 lies after loopEndMs 1000", "loopStartMs", 0},
};

TEST_F(RepairFields, EachLyingFieldIsSaidAndWrittenTrue) {
    for (const FieldDamage& c : kFieldDamages) {
        SCOPED_TRACE(c.name);
        // A fresh spec for each row keeps one damage from reaching the next.
        qrbtest::ImportQrbSpec spec = monoStreamSpec();
        c.damage(spec);
        const std::string damaged = path("damaged.qrb");
        WriteFileBytes(damaged, qrbtest::BuildImportQrb(spec));
        const std::string out = path("repaired.qrb");
        const RunResult r = Qrb({"repair", damaged, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, damaged + ": " + c.reported + "\n");
        const RunResult v = Qrb({"verify", out});
        EXPECT_EQ(v.exitCode, 0) << v.out;
        const json j = infoJson(out);
        EXPECT_EQ(j[c.field], c.repaired) << j.dump();
        // Checked for every row; for the loop row it shows that the end point is dropped along
        // with the start.
        EXPECT_EQ(j["loopEndMs"], 0) << j.dump();
    }
}

TEST_F(RepairFields, AFileCutInsideItsHeaderCannotBeSaved) {
    std::vector<std::uint8_t> bytes = qrbtest::BuildImportQrb(monoStreamSpec());
    // Thirty bytes end before the header does, and the message must name the field where reading
    // stopped.
    bytes.resize(30);
    const std::string damaged = path("cut.qrb");
    WriteFileBytes(damaged, bytes);
    const RunResult r = Qrb({"repair", damaged, "-o", path("out.qrb")});
    ExpectOneFailureLine(r, damaged);
    EXPECT_NE(r.err.find("ends inside the header, at loopEndMs"), std::string::npos) << r.err;
    // Only the input may be left in the folder, so a failed repair leaves no partial output.
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"cut.qrb"});
}

}  // namespace
}  // namespace qrbtooltest
