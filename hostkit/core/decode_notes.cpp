/*
 * Collects decoder notes behind a spin lock: Hold takes the flag when constructed and clears it
 * when destroyed, and readers get copies made under it.
 */
#include "decode_notes.h"

namespace hostkit {

DecodeNotes::Hold::Hold(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
}

DecodeNotes::Hold::~Hold() { flag_.clear(std::memory_order_release); }

void DecodeNotes::noteSkipped(const SkippedStretch& stretch) {
    if (stretch.size == 0) return;
    Hold hold(busy_);
    // Of two stretches at one offset the larger stays: size 80 replaces 50, and a later 50 changes
    // nothing.
    auto at = skipped_.find(stretch.offset);
    if (at == skipped_.end()) {
        skipped_.emplace(stretch.offset, stretch);
    } else if (stretch.size > at->second.size) {
        at->second = stretch;
    }
}

void DecodeNotes::noteFormatChange(const FormatChange& change) {
    Hold hold(busy_);
    // The first change is kept until clear().
    if (changed_) return;
    changed_ = true;
    change_ = change;
}

void DecodeNotes::clear() {
    Hold hold(busy_);
    skipped_.clear();
    changed_ = false;
    change_ = FormatChange{};
}

std::map<std::uint64_t, SkippedStretch> DecodeNotes::skipped() const {
    Hold hold(busy_);
    return skipped_;
}

bool DecodeNotes::formatChange(FormatChange& out) const {
    Hold hold(busy_);
    if (changed_) out = change_;
    return changed_;
}

}  // namespace hostkit
