// A file for libmpg123 read through a large buffer of our own. libmpg123
// reads each frame's header and body apart and skips by seeking; through its
// plain file reader every one of those is a system call, which makes a scan
// of a long file cost many times what reading it does.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/core/file_io.h"

namespace hostkit {

class Mpg123FileReader {
public:
    Mpg123FileReader() = default;
    Mpg123FileReader(const Mpg123FileReader&) = delete;
    Mpg123FileReader& operator=(const Mpg123FileReader&) = delete;

    // Opens the file and hands it to the decoder; MPG123_OK on success. The
    // reader must outlive the decoder's use of it (close the decoder first).
    int open(mpg123_handle* decoder, const std::string& path);

    static constexpr std::size_t kBufferBytes = 256 * 1024;

private:
    static mpg123_ssize_t readCallback(void* self, void* buffer, std::size_t count);
    static off_t seekCallback(void* self, off_t offset, int whence);
    std::size_t read(std::uint8_t* buffer, std::size_t count);
    off_t seek(off_t offset, int whence);

    RawFile file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;  // where the decoder reads next
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferStart_ = 0;
    std::size_t bufferBytes_ = 0;
};

}  // namespace hostkit
