// What playback of a file's data passed over, told to the user: the host's
// decoders skip junk between the frames and after them as mpg123 does, and
// stop where mpg123 stops; this says so in one line, and says a format
// change that stopped decoding in words.
#pragma once

#include <string>

#include "kel/result.h"

namespace qrbtool {

// Forgets what earlier decoding noted, before the data of a file is decoded.
void ForgetPassedOver();

// After decoding input's data: one line on stderr naming the bytes passed
// over (how many, where) and that `qrb repair` removes them; nothing when
// every byte was in a frame.
void ReportPassedOver(const std::string& input);

// Check(r, input, what), where a format change part-way that stopped the
// decoding is said in words.
void CheckPlayback(KelResult r, const std::string& input, const std::string& what);

}  // namespace qrbtool
