// qrb extract: the data bytes of a QRB file exactly, as the module's reader
// hands them over in plain mode, copied in pieces.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/core/file_open.h"
#include "qrb/commands/command.h"
#include "qrb/input_file.h"
#include "qrb/input_spool.h"
#include "qrb/output_checks.h"
#include "qrb/output_file.h"
#include "qrb/tool_error.h"

namespace qrbtool {

namespace {

// One MiB a piece keeps memory use the same for any length of data: 2.5 MiB takes reads of 1, 1
// and 0.5 MiB.
constexpr std::uint32_t kCopyBytes = 1u << 20;

void RunExtract(const std::string& named, const std::string& output) {
    CheckOutputs({named}, {output});
    const std::string input = InputPath(named);
    CheckInputFile(input);
    ImportedSound sound(input);
    OutputFile out(output);
    std::FILE* file = out.openForWriting();
    // Closes the file if an exception leaves the copy loop.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    HostStream* data = sound.data();
    Check(data->SetPosition(0), input, "cannot read the data; qrb verify says what is wrong with it");
    const std::uint32_t size = sound.dataSize();
    std::vector<std::uint8_t> buffer(kCopyBytes);
    std::uint32_t done = 0;
    while (done < size) {
        const std::uint32_t want = std::min(kCopyBytes, size - done);
        std::uint32_t got = 0;
        const KelResult r = data->Read(buffer.data(), want, &got);
        // A short read is an error even when the stream reports success; kResEndOfData then gives
        // Check a failure to raise. Without this, a read of 0 bytes would loop forever.
        if (got != want) Check(r != kResOk ? r : kResEndOfData, input, "cannot read the data; qrb verify says what is wrong with it");
        const int error = hostkit::WriteToCFile(file, buffer.data(), got);
        if (error != 0) throw WriteFailure(output, error, "cannot write the file");
        done += got;
    }
    // Closed by hand because buffered bytes may fail to be written only now, and the deleter would
    // drop that result. release() prevents a second close. The commit comes last, so a failed
    // write or close never reaches it.
    if (std::fclose(closer.release()) != 0) throw WriteFailure(output, errno, "cannot write the file");
    out.commit();
}

// The values of extract's command line.
struct ExtractArguments {
    std::string input;
    std::string output;
};

}  // namespace

void AddExtractOptions(CLI::App& cmd) {
    ExtractArguments& a = CommandValues<ExtractArguments>();
    // Both options are required, so RunExtract gets two names that were given on the command line.
    cmd.add_option("IN", a.input, "The QRB file")->required();
    cmd.add_option("-o,--output", a.output, "The file to write")->required();
}

void RunExtractCommand(const CLI::App&) {
    const ExtractArguments& a = CommandValues<ExtractArguments>();
    RunExtract(a.input, a.output);
}

}  // namespace qrbtool
