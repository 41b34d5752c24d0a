// Copying a stream's bytes into the buffers a buffer-kind receptor supplies.
#pragma once

#include <cstdint>

#include "kel/receptors.h"

// Copies count bytes from source into receptor's buffers. Each pass asks the
// receptor for a buffer, reads at most the smaller of its size and what
// remains, and commits what was read. A failed call ends the copy with its
// code and nothing of that pass is committed. A pass that cannot make
// progress ends it too: a buffer that is null or empty gives
// kResBadParameter, a read that delivers nothing gives kResEndOfData, and a
// read that reports more than it was asked for gives kResBadParameter.
KelResult CopyStreamToReceptor(HostStream* source, IKelReceptorSoundBuffer* receptor, std::uint32_t count);
