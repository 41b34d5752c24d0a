// A host stream that passes everything on to another and shows on a
// progress bar how far reading has come.
#pragma once

#include "hostkit/core/forwarding_stream.h"
#include "progress.h"

namespace qrbtool {

class ProgressStream : public hostkit::ForwardingStream {
public:
    ProgressStream(HostStream* inner, Progress& progress)
        : ForwardingStream("ProgressStream", inner), progress_(progress) {}

    KelResult KEL_CALL Open(std::uint32_t access, std::uint32_t variant) override {
        return inner()->Open(access, variant);
    }
    KelResult KEL_CALL Close() override { return inner()->Close(); }
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;

private:
    Progress& progress_;
};

}  // namespace qrbtool
