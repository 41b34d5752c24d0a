/*
 * Serves libmpg123's reads from a window of file bytes held in memory. Opening sizes the file and
 * the buffer, then registers two static callbacks that cast their handle back to this object.
 * Reads and seeks share position_, and only a read moves the window.
 */
#include "mpg123_file_reader.h"

#include <cstdio>
#include <cstring>

namespace hostkit {

int Mpg123FileReader::open(mpg123_handle* decoder, const std::string& path) {
    // One reader takes one file: a second open fails here, before the decoder is touched.
    if (file_.isOpen() || !file_.open(path, false) || !file_.size(size_)) return MPG123_ERR;
    buffer_.resize(kBufferBytes);
    // The reader belongs to the caller: no cleanup callback.
    const int r = mpg123_replace_reader_handle(decoder, readCallback, seekCallback, nullptr);
    if (r != MPG123_OK) return r;
    return mpg123_open_handle(decoder, this);
}

mpg123_ssize_t Mpg123FileReader::readCallback(void* self, void* buffer, std::size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<Mpg123FileReader*>(self)->read(static_cast<std::uint8_t*>(buffer), count));
}

off_t Mpg123FileReader::seekCallback(void* self, off_t offset, int whence) {
    return static_cast<Mpg123FileReader*>(self)->seek(offset, whence);
}

std::size_t Mpg123FileReader::read(std::uint8_t* buffer, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count && position_ < size_) {
        // The first test keeps the unsigned subtraction from wrapping after a backward seek; an
        // empty window, bufferBytes_ 0, always refills.
        if (position_ < bufferStart_ || position_ - bufferStart_ >= bufferBytes_) {
            const std::size_t got = file_.readAt(position_, buffer_.data(), buffer_.size());
            bufferStart_ = position_;
            bufferBytes_ = got;
            // Without this break an empty refill would loop forever.
            if (got == 0) break;
        }
        const std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
        // With 300 bytes asked and 100 left in the window, this copies 100 and the next pass
        // refills for 200.
        const std::size_t n = count - copied < bufferBytes_ - offset ? count - copied : bufferBytes_ - offset;
        std::memcpy(buffer + copied, buffer_.data() + offset, n);
        copied += n;
        position_ += n;
    }
    return copied;
}

off_t Mpg123FileReader::seek(off_t offset, int whence) {
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
    else if (whence == SEEK_END) base = static_cast<std::int64_t>(size_);
    else if (whence != SEEK_SET) return -1;
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    // A target past the end is accepted; the next read then returns 0.
    if (target < 0) return -1;
    // Only noted: a read fetches the bytes there when it needs them.
    position_ = static_cast<std::uint64_t>(target);
    return static_cast<off_t>(target);
}

}  // namespace hostkit
