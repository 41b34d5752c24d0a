// Placeholder until the conversion stream is built.
#include "codec_hooks.h"

namespace hostkit {
KelResult OpenHostConversionStream(Host&, const SoundFormatRecord*, HostStream*, const KelGuid*, HostDict*,
                                   SoundFormatRecord*, HostStream** stream) {
    *stream = nullptr;
    return kResNotImplemented;
}
}  // namespace hostkit
