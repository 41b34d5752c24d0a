#include "interface_object.h"

#include <new>

std::uint32_t& LiveObjectCount() {
    static std::uint32_t count = 0;
    return count;
}

void* AllocateObjectStorage(HostAllocator* allocator, std::uint32_t size) {
    for (;;) {
        void* block = allocator->Alloc(size);
        if (block != nullptr) return block;
        // Read the handler and leave it installed.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) return nullptr;
        // A handler may throw to report that nothing can be freed; no
        // exception may cross into the host, so that ends the allocation.
        try {
            handler();
        } catch (...) {
            return nullptr;
        }
    }
}
