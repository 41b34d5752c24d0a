// Placeholder until the decoding stream is built.
#include "codec_hooks.h"

namespace hostkit {
KelResult OpenMpegDecodingStream(Host&, const KelGuid*, const SoundFormatRecord*, HostStream*, SoundFormatRecord*,
                                 HostStream** stream) {
    *stream = nullptr;
    return kResNotImplemented;
}
}  // namespace hostkit
