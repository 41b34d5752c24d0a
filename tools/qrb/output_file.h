// An output file written beside its target under a name that marks it as
// partial output (".NAME.partPID.EXT"), and put in the target's place only
// when the command succeeds, once it is on the disk. A failing or interrupted
// command leaves the target as it was and nothing beside it; one killed
// outright leaves the old target or the whole new one, and at most a partial
// output that its name gives away.
#pragma once

#include <string>

namespace qrbtool {

class OutputFile {
public:
    // Makes the partial output; throws a ToolError naming the target when
    // that cannot be done.
    explicit OutputFile(std::string target);
    ~OutputFile();  // removes the partial output unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write while the command runs.
    const std::string& temporaryPath() const { return temporary_; }
    // Writes the partial output to the disk and puts it in the target's
    // place, keeping an existing target's permissions, and the folder's new
    // entry to the disk after; throws a ToolError naming the target when that
    // fails (before the new file is in place, the target is unchanged).
    void commit();

private:
    std::string target_;
    std::string folder_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace qrbtool
