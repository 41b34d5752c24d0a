#include "file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "faults.h"
#include "kel/ref.h"

namespace hostkit {

FileStream::FileStream(std::string path, Mode mode, std::shared_ptr<int> errorNote)
    : StreamBase("FileStream"), path_(std::move(path)), mode_(mode), errorNote_(std::move(errorNote)) {}

FileStream::~FileStream() {
    flushPending();
    unmapWindow();
}

KelResult FileStream::onOpen(std::uint32_t) {
    if (file_.isOpen()) return kResAlreadyOpen;
    // A directory or device opens like a file on some systems but cannot be
    // read as one.
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::u8path(path_), error);
    if (mode_ == Mode::Read) {
        if (!std::filesystem::exists(status)) return kResHostNotFound;
        if (!std::filesystem::is_regular_file(status)) return kResHostIo;
    } else if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return kResHostIo;
    }
    if (errorNote_) *errorNote_ = 0;
    if (!file_.open(path_, mode_ == Mode::Write)) {
        noteError(file_.error());
        return kResHostNotFound;
    }
    std::uint64_t size = 0;
    if (!file_.size(size)) {
        file_.close();
        return kResHostIo;
    }
    if (size > kMaxStreamBytes) {
        file_.close();
        return kResHostTooLarge;
    }
    end_ = static_cast<std::uint32_t>(size);
    position_ = 0;
    blockBytes_ = 0;
    pending_.clear();
    writeFailure_ = kResOk;
    mapping_ = mode_ == Mode::Read && mapAllowed_ && RawFile::mapAlignment() != 0;
    return kResOk;
}

KelResult FileStream::openReader(KelRef<HostStream>& reader) {
    reader.reset();
    if (FaultHit("FileStream::OpenReader")) return FaultCode();
    if (!file_.isOpen()) return kResHostNotOpen;
    if (mode_ != Mode::Read) return kResNotImplemented;
    auto copy = KelRef<FileStream>::Adopt(new FileStream(path_, Mode::Read));
    if (!copy->file_.duplicate(file_)) return kResHostIo;
    copy->end_ = end_;
    copy->mapAllowed_ = mapAllowed_;
    copy->mapping_ = mapAllowed_ && RawFile::mapAlignment() != 0;
    copy->markOpen();
    reader.adopt(copy.detach());
    return kResOk;
}

KelResult FileStream::Close() {
    const KelResult r = StreamBase::Close();
    if (r != kResOk) return r;
    blockBytes_ = 0;
    unmapWindow();
    flushPending();
    const bool closed = file_.close();
    if (!closed) noteError(file_.error());
    if (writeFailed()) return writeFailure_;
    return closed ? kResOk : IoFailure(file_.error());
}

void FileStream::unmapWindow() {
    RawFile::unmap(window_, windowBytes_);
    window_ = nullptr;
    windowBytes_ = 0;
}

std::uint32_t FileStream::readThroughWindow(std::uint8_t* buffer, std::uint32_t count) {
    if (window_ == nullptr || position_ < windowStart_ || position_ - windowStart_ >= windowBytes_) {
        unmapWindow();
        const std::uint32_t alignment = static_cast<std::uint32_t>(RawFile::mapAlignment());
        // The window begins a little before position_, so that a reader
        // stepping back over the bytes it just read stays in it.
        const std::uint32_t back = position_ < kMapWindowBackBytes ? position_ : kMapWindowBackBytes;
        const std::uint32_t start = (position_ - back) - (position_ - back) % alignment;
        const std::uint32_t left = end_ - start;
        const std::uint32_t bytes = left < kMapWindowBytes ? left : kMapWindowBytes;
        window_ = file_.map(start, bytes);
        if (window_ == nullptr) {
            mapping_ = false;
            return 0;
        }
        windowStart_ = start;
        windowBytes_ = bytes;
    }
    const std::uint32_t offset = position_ - windowStart_;
    const std::uint32_t inWindow = windowBytes_ - offset;
    const std::uint32_t n = count < inWindow ? count : inWindow;
    std::memcpy(buffer, window_ + offset, n);
    position_ += n;
#if defined(__GNUC__)
    // As for memory streams: the next read likely wants as much again.
    const std::uint32_t ahead = std::min(n, windowBytes_ - offset - n);
    for (std::uint32_t i = 0; i < ahead; i += kPrefetchStride) __builtin_prefetch(window_ + offset + n + i);
#endif
    return n;
}

