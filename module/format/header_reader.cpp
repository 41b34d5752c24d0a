// Placeholder until header reading is built.
#include "header_reader.h"

KelResult ReadQrbHeader(IKelUnknown*, HostStream*, IKelReceptorAnchor*, SoundFormatRecord*) {
    return kResNotImplemented;
}
