// What the host's decoders passed over in the data they decoded: stretches
// of bytes that are no MPEG frame, skipped as libmpg123 skips them, and a
// change of format part-way that stopped decoding. The host's users read
// them after playback to tell the user what was not played. Decoders on
// threads side by side may note at once; a stretch noted twice (a part
// decoded again, a second pass over the same data) is kept once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

namespace hostkit {

struct SkippedStretch {
    enum class Kind {
        Inside,    // between frames (or before the first), passed over; playback went on
        AtEnd,     // after the last frame, to the data's end
        Unplayed,  // from where decoding stopped (no frame within the decoder's resync
                   // limit, as mpg123 stops) to the data's end
    };
    // In bytes of the data stream the decoder read.
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    Kind kind = Kind::Inside;
};

struct FormatChange {
    std::uint64_t offset = 0;  // the first frame of the new format
    long fromRate = 0;
    int fromChannels = 0;
    long toRate = 0;
    int toChannels = 0;
};

class DecodeNotes {
public:
    void noteSkipped(const SkippedStretch& stretch);
    void noteFormatChange(const FormatChange& change);
    void clear();

    // The stretches, in the order of the data.
    std::map<std::uint64_t, SkippedStretch> skipped() const;
    // The first format change noted, if any.
    bool formatChange(FormatChange& out) const;

private:
    // A lock the C++ run-times of every build have (MinGW's win32 thread
    // model has no std::mutex); notes are rare and short.
    class Hold {
    public:
        explicit Hold(std::atomic_flag& flag);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::atomic_flag& flag_;
    };

    mutable std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::map<std::uint64_t, SkippedStretch> skipped_;
    bool changed_ = false;
    FormatChange change_{};
};

}  // namespace hostkit