std::uint32_t FileStream::readThroughBlock(std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t copied = 0;
    while (copied < count) {
        if (position_ < blockStart_ || position_ - blockStart_ >= blockBytes_) {
            // Read the block at position_; a read as large as a block goes
            // straight into the caller's buffer.
            blockBytes_ = 0;
            const std::uint32_t wanted = count - copied;
            if (wanted >= kReadBlockBytes) {
                const std::size_t got = file_.readAt(position_, buffer + copied, wanted);
                position_ += static_cast<std::uint32_t>(got);
                copied += static_cast<std::uint32_t>(got);
                break;
            }
            if (block_.empty()) block_.resize(kReadBlockBytes);
            const std::uint32_t left = end_ - position_;
            const std::size_t got = file_.readAt(position_, block_.data(), left < kReadBlockBytes ? left : kReadBlockBytes);
            blockStart_ = position_;
            blockBytes_ = static_cast<std::uint32_t>(got);
            if (got == 0) break;
        }
        const std::uint32_t offset = position_ - blockStart_;
        const std::uint32_t inBlock = blockBytes_ - offset;
        const std::uint32_t n = count - copied < inBlock ? count - copied : inBlock;
        std::memcpy(buffer + copied, block_.data() + offset, n);
        copied += n;
        position_ += n;
    }
    return copied;
}

bool FileStream::flushPending() {
    if (pending_.empty()) return true;
    const std::size_t put = file_.writeAt(pendingStart_, pending_.data(), pending_.size());
    const bool ok = put == pending_.size();
    pending_.clear();
    if (!ok) failWrite();
    return ok;
}

void FileStream::failWrite() {
    if (writeFailed()) return;
    noteError(file_.error());
    writeFailure_ = IoFailure(file_.error());
}

void FileStream::noteError(int error) {
    if (errorNote_ && *errorNote_ == 0) *errorNote_ = error;
}

KelResult FileStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    std::uint32_t deliver = count;
    bool shortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, shortened);
    if (fault != kResOk) return fault;
    if (!file_.isOpen()) return kResHostNotOpen;
    const std::uint32_t available = end_ > position_ ? end_ - position_ : 0;
    if (deliver > available) {
        deliver = available;
        shortened = true;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t got = 0;
    if (mode_ == Mode::Read) {
        while (mapping_ && got < deliver) {
            const std::uint32_t n = readThroughWindow(out + got, deliver - got);
            if (n == 0) break;
            got += n;
        }
        if (got < deliver) got += readThroughBlock(out + got, deliver - got);
    } else if (deliver > 0) {
        if (!flushPending()) return writeFailure_;
        got = static_cast<std::uint32_t>(file_.readAt(position_, out, deliver));
        position_ += got;
    }
    if (actual != nullptr) *actual = got;
    if (got < deliver) return kResHostIo;
    return shortened ? kResEndOfData : kResOk;
}

KelResult FileStream::Write(const void* data, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    if (FaultHit("HostStream::Write")) return FaultCode();
    if (!file_.isOpen() || mode_ != Mode::Write) return kResHostNotOpen;
    if (writeFailed()) return writeFailure_;
    if (static_cast<std::uint64_t>(position_) + count > kMaxStreamBytes) return kResHostTooLarge;
    if (count == 0) return kResOk;
    const bool follows = position_ == pendingStart_ + pending_.size();
    if (!pending_.empty() && (!follows || pending_.size() + count > kWriteBlockBytes))
        if (!flushPending()) return writeFailure_;
    std::uint32_t put = 0;
    if (count >= kWriteBlockBytes) {
        put = static_cast<std::uint32_t>(file_.writeAt(position_, data, count));
    } else {
        if (pending_.empty()) {
            pending_.reserve(kWriteBlockBytes);
            pendingStart_ = position_;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        pending_.insert(pending_.end(), bytes, bytes + count);
        put = count;
    }
    position_ += put;
    end_ = std::max(end_, position_);
    if (actual != nullptr) *actual = put;
    if (put != count) failWrite();
    return writeFailure_;
}

KelResult FileStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    if (!file_.isOpen()) return kResHostNotOpen;
    *position = position_;
    return kResOk;
}

KelResult FileStream::SetPosition(std::uint32_t position) {
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    if (!file_.isOpen()) return kResHostNotOpen;
    if (position > end_) return kResEndOfData;
    // Reads and writes carry their own offsets: nothing to move here.
    position_ = position;
    return kResOk;
}

KelResult FileStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    if (!file_.isOpen()) return kResHostNotOpen;
    *end = end_;
    return kResOk;
}

KelResult FileStream::Flush() {
    const KelResult r = StreamBase::Flush();
    if (r != kResOk) return r;
    if (file_.isOpen()) flushPending();
    return writeFailure_;
}

}  // namespace hostkit
