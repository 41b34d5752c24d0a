// A host stream over a file: mapped in windows or read in blocks, written
// in gathered blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"
#include "stream_base.h"

namespace hostkit {

// A stream over a file. Read streams open the file read-only; write streams
// create or truncate it at Open. Files that 32-bit positions cannot address
// are refused at Open. A read stream maps a window of the file and copies
// from it, moving the window as the position leaves it, so a file of any
// length costs at most a window of memory; where mapping fails it reads
// blocks instead, keeping the last one: reads that land in it (a reader
// jumping back and forth between frames) cost no file call. A write stream
// gathers small writes into a block and hands writes of a block or more
// straight to the file. Once bytes it was given could not be written (a full
// disk, a file size limit), every later Write, Flush and Close of the write
// stream fails with the same code (of IoFailure): what the file holds is not
// what was written.
class FileStream : public StreamBase {
public:
    enum class Mode { Read, Write };
    // errorNote, when given, receives the system's error number of the
    // stream's first failure to open, write or close its file (0 at a
    // successful Open), so that the one who named the file can say why.
    FileStream(std::string path, Mode mode, std::shared_ptr<int> errorNote = nullptr);
    ~FileStream() override;

    KelResult KEL_CALL Close() override;
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override;
    KelResult KEL_CALL GetPosition(std::uint32_t* position) override;
    KelResult KEL_CALL SetPosition(std::uint32_t position) override;
    KelResult KEL_CALL GetEnd(std::uint32_t* end) override;
    KelResult KEL_CALL Flush() override;
    // Read streams: a stream of its own over the same open file.
    KelResult openReader(KelRef<HostStream>& reader) override;

    const std::string& path() const { return path_; }
    // Read streams: whether reads come from a mapped window (for tests).
    bool mapped() const { return mapping_; }
    // Turns mapping off for this stream before it opens, so reads go
    // through blocks: for streams of one file read on threads side by side,
    // whose mapping and unmapping of windows would have them wait on each
    // other, and for tests of that path.
    void disableMapping() { mapAllowed_ = false; }

    // Bytes of the file a read stream reads at once when it cannot map.
    static constexpr std::uint32_t kReadBlockBytes = 64 * 1024;
    // Bytes of the file a read stream maps at once.
    static constexpr std::uint32_t kMapWindowBytes = 8 * 1024 * 1024;
    // Bytes before the read position that a newly mapped window still holds.
    static constexpr std::uint32_t kMapWindowBackBytes = 64 * 1024;
    // Writes smaller than this are gathered before they go to the file.
    static constexpr std::uint32_t kWriteBlockBytes = 64 * 1024;

protected:
    KelResult onOpen(std::uint32_t access) override;

private:
    // Copies up to count bytes at position_ from the block, reading the
    // block there first when it does not hold position_; the bytes copied.
    std::uint32_t readThroughBlock(std::uint8_t* buffer, std::uint32_t count);
    // Copies up to count bytes at position_ from the mapped window, moving
    // the window first when it does not hold position_; the bytes copied.
    // Turns mapping off when a window cannot be mapped.
    std::uint32_t readThroughWindow(std::uint8_t* buffer, std::uint32_t count);
    void unmapWindow();
    // Writes the gathered bytes to the file; false on an error.
    bool flushPending();
    // Marks the write stream failed, by the file's error, unless it is already.
    void failWrite();
    bool writeFailed() const { return writeFailure_ != kResOk; }
    void noteError(int error);

    std::string path_;
    Mode mode_;
    RawFile file_;
    std::uint32_t position_ = 0;
    std::uint32_t end_ = 0;
    // Read streams: the mapped window and its file offset.
    bool mapAllowed_ = true;
    bool mapping_ = false;
    const std::uint8_t* window_ = nullptr;
    std::uint32_t windowStart_ = 0;
    std::uint32_t windowBytes_ = 0;
    // Read streams without a mapping: the block, its file offset and valid bytes.
    std::vector<std::uint8_t> block_;
    std::uint32_t blockStart_ = 0;
    std::uint32_t blockBytes_ = 0;
    // Write streams: gathered bytes and the file offset they go to.
    std::vector<std::uint8_t> pending_;
    std::uint32_t pendingStart_ = 0;
    KelResult writeFailure_ = kResOk;
    std::shared_ptr<int> errorNote_;
};

}  // namespace hostkit
