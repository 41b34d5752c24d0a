// Plain file access for the host's file streams: a descriptor read and
// written at explicit offsets, and read-only mappings of parts of a file
// where the system offers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostkit {

class RawFile {
public:
    RawFile() = default;
    ~RawFile() { close(); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens for reading, or creates/truncates for reading and writing.
    bool open(const std::string& path, bool write);
    // Opens the file that other has open, through a descriptor of its own
    // that stays open whatever other does afterwards.
    bool duplicate(const RawFile& other);
    // False when closing reported an error.
    bool close();
    bool isOpen() const { return fd_ >= 0; }
    // The file's length, or false when the system cannot tell it.
    bool size(std::uint64_t& bytes) const;
    // Bytes read at offset (fewer at the end of the file or on an error).
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    // Bytes written at offset (fewer on an error).
    std::size_t writeAt(std::uint64_t offset, const void* data, std::size_t count) const;
    // The system's error number of the last call that failed (EIO for a
    // write that moved nothing without one); 0 before any failure.
    int error() const { return error_; }

    // The alignment a mapping's offset needs; 0 where files cannot be mapped.
    static std::size_t mapAlignment();
    // Maps count bytes at offset (a multiple of mapAlignment()) for reading;
    // nullptr when that fails.
    const std::uint8_t* map(std::uint64_t offset, std::size_t count) const;
    static void unmap(const std::uint8_t* at, std::size_t count);

private:
    int fd_ = -1;
    mutable int error_ = 0;
};

}  // namespace hostkit
