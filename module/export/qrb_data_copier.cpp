// The sound data: read from the conversion stream into a transfer buffer of
// handle memory, written to the file unchanged, or with the two bytes of
// every 16-bit plain sample exchanged so that the file holds them big-endian.
#include <cstring>

#include "kel/ids.h"
#include "kel/ref.h"
#include "qrb_writer.h"
#include "sample_swapper.h"

namespace qrb_export {

namespace {

constexpr std::uint32_t kMaxTransferBytes = 1048576;
constexpr std::int32_t kSwappedBitsPerSample = 16;

// A locked block of handle memory, given back on every path.
class TransferBuffer {
public:
    ~TransferBuffer() {
        if (address_ != nullptr) memory_->Unlock(handle_);
        if (handle_ != nullptr) memory_->FreeHandle(handle_);
    }

    // The largest size up to `wanted` (and 1 MiB) that the host grants,
    // halving after each refusal.
    KelResult allocate(HostCallback* callback, std::uint32_t wanted) {
        KelResult r = memory_.queryFrom(callback);
        if (r != kResOk) return r;
        std::uint32_t size = wanted > kMaxTransferBytes ? kMaxTransferBytes : wanted;
        while (size > 0) {
            handle_ = memory_->NewHandle(size);
            if (handle_ != nullptr) break;
            size /= 2;
        }
        if (handle_ == nullptr) return kResOutOfMemory;
        address_ = static_cast<std::uint8_t*>(memory_->Lock(handle_));
        if (address_ == nullptr) return kResOutOfMemory;
        size_ = size;
        return kResOk;
    }

    std::uint8_t* data() const { return address_; }
    std::uint32_t size() const { return size_; }

private:
    KelRef<HostMemory> memory_;
    KelHandle handle_ = nullptr;
    std::uint8_t* address_ = nullptr;
    std::uint32_t size_ = 0;
};

class DataCopy {
public:
    DataCopy(HostStream* conversion, const SoundFormatRecord& converted, HostStream* file)
        : conversion_(conversion),
          file_(file),
          swapper_(file),
          compressed_(!GuidIsNull(converted.compressionType)),
          swapped_(!compressed_ && converted.bitsPerSample == kSwappedBitsPerSample),
          remaining_(converted.dataSize) {}

    KelResult run(HostCallback* callback) {
        // An empty sound is complete with its header and anchors.
        if (remaining_ == 0) return kResOk;
        KelResult r = buffer_.allocate(callback, remaining_);
        if (r != kResOk) return r;
        std::uint32_t chunk = buffer_.size();
        while (remaining_ > 0) {
            if (chunk > remaining_) chunk = remaining_;
            std::uint32_t got = 0;
            r = conversion_->Read(buffer_.data(), chunk, &got);
            // A read that brings nothing while bytes remain ends the data
            // as surely as kResEndOfData; the copy must not stand still.
            if (r == kResEndOfData || (r == kResOk && got == 0)) return endEarly(chunk);
            if (r != kResOk) return r;
            if (got > chunk) return kResBadParameter;
            remaining_ -= got;
            r = writeData(buffer_.data(), got);
            if (r != kResOk) return r;
        }
        return kResOk;
    }

private:
    KelResult writeData(const std::uint8_t* data, std::uint32_t count) {
        if (swapped_) return swapper_.write(data, count);
        return file_->Write(data, count, nullptr);
    }

    // Compressed data cannot be patched up; plain samples are filled with
    // silence to the full length.
    KelResult endEarly(std::uint32_t chunk) {
        if (compressed_) return kResEndOfData;
        std::memset(buffer_.data(), 0, chunk);
        while (remaining_ > 0) {
            const std::uint32_t piece = chunk < remaining_ ? chunk : remaining_;
            remaining_ -= piece;
            const KelResult r = writeData(buffer_.data(), piece);
            if (r != kResOk) return r;
        }
        return kResOk;
    }

    HostStream* conversion_;
    HostStream* file_;
    TransferBuffer buffer_;
    SampleSwapper swapper_;
    const bool compressed_;
    const bool swapped_;
    std::uint32_t remaining_;
};

}  // namespace

KelResult CopyQrbData(HostCallback* callback, HostStream* conversion, const SoundFormatRecord& converted,
                      HostStream* file) {
    DataCopy copy(conversion, converted, file);
    return copy.run(callback);
}

}  // namespace qrb_export
