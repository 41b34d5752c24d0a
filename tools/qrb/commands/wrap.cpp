// qrb wrap: an MP3's frames into a QRB file as they are, through the
// module's writer.
#include <string>

#include "hostkit/codec/mp3_source.h"
#include "kel/ref.h"
#include "qrb/commands/command.h"
#include "qrb/input_file.h"
#include "qrb/input_kind.h"
#include "qrb/input_spool.h"
#include "qrb/module_export.h"
#include "qrb/output_checks.h"

namespace qrbtool {

namespace {

// The values of wrap's command line.
struct WrapArguments {
    std::string input;
    std::string output;
};

}  // namespace

void AddWrapOptions(CLI::App& cmd) {
    WrapArguments& a = CommandValues<WrapArguments>();
    cmd.add_option("IN", a.input, "The MP3 file")->required();
    cmd.add_option("-o,--output", a.output, "The QRB file to write")->required();
}

void RunWrapCommand(const CLI::App&) {
    const WrapArguments& a = CommandValues<WrapArguments>();
    CheckOutputs({a.input}, {a.output});
    const std::string input = InputPath(a.input);
    CheckInputFile(input);
    CheckMpegAudio(input);
    Export(input, a.output, KelRef<IKelReader>::Adopt(new hostkit::Mp3Source(input)), ExportSettings{});
}

}  // namespace qrbtool
