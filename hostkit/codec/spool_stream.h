// Streams the codec adapters hand out: converted data spooled to a temporary
// file, and a pass-through over data that needs no conversion. Both deliver
// exactly what is asked while bytes remain and return kResEndOfData only
// with nothing, so a reader that drops the bytes of an kResEndOfData read
// loses none.
#pragma once

#include <cstdint>
#include <cstdio>

#include "forwarding_stream.h"
#include "sized_stream.h"

namespace hostkit {

class SpoolStream : public SizedReadStream {
public:
    // Takes the file; its size is what the stream delivers. A read cut at
    // the end succeeds: the end is an empty read.
    SpoolStream(std::FILE* file, std::uint32_t size);
    ~SpoolStream() override;

protected:
    KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) override;

private:
    std::FILE* file_;
};

// Reads and positions of the source; writes are refused.
class PassThroughStream : public ForwardingStream {
public:
    explicit PassThroughStream(HostStream* source) : ForwardingStream("PassThroughStream", source) {}

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t* actual) override;
};

}  // namespace hostkit
