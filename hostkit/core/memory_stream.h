// A host stream over bytes held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stream_base.h"

namespace hostkit {

// A stream over bytes held in memory (shared, so a test can look at them).
class MemoryStream : public StreamBase {
public:
    explicit MemoryStream(std::shared_ptr<std::vector<std::uint8_t>> bytes);
    explicit MemoryStream(std::vector<std::uint8_t> bytes = {});

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL GetPosition(std::uint32_t* position) override;
    KelResult KEL_CALL SetPosition(std::uint32_t position) override;
    KelResult KEL_CALL GetEnd(std::uint32_t* end) override;

    const std::vector<std::uint8_t>& bytes() const { return *bytes_; }
    std::shared_ptr<std::vector<std::uint8_t>> shared() const { return bytes_; }
    std::uint32_t position() const { return position_; }
    int reads() const { return reads_; }
    int seeks() const { return seeks_; }

private:
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
    std::uint32_t position_ = 0;
    int reads_ = 0;
    int seeks_ = 0;
};

}  // namespace hostkit
