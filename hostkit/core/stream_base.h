// What every host stream shares: Open and Close with their counts for
// tests, injected read faults, and a reader of its own where the kind of
// stream can make one. A Read that cannot deliver all the bytes asked for
// delivers what there is, reports that count and returns kResEndOfData.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_object.h"
#include "host_results.h"
#include "kel/host_services.h"
#include "kel/ref.h"

namespace hostkit {

// Access modes of Open as the module uses them.
inline constexpr std::uint32_t kOpenRead = 0;
inline constexpr std::uint32_t kOpenWrite = 2;

// The most bytes a stream holds: what its 32-bit positions address.
inline constexpr std::uint64_t kMaxStreamBytes = 0xFFFFFFFFu;
// A typical cache line: the step between the addresses a read prefetches.
[[maybe_unused]] inline constexpr std::size_t kPrefetchStride = 64;

// State shared by every stream: open flag and open/close counts for tests.
class StreamBase : public HostObject<HostStream> {
public:
    explicit StreamBase(const char* kind) : HostObject(kind) {}

    KelResult KEL_CALL Open(std::uint32_t access, std::uint32_t variant) override;
    KelResult KEL_CALL Close() override;
    KelResult KEL_CALL Skipped1() override { return kResNotImplemented; }
    KelResult KEL_CALL Flush() override;

    // A new stream over the same bytes that reads on its own: open, and
    // unaffected by what happens to this stream afterwards (closed or
    // released), held in `reader`; kResNotImplemented where this kind of
    // stream cannot make one.
    virtual KelResult openReader(KelRef<HostStream>& reader) {
        reader.reset();
        return kResNotImplemented;
    }

    bool isOpen() const { return open_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    int flushes() const { return flushes_; }
    std::uint32_t lastAccess() const { return access_; }
    std::uint32_t lastVariant() const { return variant_; }
    // Marks the stream as already open, as a host does for a stream it opened itself.
    void markOpen() { open_ = true; }

protected:
    virtual KelResult onOpen(std::uint32_t) { return kResOk; }

    // Applies an injected read fault to the count a read will deliver;
    // returns a failure code, or kResOk with `deliver` possibly lowered.
    static KelResult readFault(const char* op, std::uint32_t& deliver, bool& shortened);

private:
    bool open_ = false;
    int opens_ = 0;
    int closes_ = 0;
    int flushes_ = 0;
    std::uint32_t access_ = 0;
    std::uint32_t variant_ = 0;
};

}  // namespace hostkit
