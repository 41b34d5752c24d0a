/*
 * Implements a stream over bytes in memory and one over a file, together with the open, close and
 * flush bookkeeping they share. A read in either asks for an injected fault, lowers the count to
 * what is left before the end, moves the bytes and then advances the position. The memory stream
 * works whether or not it was opened, while the file stream needs Open first. In read mode the
 * file stream serves small reads from a block buffer and tracks where the file itself stands, so
 * reading straight on needs no seek.
 */
#include "streams.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <limits>

#include "faults.h"

namespace hostkit {

namespace {

constexpr std::uint64_t kMaxStreamBytes = std::numeric_limits<std::uint32_t>::max();
// A typical cache line: the step between prefetched addresses.
[[maybe_unused]] constexpr std::size_t kPrefetchStride = 64;

// Positions reach almost 4 GB, but fseek takes a long, which has 32 bits on Windows and would end
// at 2 GB.
int SeekFile(std::FILE* file, std::uint64_t offset, int whence) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(offset), whence);
#else
    return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

// A failed tell gives -1, which becomes the largest unsigned value; the size check in onOpen then
// refuses the file.
std::uint64_t TellFile(std::FILE* file) {
#if defined(_WIN32)
    return static_cast<std::uint64_t>(_ftelli64(file));
#else
    return static_cast<std::uint64_t>(ftello(file));
#endif
}

}  // namespace

KelResult StreamBase::Open(std::uint32_t access, std::uint32_t variant) {
    if (FaultHit("HostStream::Open")) return FaultCode();
    if (open_) return kResAlreadyOpen;
    const KelResult r = onOpen(access);
    if (r != kResOk) return r;
    open_ = true;
    ++opens_;
    access_ = access;
    variant_ = variant;
    return kResOk;
}

// On failure the flag and count stay as they were. FileStream::Close depends on this: it touches
// its file only after this call succeeds.
KelResult StreamBase::Close() {
    if (FaultHit("HostStream::Close")) return FaultCode();
    if (!open_) return kResHostNotOpen;
    open_ = false;
    ++closes_;
    return kResOk;
}

KelResult StreamBase::Flush() {
    if (FaultHit("HostStream::Flush")) return FaultCode();
    ++flushes_;
    return kResOk;
}

KelResult StreamBase::readFault(const char* op, std::uint32_t& deliver, bool& shortened) {
    Faults& faults = Faults::instance();
    switch (faults.check(op)) {
        case FaultKind::Fail:
            return faults.code();
        case FaultKind::Short:
            // Rounds down: a read of 9 delivers 4, and one of 1 delivers nothing. The flag makes
            // the read end with kResEndOfData.
            deliver = deliver / 2;
            shortened = true;
            return kResOk;
        // The flag stays unset, so the read reports success with 0 bytes.
        case FaultKind::Empty:
            deliver = 0;
            return kResOk;
        case FaultKind::None:
            break;
    }
    return kResOk;
}

// Shares the vector with whoever else holds it: a write here changes their bytes, and their
// changes show in later reads.
MemoryStream::MemoryStream(std::shared_ptr<std::vector<std::uint8_t>> bytes)
    : StreamBase("MemoryStream"), bytes_(std::move(bytes)) {}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : StreamBase("MemoryStream"), bytes_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}

KelResult MemoryStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    ++reads_;
    std::uint32_t deliver = count;
    bool shortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, shortened);
    if (fault != kResOk) return fault;
    // The vector is shared and may have become shorter than position_; the comparison keeps the
    // unsigned subtraction from wrapping. With 10 bytes, position 7 and a count of 8, available is
    // 3: the read delivers 3 and returns kResEndOfData.
    const std::uint64_t available = bytes_->size() > position_ ? bytes_->size() - position_ : 0;
    if (deliver > available) {
        deliver = static_cast<std::uint32_t>(available);
        shortened = true;
    }
    if (deliver > 0) std::memcpy(buffer, bytes_->data() + position_, deliver);
    position_ += deliver;
#if defined(__GNUC__)
    // A reader that read this much will likely read as much again from here:
    // ask for those bytes now, so they arrive while it works on these.
    const std::size_t ahead = std::min<std::size_t>(deliver, bytes_->size() - position_);
    // After a read of 150 with at least as much left, this touches offsets 0, 64 and 128. After an
    // empty read ahead is 0 and the loop does not run.
    for (std::size_t i = 0; i < ahead; i += kPrefetchStride) __builtin_prefetch(bytes_->data() + position_ + i);
