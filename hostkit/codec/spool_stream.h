// The stream the codec adapters hand out for converted data: spooled to a
// temporary file, it delivers exactly what is asked while bytes remain and
// returns kResEndOfData only with nothing, so a reader that drops the bytes
// of an kResEndOfData read loses none.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hostkit/core/sized_stream.h"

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

}  // namespace hostkit
