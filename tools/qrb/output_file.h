// An output file written beside its target under a name that marks it as
// partial output (".NAME.partPID.EXT", or ".qrb.partPID-N.EXT" when the
// target's name is too long for that), and put in the target's place only
// when the command succeeds, once it is on the disk. A failing or interrupted
// command leaves the target as it was and nothing beside it; one killed
// outright leaves the old target or the whole new one, and at most a partial
// output that its name gives away. A target that is a link stands for the
// file it names; a stream (a FIFO, a device, standard output) is written
// straight, or from a spool file in the system's temporary folder where the
// writer must seek in what it writes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "output_target.h"

namespace qrbtool {

class OutputFile {
public:
    // Makes the partial output; throws a ToolError naming the target when
    // that cannot be done.
    explicit OutputFile(std::string target);
    ~OutputFile();  // removes the partial output unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where a writer that may seek writes while the command runs.
    const std::string& temporaryPath();
    // For a writer that writes in order: the partial output, or the stream
    // itself; the caller closes it before the commit. Throws a ToolError.
    std::FILE* openForWriting();
    // Puts the output in place (see CommitOutputs); throws a ToolError
    // naming the target when that fails.
    void commit();

    const std::string& target() const { return target_; }
    bool isStream() const { return where_.stream; }

private:
    friend class OutputCommit;
    // Writes the output to the disk, or a spool to its stream.
    void prepare();
    // Puts the partial output in place; 0 or the system's error number.
    int place();
    // Writes the folder's new entry to the disk; 0 or the error number.
    int syncFolder() const;
    void makeSpool();

    std::string target_;
    OutputTarget where_;
    std::string folder_;
    std::string temporary_;
    int guard_ = -1;
    bool straight_ = false;
    bool committed_ = false;
};

// Puts every output of a command in place as one: each is written to the
// disk first; then, with SIGINT, SIGTERM and SIGHUP held back, the renames
// and the folders' syncs; a signal that came meanwhile takes effect after,
// ending qrb with 0 as the outputs are all in place. Throws a ToolError
// that says which outputs are in place when one cannot be put there.
void CommitOutputs(const std::vector<OutputFile*>& outputs);

}  // namespace qrbtool