#endif
    if (actual != nullptr) *actual = deliver;
    return shortened ? kResEndOfData : kResOk;
}

KelResult MemoryStream::Write(const void* data, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    if (FaultHit("HostStream::Write")) return FaultCode();
    // Added in 64 bits: position 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass the
    // check below. A write that is too large is refused before any byte changes.
    const std::uint64_t end = static_cast<std::uint64_t>(position_) + count;
    if (end > kMaxStreamBytes) return kResHostTooLarge;
    // Only ever grows: a write in the middle replaces bytes and keeps those after it.
    if (end > bytes_->size()) bytes_->resize(static_cast<std::size_t>(end));
    if (count > 0) std::memcpy(bytes_->data() + position_, data, count);
    position_ = static_cast<std::uint32_t>(end);
    if (actual != nullptr) *actual = count;
    return kResOk;
}

KelResult MemoryStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    *position = position_;
    return kResOk;
}

KelResult MemoryStream::SetPosition(std::uint32_t position) {
    ++seeks_;
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    // The end itself is a valid position, where the next read finds nothing and a write appends.
    if (position > bytes_->size()) return kResEndOfData;
    position_ = position;
    return kResOk;
}

KelResult MemoryStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    if (bytes_->size() > kMaxStreamBytes) return kResHostTooLarge;
    *end = static_cast<std::uint32_t>(bytes_->size());
    return kResOk;
}

FileStream::FileStream(std::string path, Mode mode) : StreamBase("FileStream"), path_(std::move(path)), mode_(mode) {}

// Covers a stream released without Close; the result of closing is lost here.
FileStream::~FileStream() {
    if (file_ != nullptr) std::fclose(file_);
}

// Checks the path, opens the file and measures it. The mode given to the constructor decides
// between reading and writing, not the access argument. Each failure after fopen closes the file
// again and clears file_, so that a later Open can start afresh.
KelResult FileStream::onOpen(std::uint32_t) {
    if (file_ != nullptr) return kResAlreadyOpen;
    // A directory or device opens like a file on some systems but cannot be
    // read as one.
    std::error_code error;
    const auto status = std::filesystem::status(path_, error);
    if (mode_ == Mode::Read) {
        if (!std::filesystem::exists(status)) return kResHostNotFound;
        if (!std::filesystem::is_regular_file(status)) return kResHostIo;
    } else if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return kResHostIo;
    }
    // Write mode empties an existing file, so its end starts at 0.
    file_ = std::fopen(path_.c_str(), mode_ == Mode::Read ? "rb" : "wb+");
    if (file_ == nullptr) return kResHostNotFound;
    if (SeekFile(file_, 0, SEEK_END) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        return kResHostIo;
    }
    const std::uint64_t size = TellFile(file_);
    if (size > kMaxStreamBytes) {
        std::fclose(file_);
        file_ = nullptr;
        return kResHostTooLarge;
    }
    SeekFile(file_, 0, SEEK_SET);
    end_ = static_cast<std::uint32_t>(size);
    position_ = 0;
    filePosition_ = 0;
    blockBytes_ = 0;
    return kResOk;
}

KelResult FileStream::Close() {
    const KelResult r = StreamBase::Close();
    if (r != kResOk) return r;
    blockBytes_ = 0;
    // fclose writes out buffered data and can fail doing so. The handle is gone even then, so
    // file_ is cleared on both paths.
    if (file_ != nullptr && std::fclose(file_) != 0) {
        file_ = nullptr;
        return kResHostIo;
    }
    file_ = nullptr;
    return kResOk;
}

