// The host's block allocator: counts live blocks and bytes and can list the
// blocks never freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_object.h"
#include "kel/host_services.h"

namespace hostkit {

class CountingAllocator : public HostObject<HostAllocator> {
public:
    CountingAllocator() : HostObject("HostAllocator") {}
    ~CountingAllocator() override;

    void* KEL_CALL Alloc(std::uint32_t size) override;
    void KEL_CALL Free(void* block) override;

    std::size_t liveBlocks() const { return blocks_.size(); }
    std::size_t liveBytes() const { return bytes_; }
    std::vector<std::string> describeLive() const;
    // The next `count` Alloc calls give null (used by new-handler tests).
    void refuseNext(unsigned count) { refuse_ = count; }

private:
    std::map<void*, std::uint32_t> blocks_;
    std::size_t bytes_ = 0;
    unsigned refuse_ = 0;
};

}  // namespace hostkit
