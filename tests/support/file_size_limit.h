// A limit on the size of the files this process writes, for tests of what a
// write stream does when the system refuses bytes. While the limit holds,
// writing past it fails with EFBIG instead of raising SIGXFSZ.
#pragma once

#include <cstdint>

namespace qrbtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();  // restores the earlier limit and signal handling
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False where the system sets no such limit (then nothing changed).
    bool holds() const { return holds_; }

private:
    bool holds_ = false;
    std::uint64_t before_ = 0;
    std::uint64_t beforeMax_ = 0;
    bool signalIgnored_ = false;
};

}  // namespace qrbtest
