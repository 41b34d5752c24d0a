/*
 * Redraws one stderr line in place through a carriage return, only when the whole percent changes,
 * and ends it with a single newline from finish or the destructor.
 */
#include "progress.h"

#include <cstdio>

#include "platform.h"

namespace qrbtool {

namespace {
constexpr int kBarWidth = 30;
constexpr int kFullPercent = 100;
}  // namespace

Progress::Progress(std::string label, std::uint64_t total)
    : label_(std::move(label)), total_(total), enabled_(StderrIsTerminal()) {}

Progress::~Progress() { finish(); }

void Progress::update(std::uint64_t done) {
    if (!enabled_ || total_ == 0) return;
    // Keeps percent at 100 or less, so filled never exceeds the bar.
    if (done > total_) done = total_;
    const int percent = static_cast<int>(done * kFullPercent / total_);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int filled = percent * kBarWidth / kFullPercent;
    // At 50 percent, the precision prints 15 marks and the width pads them to 30.
    std::fprintf(stderr, "\r%s [%-*.*s] %3d%%", label_.c_str(), kBarWidth, filled,
                 "##############################", percent);
    std::fflush(stderr);
}

void Progress::finish() {
    if (!enabled_ || finished_) return;
    finished_ = true;
    if (lastPercent_ >= 0) std::fprintf(stderr, "\n");
}

}  // namespace qrbtool
