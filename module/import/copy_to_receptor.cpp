#include "copy_to_receptor.h"

KelResult CopyStreamToReceptor(HostStream* source, IKelReceptorSoundBuffer* receptor, std::uint32_t count) {
    if (count == 0) return kResOk;
    if (source == nullptr || receptor == nullptr) return kResBadParameter;
    std::uint32_t remaining = count;
    while (remaining != 0) {
        void* buffer = nullptr;
        std::uint32_t size = 0;
        KelResult r = receptor->GetBuffer(remaining, &buffer, &size);
        if (r != kResOk) return r;
        if (buffer == nullptr || size == 0) return kResBadParameter;
        // Never ask for more than remains: a host stream fails a read it
        // cannot fill, so the last short piece must be asked for exactly.
        const std::uint32_t ask = size < remaining ? size : remaining;
        std::uint32_t got = 0;
        // kResEndOfData here means the stream holds less than it promised;
        // like any failed read it ends the copy and nothing is committed.
        r = source->Read(buffer, ask, &got);
        if (r != kResOk) return r;
        if (got > ask) return kResBadParameter;
        if (got == 0) return kResEndOfData;
        r = receptor->CommitBuffer(buffer, got);
        if (r != kResOk) return r;
        remaining -= got;
    }
    return kResOk;
}
