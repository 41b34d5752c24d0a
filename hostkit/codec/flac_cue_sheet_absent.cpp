// FLAC cue sheets in a build whose libsndfile reads and writes no FLAC (the
// WebAssembly one): no FLAC file gets this far, so there is no sheet to read
// and none can be added.
#include "hostkit/codec/flac_cue_sheet.h"

namespace hostkit {

bool ReadFlacCueSheet(const std::string&, FlacCueSheet& sheet) {
    sheet = FlacCueSheet{};
    return false;
}

bool AddFlacCueSheet(std::FILE*, std::uint64_t, const std::vector<std::uint64_t>&, const std::string&,
                     std::string& error) {
    error = "this build of qrb writes no FLAC files";
    return false;
}

}  // namespace hostkit
