/*
 * Runs the module's writer over a source reader and leaves the result in an output's temporary
 * file. A requested rate or bit rate is first checked against what the conversion encodes at, then
 * put into the writer's options, and only after that does the export start. Its result is then
 * sorted into failures of the output and failures of the input, so that the message names the
 * right file. ExportInto stops short of the commit, while Export makes an output of its own and
 * commits it.
 */
#include "module_export.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <utility>
#include <vector>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/core/dict.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/temporary_file.h"
#include "hostkit/mpeg/mpeg_bit_rates.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "platform.h"
#include "tool_error.h"
#include "tool_host.h"

namespace qrbtool {

namespace {

constexpr char kFrameRateOption[] = "PrefFrameRate";
constexpr std::uint32_t kInt32Bytes = 4;

// The rate and bit rate the conversion will use must be ones it encodes at:
// a usage error names the ones it takes.
void CheckEncodingRates(HostDict* options, const ExportSettings& settings) {
    std::int32_t rate = 0;
    // With only a bit rate asked for, the rate already in the writer's options decides which bit
    // rates are allowed; when that cannot be read, nothing is checked here and the writer is left
    // to judge.
    if (settings.rate) rate = *settings.rate;
    else if (options->Get(kDictTypeInt32, &rate, kInt32Bytes, kFrameRateOption) != kResOk) return;
    const std::vector<int> bitRates = hostkit::EncodableMpegBitRates(rate);
    // Tested before the bit rate, since an empty list means that the rate itself is wrong and
    // there would be no bit rates to name.
    if (bitRates.empty())
        throw CLI::ValidationError("--rate", std::to_string(rate) + " Hz is no MPEG sample rate; the rates are " +
                                                 hostkit::ListOfRates(hostkit::EncodableMpegRates()) + " Hz");
    if (settings.bitRateKbps && std::find(bitRates.begin(), bitRates.end(), *settings.bitRateKbps) == bitRates.end())
        throw CLI::ValidationError("--bitrate", std::to_string(*settings.bitRateKbps) + " kbit/s is not a bit rate at " +
                                                    std::to_string(rate) + " Hz; the bit rates there are " +
                                                    hostkit::ListOfRates(bitRates) + " kbit/s");
}

}  // namespace

void ExportInto(OutputFile& out, const std::string& output, const std::string& input, KelRef<IKelReader> source,
                const ExportSettings& settings) {
    KelRef<IKelWriter> writer;
    KelResult r = Session().module().get(kAgentClassId, writer);
    Check(r, output, "the module has no writer");
    Check(writer->SetSource(source.get()), input, "the writer does not take the source");
    // With neither setting given, the writer's options are not touched or checked at all.
    if (settings.rate || settings.bitRateKbps) {
        KelRef<HostDict> options;
        Check(writer->GetOptions(options.put()), output, "cannot read the writer's options");
        CheckEncodingRates(options.get(), settings);
        if (settings.rate)
            Check(options->Put(kDictTypeInt32, &*settings.rate, kInt32Bytes, kFrameRateOption), output,
                  "cannot set the sample rate");
        if (settings.bitRateKbps)
            Check(options->Put(kDictTypeInt32, &*settings.bitRateKbps, kInt32Bytes, hostkit::kHostKitBitRateOption),
                  output, "cannot set the bit rate");
        Check(writer->SetOptions(options.get()), output, "the writer does not take the options");
    }
    // For a stream output, this call to temporaryPath() is what makes the spool file, so the
    // writer gets a named file whatever the target is.
    auto file = KelRef<hostkit::FileRef>::Adopt(new hostkit::FileRef(out.temporaryPath()));
    // Must come before the export: a failure noted by earlier work would otherwise be read below
    // as this one's.
    hostkit::ForgetTemporaryFileFailure();
    const KelResult exported = writer->ExportToFile(file.get());
    // A file that could not take the bytes is the output's failure, not the
    // input's: the output itself, or the file the encoder keeps its data in
    // on the way to it.
    if (exported != kResOk && file->writeError() != 0) throw WriteFailure(output, file->writeError(), "");
    if (const int error = exported != kResOk ? hostkit::LastTemporaryFileFailure() : 0)
        throw ToolError(output,
                        "cannot write the file: the encoder's temporary file in " + hostkit::TemporaryFolder() + ": " +
                            ErrorText(error),
                        exported);
    Check(exported, input, "cannot export the sound");
}

void Export(const std::string& input, const std::string& output, KelRef<IKelReader> source,
            const ExportSettings& settings) {
    // If the export throws, commit() is not reached and the destructor of out removes the partial
    // output.
    OutputFile out(output);
    ExportInto(out, output, input, std::move(source), settings);
    out.commit();
}

}  // namespace qrbtool
