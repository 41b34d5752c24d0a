/*
 * Decides whether two names lead to one file, and refuses a command's outputs when they collide
 * with each other or with its inputs. Existing files are compared by identity and files yet to be
 * made by their resolved spelling.
 */
#include "output_checks.h"

#include <filesystem>
#include <system_error>

#include "file_identity.h"
#include "output_target.h"
#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

namespace {

// Resolves the part of the path that exists and tidies the rest, so names of a file not yet made
// can be compared: beside a real folder d, "d/../new.qrb" and "new.qrb" come out equal. On an
// error only the spelling is tidied.
std::string Spelled(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::weakly_canonical(fs::absolute(fs::u8path(path), error), error);
    return error ? fs::u8path(path).lexically_normal().u8string() : full.u8string();
}

}  // namespace

bool IsStandardOutput(const std::string& name) {
    try {
        return ResolveOutputTarget(name).standardOutput;
    } catch (const ToolError&) {
        // A name that cannot be resolved is not reported here, only answered with false.
        return false;
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a == kStandardStream || b == kStandardStream) return false;
    FileIdentity ia, ib;
    const bool hasA = IdentityOf(a, ia), hasB = IdentityOf(b, ib);
    if (hasA && hasB) return ia == ib;
    // A file that exists and one that does not cannot be the same.
    if (hasA != hasB) return false;
    return Spelled(a) == Spelled(b);
}

void CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& out = outputs[i];
        if (out.empty()) throw UsageError("", "an empty name is no file to write (name one, or - for standard output)");
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(outputs[j], out))
                throw UsageError(out, outputs[j] == out ? "is named twice as an output; each file can be written once"
                                                         : "is the same file as the output " + outputs[j] +
                                                               "; each file can be written once");
        // An input "-" is skipped because it means standard input, so "-" may be both read and
        // written.
        for (const std::string& in : inputs)
            if (in != kStandardStream && SameFile(in, out))
                throw UsageError(out, (in == out ? std::string("is the input") : "is the same file as the input " + in) +
                                          "; qrb never writes over what it reads (name another output)");
    }
}

}  // namespace qrbtool
