// Fault sweeps of exports: the writer, its receptors and the file writing,
// fed by a test source and a scripted conversion. Every failure must reach
// the caller (or be tolerated where the design says so) and the file must
// hold exactly what was written before it.
#include <gtest/gtest.h>

#include <algorithm>

#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "sweep.h"
#include "tests/support/export_support.h"
#include "tests/support/qrb_builder_import.h"

namespace {

using hostkit::FaultKind;
using qrbfault::Expect;
using qrbfault::Outcome;
using qrbfault::Scenario;
using qrbfault::Site;

// Handles above this size are refused, so the data goes through several
// chunks of a small buffer.
constexpr std::uint32_t kHandleLimit = 1024;
constexpr std::size_t kDataBytes = 3000;
constexpr std::int32_t kRate = 22050;

// A stream in memory that notes every successful Write in the outcome.
class WatchedStream : public hostkit::MemoryStream {
public:
    explicit WatchedStream(Outcome& outcome) : outcome_(outcome) {}
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override {
        const KelResult r = MemoryStream::Write(data, count, actual);
        if (r == kResOk) qrbfault::NoteWrite(outcome_, bytes().size());
        return r;
    }

private:
    Outcome& outcome_;
};

struct ExportCase {
    const char* name;
    bool compressed;
    bool anchors;
    bool toFile;
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return bytes;
}


std::unique_ptr<hostkit::CodecHooks> Conversion(bool compressed) {
    auto conversion = std::make_unique<qrbtest::TestConversion>();
    conversion->describe = [compressed](SoundFormatRecord& d) {
        d.compressionType = compressed ? kDecompressorClassId : kNullGuid;
        d.dataSize = kDataBytes;
    };
    conversion->bytes = Pattern(kDataBytes);
    return conversion;
}

Outcome RunExport(hostkit::HostSession& session, const ExportCase& c) {
    Outcome out;
    session.host().refuseHandlesAbove(kHandleLimit);
    KelRef<IKelWriter> writer;
    out.result = session.module().get(kAgentClassId, writer);
    if (out.result != kResOk) return out;
    auto* source = new qrbtest::TestSource();
    source->description = qrbtest::PcmDescription(kRate, 2, kDataBytes / 4);
    source->data = Pattern(kDataBytes);
    if (c.anchors) source->anchors = {{100, "first"}, {2000, "a label that is longer than the field can hold"}};
    out.result = writer->SetSource(source);
    if (out.result == kResOk) {
        if (c.toFile) {
            const std::string path = qrbtest::ScratchPath(std::string("fault_export_") + c.name + ".qrb");
            auto* file = new hostkit::FileRef(path);
            out.result = writer->ExportToFile(file);
            file->Release();
            out.output = qrbtest::ReadFileBytes(path);
        } else {
            auto* stream = new WatchedStream(out);
            out.result = writer->ExportToStream(stream);
            out.output = stream->bytes();
            stream->Release();
        }
    }
    source->Release();
    writer.reset();
    return out;
}

// The export's table: what is tolerated, and the codes of the early ends.
std::optional<Expect> ExportExpect(const ExportCase& c, const Site& site) {
    // A refused handle is asked for again at half the size.
    if (site.is("HostMemory::NewHandle")) return qrbfault::ExpectSuccess();
    // The file stream's Flush and Close end an export that went well: the
    // data is in the file only when both succeed, so either failing is the
    // export's result.
    if (site.is("HostStream::Flush") || site.is("HostStream::Close")) return qrbfault::ExpectCode(site.code);
    if (site.is("HostStream::Read") && site.kind != FaultKind::Fail) {
        // The conversion stream ends early: compressed data reports it,
        // plain samples are filled up with zeros.
        return c.compressed ? qrbfault::ExpectCode(kResEndOfData) : qrbfault::ExpectSuccess();
    }
    return std::nullopt;
}

void CheckExportOutput(const ExportCase& c, const Site& site, const Expect& expect, const Outcome& clean,
                       const Outcome& run) {
    const bool zeroFilled = !c.compressed && site.is("HostStream::Read") && site.kind != FaultKind::Fail;
    if (!zeroFilled) {
        if (expect.verdict == qrbfault::Verdict::Succeeds) {
            EXPECT_TRUE(run.output == clean.output) << "a tolerated failure changed the file";
        } else {
            qrbfault::ExpectWrittenPrefix(site, expect, clean, run);
        }
        return;
    }
    // Full length: the fault-free data up to some point (at least what the
    // Writes before the failure wrote), zeros from there on.
    ASSERT_EQ(run.output.size(), clean.output.size()) << "plain data that ends early keeps its full length";
    std::size_t before = clean.output.size() - kDataBytes;
    for (const Outcome::WriteMark& mark : clean.writes)
        if (mark.call < site.index) before = std::max(before, mark.total);
    const auto differ = std::mismatch(run.output.begin(), run.output.end(), clean.output.begin()).first;
    EXPECT_GE(differ - run.output.begin(), static_cast<std::ptrdiff_t>(before)) << "data written before was changed";
    EXPECT_TRUE(std::all_of(differ, run.output.end(), [](std::uint8_t b) { return b == 0; }))
        << "the missing data must be zeros";
}

const ExportCase kExports[] = {
    {"CompressedWithAnchors", true, true, false},
    {"CompressedWithoutAnchors", true, false, false},
    {"PlainWithAnchors", false, true, false},
    {"PlainWithoutAnchors", false, false, false},
    {"CompressedToFile", true, true, true},
    {"PlainToFile", false, false, true},
};

class ExportSweep : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportSweep, EveryFailureIsReportedAndTheFileHoldsWhatWasWrittenBefore) {
    const ExportCase c = GetParam();
    Scenario s;
    s.name = std::string("export ") + c.name;
    s.hooks = [c] { return Conversion(c.compressed); };
    s.run = [c](hostkit::HostSession& session) { return RunExport(session, c); };
    s.expect = [c](const Site& site) { return ExportExpect(c, site); };
    s.checkOutput = [c](const Site& site, const Expect& expect, const Outcome& clean, const Outcome& run) {
        CheckExportOutput(c, site, expect, clean, run);
    };
    qrbfault::Sweep(s);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportSweep, ::testing::ValuesIn(kExports),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// A QRB file exported again with the module's reader as the writer's
// source: the data passes the host's conversion unchanged, read through the
// data stream the reader made after the reader has closed its file.
Outcome RunReexport(hostkit::HostSession& session) {
    Outcome out;
    session.host().refuseHandlesAbove(kHandleLimit);
    qrbtest::ImportQrbSpec spec;
    spec.sampleRate = kRate;
    spec.frameCount = kRate * 2;
    spec.loopStartMs = 500;
    spec.loopEndMs = 1500;
    spec.anchors = {{0, "start"}, {1000, "caf\xE9"}};
    spec.data = Pattern(kDataBytes);
    const std::string in = qrbtest::ScratchPath("fault_reexport_in.qrb");
    qrbtest::WriteFileBytes(in, qrbtest::BuildImportQrb(spec));
    const std::string path = qrbtest::ScratchPath("fault_reexport_out.qrb");
    KelRef<IKelReader> reader;
    out.result = session.module().get(kAgentClassId, reader);
    if (out.result != kResOk) return out;
    auto* inFile = new hostkit::FileRef(in);
    out.result = reader->SetFile(inFile);
    KelRef<IKelWriter> writer;
    if (out.result == kResOk) out.result = session.module().get(kAgentClassId, writer);
    if (out.result == kResOk) out.result = writer->SetSource(reader.get());
    if (out.result == kResOk) {
        auto* outFile = new hostkit::FileRef(path);
        out.result = writer->ExportToFile(outFile);
        outFile->Release();
        out.output = qrbtest::ReadFileBytes(path);
    }
    if (writer != nullptr) writer.reset();
    inFile->Release();
    reader.reset();
    return out;
}

std::optional<Expect> ReexportExpect(const Site& site) {
    if (site.is("HostMemory::NewHandle")) return qrbfault::ExpectSuccess();
    // The written file's Flush and Close, and the reader's Close of the
    // file it read, are reported as they fail.
    if (site.is("HostStream::Flush") || site.is("HostStream::Close")) return qrbfault::ExpectCode(site.code);
    // A short read of the header ends the import; a short read of the data
    // is delivered as it is and the rest read next.
    if (site.is("HostStream::Read") && site.kind == FaultKind::Short)
        return qrbfault::ExpectCodeOrSuccess(kResEndOfData);
    return std::nullopt;
}

TEST(ReexportSweep, EveryFailureIsReportedAndTheFileHoldsWhatWasWrittenBefore) {
    Scenario s;
    s.name = "reexport through the reader";
    s.run = [](hostkit::HostSession& session) { return RunReexport(session); };
    s.expect = ReexportExpect;
    s.checkOutput = [](const Site& site, const Expect& expect, const Outcome& clean, const Outcome& run) {
        // A read that succeeds empty may leave the header with other
        // values (the module takes the counts of reads on trust).
        if (expect.verdict == qrbfault::Verdict::Any) return;
        if (run.result == kResOk) {
            EXPECT_TRUE(run.output == clean.output) << "a tolerated failure changed the file";
        } else {
            qrbfault::ExpectWrittenPrefix(site, expect, clean, run);
        }
    };
    qrbfault::Sweep(s);
}

}  // namespace