// Copies from the block while it covers position_ and refills it when it does not. Returns fewer
// bytes than asked when a seek or read fails, which Read reports as kResHostIo. The caller must
// have clamped count to end_.
std::uint32_t FileStream::readThroughBlock(std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t copied = 0;
    while (copied < count) {
        if (position_ < blockStart_ || position_ - blockStart_ >= blockBytes_) {
            // Read the block at position_; a read as large as a block goes
            // straight into the caller's buffer.
            blockBytes_ = 0;
            // Seeks are put off until here: filePosition_ is where the file stands, position_
            // where the reader is, and they differ after a SetPosition or while a block is partly
            // used.
            if (filePosition_ != position_) {
                if (SeekFile(file_, position_, SEEK_SET) != 0) break;
                filePosition_ = position_;
            }
            const std::uint32_t wanted = count - copied;
            if (wanted >= kReadBlockBytes) {
                const std::size_t got = std::fread(buffer + copied, 1, wanted, file_);
                filePosition_ += static_cast<std::uint32_t>(got);
                position_ += static_cast<std::uint32_t>(got);
                copied += static_cast<std::uint32_t>(got);
                break;
            }
            if (block_.empty()) block_.resize(kReadBlockBytes);
            // Above zero, since count was clamped to the end and bytes are still owed.
            const std::uint32_t left = end_ - position_;
            const std::size_t got = std::fread(block_.data(), 1, left < kReadBlockBytes ? left : kReadBlockBytes, file_);
            filePosition_ += static_cast<std::uint32_t>(got);
            blockStart_ = position_;
            blockBytes_ = static_cast<std::uint32_t>(got);
            // Without this, a file that gives no more bytes would keep the loop going forever.
            if (got == 0) break;
        }
        // With a block of 50 bytes from 100 and position_ at 120, offset is 20 and inBlock 30: a
        // request for 40 takes 30 here, and the next round refills from 150.
        const std::uint32_t offset = position_ - blockStart_;
        const std::uint32_t inBlock = blockBytes_ - offset;
        const std::uint32_t n = count - copied < inBlock ? count - copied : inBlock;
        std::memcpy(buffer + copied, block_.data() + offset, n);
        copied += n;
        position_ += n;
    }
    return copied;
}

KelResult FileStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    std::uint32_t deliver = count;
    bool shortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, shortened);
    if (fault != kResOk) return fault;
    if (file_ == nullptr) return kResHostNotOpen;
    const std::uint32_t available = end_ > position_ ? end_ - position_ : 0;
    if (deliver > available) {
        deliver = available;
        shortened = true;
    }
    std::size_t got = 0;
    if (mode_ == Mode::Read) {
        got = deliver > 0 ? readThroughBlock(static_cast<std::uint8_t*>(buffer), deliver) : 0;
    } else {
        got = deliver > 0 ? std::fread(buffer, 1, deliver, file_) : 0;
        position_ += static_cast<std::uint32_t>(got);
    }
    if (actual != nullptr) *actual = static_cast<std::uint32_t>(got);
    // The count was already held to the known end, so getting less means the file failed or
    // shrank. The bytes that did arrive are still reported in actual.
    if (got < deliver) return kResHostIo;
    return shortened ? kResEndOfData : kResOk;
}

KelResult FileStream::Write(const void* data, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    if (FaultHit("HostStream::Write")) return FaultCode();
    if (file_ == nullptr || mode_ != Mode::Write) return kResHostNotOpen;
    if (static_cast<std::uint64_t>(position_) + count > kMaxStreamBytes) return kResHostTooLarge;
    const std::size_t put = count > 0 ? std::fwrite(data, 1, count, file_) : 0;
    // Counts what was really written, so after a partial write position and end still match the
    // file.
    position_ += static_cast<std::uint32_t>(put);
    end_ = std::max(end_, position_);
    if (actual != nullptr) *actual = static_cast<std::uint32_t>(put);
    return put == count ? kResOk : kResHostIo;
}

KelResult FileStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    if (file_ == nullptr) return kResHostNotOpen;
    *position = position_;
    return kResOk;
}

KelResult FileStream::SetPosition(std::uint32_t position) {
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    if (file_ == nullptr) return kResHostNotOpen;
    if (position > end_) return kResEndOfData;
    // A read stream moves the file when it next reads from it.
    if (mode_ == Mode::Write && SeekFile(file_, position, SEEK_SET) != 0) return kResHostIo;
    position_ = position;
    return kResOk;
}

KelResult FileStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    if (file_ == nullptr) return kResHostNotOpen;
    *end = end_;
    return kResOk;
}

KelResult FileStream::Flush() {
    const KelResult r = StreamBase::Flush();
    if (r != kResOk) return r;
    // The null check matters: fflush on null would flush every open output stream of the program.
    if (file_ != nullptr && std::fflush(file_) != 0) return kResHostIo;
    return kResOk;
}

}  // namespace hostkit
