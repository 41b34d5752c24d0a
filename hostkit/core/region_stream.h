#pragma once

#include <cstdint>

#include "kel/host_services.h"
#include "kel/ref.h"
#include "sized_stream.h"

namespace hostkit {

// A stream over a region of another stream, positions relative to the
// region; it never reads outside the region or past the source's end. It
// holds one reference to the source for its whole life.
class RegionStream : public SizedReadStream {
public:
    RegionStream(HostStream* source, std::uint32_t offset, std::uint32_t size);

    // A region of source that stays readable while the region lives: over
    // a reader of its own where the source can make one (a file stream,
    // which its owner may close), over the source itself otherwise.
    static KelResult Open(HostStream* source, std::uint32_t offset, std::uint32_t size, KelRef<HostStream>& stream);

protected:
    KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) override;

private:
    KelRef<HostStream> source_;
    std::uint32_t offset_;
};

}  // namespace hostkit
