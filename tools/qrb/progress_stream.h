// A host stream that passes everything on to another and shows on a
// progress bar how far reading has come.
#pragma once

#include "progress.h"
#include "streams.h"

namespace qrbtool {

class ProgressStream : public hostkit::StreamBase {
public:
    ProgressStream(HostStream* inner, Progress& progress);
    ~ProgressStream() override;

    KelResult KEL_CALL Open(std::uint32_t access, std::uint32_t variant) override;
    KelResult KEL_CALL Close() override;
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL GetPosition(std::uint32_t* position) override;
    KelResult KEL_CALL SetPosition(std::uint32_t position) override;
    KelResult KEL_CALL GetEnd(std::uint32_t* end) override;

private:
    HostStream* inner_;
    Progress& progress_;
};

}  // namespace qrbtool
