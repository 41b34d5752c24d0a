// A progress bar on stderr when stderr is a terminal; silent otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace qrbtool {

class Progress {
public:
    Progress(std::string label, std::uint64_t total);
    ~Progress();
    void setTotal(std::uint64_t total) { total_ = total; }
    void update(std::uint64_t done);
    void finish();

private:
    std::string label_;
    std::uint64_t total_;
    bool enabled_;
    int lastPercent_ = -1;
    bool finished_ = false;
};

}  // namespace qrbtool
