/*
 * Exchanges the bytes of each 16-bit sample in a stack buffer and writes them in blocks, carrying
 * an odd last byte over to the next call.
 */
#include "sample_swapper.h"

namespace qrb_export {

namespace {

constexpr std::uint32_t kStagingSamples = 1024;
constexpr std::uint32_t kBytesPerSample16 = 2;

}  // namespace

KelResult SampleSwapper::write(const std::uint8_t* data, std::uint32_t count) {
    std::uint8_t staging[kStagingSamples * kBytesPerSample16];
    std::uint32_t filled = 0;
    std::uint32_t i = 0;
    // Bytes A B C go out as B A with C kept; a next call starting with D first writes D C.
    if (hasPending_ && count > 0) {
        staging[filled++] = data[0];
        staging[filled++] = pending_;
        hasPending_ = false;
        i = 1;
    }
    while (count - i >= kBytesPerSample16) {
        staging[filled++] = data[i + 1];
        staging[filled++] = data[i];
        i += kBytesPerSample16;
        // The fill level grows by twos towards an even size, so equality catches the full buffer.
        if (filled == sizeof(staging)) {
            const KelResult r = file_->Write(staging, filled, nullptr);
            if (r != kResOk) return r;
            filled = 0;
        }
    }
    if (filled > 0) {
        const KelResult r = file_->Write(staging, filled, nullptr);
        if (r != kResOk) return r;
    }
    if (i < count) {
        pending_ = data[i];
        hasPending_ = true;
    }
    return kResOk;
}

}  // namespace qrb_export
