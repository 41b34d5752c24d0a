// Placeholder until the decoder component is built.
#include "codec_hooks.h"

namespace hostkit {
KelResult CreateMpegDecoder(Host&, const KelGuid*, void** out) {
    *out = nullptr;
    return kResNotImplemented;
}
std::string DecoderComponentFile() { return "libmpg123.so.0"; }
}  // namespace hostkit
