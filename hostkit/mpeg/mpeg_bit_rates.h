// The sample rates and bit rates at which the host's conversion encodes MPEG
// audio (Layer III with LAME): the MPEG table for the rate's version, up to
// the highest LAME encodes.
#pragma once

#include <string>
#include <vector>

namespace hostkit {

// The MPEG sample rates, lowest first.
const std::vector<int>& EncodableMpegRates();

// The bit rates (kbit/s) for this sample rate, lowest first; none when the
// rate is no MPEG sample rate.
std::vector<int> EncodableMpegBitRates(int sampleRate);

// "8, 16, ... 64": a list for a message.
std::string ListOfRates(const std::vector<int>& rates);

}  // namespace hostkit
