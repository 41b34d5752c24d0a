// Reading a QRB header from a stream field by field, its anchor entries one
// at a time, and the host's sound description that the header gives.
#pragma once

#include "kel/host_services.h"
#include "kel/sound_format.h"
#include "qrb_layout.h"

// Reads the header into header, each stored field with one Read. Returns the
// first failing read's code unchanged, and kResInvalidFile for an old
// generation whose length is not 36 or a generation-3 tag other than "ZOTH".
KelResult ReadQrbFileHeader(HostStream* stream, QrbFileHeader& header);

// Reads the next anchor entry; the first failing read's code unchanged.
KelResult ReadQrbAnchorEntry(HostStream* stream, QrbAnchorEntry& entry);

// The whole description from the header and the stream's end; words the
// header does not give, the rest of the private area among them, are zero.
void FillQrbDescription(const QrbFileHeader& header, std::uint32_t end, SoundFormatRecord& d);
