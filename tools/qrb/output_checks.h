// One file, one writer: the names a command writes are checked against each
// other and against what it reads before anything is written.
#pragma once

#include <string>
#include <vector>

namespace qrbtool {

// True when a and b name one file: by device and file number where both
// exist, else by the name that links lead to.
bool SameFile(const std::string& a, const std::string& b);

// True when name reaches standard output ("-", /dev/stdout, the file the
// shell opened for it): then nothing else may go there.
bool IsStandardOutput(const std::string& name);

// Throws a UsageError for an empty output name, two outputs that are one
// file, and an output that is one of the inputs. "-" as an output is
// standard output, which two outputs cannot share either.
void CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

}  // namespace qrbtool
