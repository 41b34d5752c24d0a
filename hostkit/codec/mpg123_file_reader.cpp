#include "mpg123_file_reader.h"

#include <cstring>

namespace hostkit {

namespace {

int SeekFile(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

std::uint64_t FileSize(std::FILE* file) {
#if defined(_WIN32)
    if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
    const long long end = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t end = ftello(file);
#endif
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

}  // namespace

Mpg123FileReader::~Mpg123FileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

int Mpg123FileReader::open(mpg123_handle* decoder, const std::string& path) {
    if (file_ != nullptr) return MPG123_ERR;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return MPG123_ERR;
    size_ = FileSize(file_);
    if (SeekFile(file_, 0) != 0) return MPG123_ERR;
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
        if (position_ < bufferStart_ || position_ - bufferStart_ >= bufferBytes_) {
            bufferBytes_ = 0;
            if (filePosition_ != position_) {
                if (SeekFile(file_, position_) != 0) break;
                filePosition_ = position_;
            }
            const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            filePosition_ += got;
            bufferStart_ = position_;
            bufferBytes_ = got;
            if (got == 0) break;
        }
        const std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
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
    if (target < 0) return -1;
    // Only noted: the file moves when a read needs bytes from elsewhere.
    position_ = static_cast<std::uint64_t>(target);
    return static_cast<off_t>(target);
}

}  // namespace hostkit
