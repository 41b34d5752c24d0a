// A read-only host stream of a known size: the base keeps the position and
// the end, passes the fault checkpoints and clamps reads to the end; a
// subclass only supplies the bytes at the current position.
#pragma once

#include <cstdint>

#include "stream_base.h"

namespace hostkit {

class SizedReadStream : public StreamBase {
public:
    // How a read that reaches the end reports it.
    enum class EndReport {
        ShortRead,  // a read cut at the end delivers what there is and returns kResEndOfData
        EmptyRead,  // a cut read succeeds; only a read with nothing left returns kResEndOfData
    };

    SizedReadStream(const char* kind, std::uint32_t size, EndReport report = EndReport::ShortRead)
        : StreamBase(kind), size_(size), report_(report) {}

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) final;
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t* actual) final;
    KelResult KEL_CALL GetPosition(std::uint32_t* position) final;
    KelResult KEL_CALL SetPosition(std::uint32_t position) final;
    KelResult KEL_CALL GetEnd(std::uint32_t* end) final;

protected:
    // Up to count bytes at position() into out, none past the end; got
    // says how many. Fewer than count with success means the data ended.
    virtual KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) = 0;
    // Moves to a position within the stream; the default only notes it.
    virtual KelResult seekTo(std::uint32_t position) {
        position_ = position;
        return kResOk;
    }

    std::uint32_t position() const { return position_; }
    void advance(std::uint32_t bytes) { position_ += bytes; }
    void rewind() { position_ = 0; }

private:
    std::uint32_t size_;
    std::uint32_t position_ = 0;
    EndReport report_;
};

}  // namespace hostkit
