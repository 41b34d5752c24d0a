// The host's block allocator: counts live blocks and bytes and can list the
// blocks never freed. Safe to call from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_lock.h"
#include "host_object.h"
#include "kel/host_services.h"

namespace hostkit {

class CountingAllocator : public HostObject<HostAllocator> {
public:
    CountingAllocator() : HostObject("HostAllocator") {}
    ~CountingAllocator() override;

    void* KEL_CALL Alloc(std::uint32_t size) override;
    void KEL_CALL Free(void* block) override;

    std::size_t liveBlocks() const;
    std::size_t liveBytes() const;
    std::vector<std::string> describeLive() const;
    // The next `count` Alloc calls give null (used by new-handler tests).
    void refuseNext(unsigned count);

private:
    mutable HostLock lock_;
    std::map<void*, std::uint32_t> blocks_;
    std::size_t bytes_ = 0;
    unsigned refuse_ = 0;
};

}  // namespace hostkit
