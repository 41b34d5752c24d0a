// A host stream that passes its reads, writes and positions on to an inner
// stream it holds a reference to; a subclass changes only what it needs.
// Open, Close and Flush are the stream's own unless a subclass forwards them.
#pragma once

#include <cstdint>

#include "kel/ref.h"
#include "stream_base.h"

namespace hostkit {

class ForwardingStream : public StreamBase {
public:
    ForwardingStream(const char* kind, HostStream* inner)
        : StreamBase(kind), inner_(KelRef<HostStream>::Share(inner)) {}

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        return inner_->Read(buffer, count, actual);
    }
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override {
        return inner_->Write(data, count, actual);
    }
    KelResult KEL_CALL GetPosition(std::uint32_t* position) override { return inner_->GetPosition(position); }
    KelResult KEL_CALL SetPosition(std::uint32_t position) override { return inner_->SetPosition(position); }
    KelResult KEL_CALL GetEnd(std::uint32_t* end) override { return inner_->GetEnd(end); }

protected:
    HostStream* inner() const { return inner_.get(); }

private:
    KelRef<HostStream> inner_;
};

}  // namespace hostkit
