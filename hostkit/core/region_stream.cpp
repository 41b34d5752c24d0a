#include "region_stream.h"

#include "stream_base.h"

namespace hostkit {

RegionStream::RegionStream(HostStream* source, std::uint32_t offset, std::uint32_t size)
    : SizedReadStream("RegionStream", size), source_(KelRef<HostStream>::Share(source)), offset_(offset) {}

KelResult RegionStream::Open(HostStream* source, std::uint32_t offset, std::uint32_t size, KelRef<HostStream>& stream) {
    stream.reset();
    StreamBase* base = AsHostObject<StreamBase>(source);
    KelRef<HostStream> reader;
    const KelResult r = base != nullptr ? base->openReader(reader) : kResNotImplemented;
    if (r == kResNotImplemented) {
        stream.adopt(new RegionStream(source, offset, size));
        return kResOk;
    }
    if (r != kResOk) return r;
    stream.adopt(new RegionStream(reader.get(), offset, size));
    return kResOk;
}

KelResult RegionStream::readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) {
    const KelResult r = source_->SetPosition(offset_ + position());
    if (r != kResOk) return r;
    return source_->Read(out, count, &got);
}

}  // namespace hostkit
