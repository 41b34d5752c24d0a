/*
 * Lists the encodable sample rates and bit rates. Each family ties three sample rates to the
 * version whose bit-rate table applies and to a cap on it.
 */
#include "mpeg_bit_rates.h"

#include "mpeg_header.h"

namespace hostkit {

namespace {

constexpr int kLayer3 = 3;

struct RateFamily {
    int rates[3];
    int version;
    int highestKbps;  // LAME encodes MPEG-2.5 up to 64 kbit/s
};

static const RateFamily kFamilies[] = {
    {{8000, 11025, 12000}, 25, 64},
    {{16000, 22050, 24000}, 2, 160},
    {{32000, 44100, 48000}, 1, 320},
};

}  // namespace

const std::vector<int>& EncodableMpegRates() {
    // Built once, on the first call; the order of the families makes the list ascend.
    static const std::vector<int> rates = [] {
        std::vector<int> all;
        for (const RateFamily& f : kFamilies) all.insert(all.end(), f.rates, f.rates + 3);
        return all;
    }();
    return rates;
}

std::vector<int> EncodableMpegBitRates(int sampleRate) {
    std::vector<int> out;
    for (const RateFamily& f : kFamilies) {
        if (f.rates[0] != sampleRate && f.rates[1] != sampleRate && f.rates[2] != sampleRate) continue;
        int count = 0;
        const int* table = MpegBitRates(f.version, kLayer3, count);
        // The table ascends, so the first rate above the cap ends the loop: 11025 Hz (version 25)
        // gives 8 to 64, eight of the 14 entries.
        for (int i = 0; i < count && table[i] <= f.highestKbps; ++i) out.push_back(table[i]);
    }
    return out;
}

std::string ListOfRates(const std::vector<int>& rates) {
    std::string text;
    for (int r : rates) text += (text.empty() ? "" : ", ") + std::to_string(r);
    return text;
}

}  // namespace hostkit
