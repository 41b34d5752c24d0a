#include "output_file.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "file_owner.h"
#include "output_guard.h"
#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace fs = std::filesystem;

namespace {

constexpr char kPartMark[] = ".part";
// A name of more bytes than this is too long for the file systems qrb writes to.
constexpr std::size_t kMaxNameBytes = 255;
// A partial output's short name keeps an extension no longer than this.
constexpr std::size_t kMaxKeptExtensionBytes = 16;
constexpr char kShortStem[] = "qrb";
constexpr char kSpoolPrefix[] = "qrb-spool";
constexpr std::size_t kCopyBytes = 1u << 16;

// Keeps the extension: some writers choose the file kind by it.
std::string PartialName(const fs::path& target) {
    const std::string pid = std::to_string(ProcessId());
    const std::string ext = target.extension().string();
    const std::string name = "." + target.stem().string() + kPartMark + pid + ext;
    if (name.size() <= kMaxNameBytes) return name;
    return "." + std::string(kShortStem) + kPartMark + pid + (ext.size() <= kMaxKeptExtensionBytes ? ext : "");
}

// Makes path a new empty file, guarded before it exists so that no moment
// leaves it behind; returns its guard slot.
int MakeGuardedFile(const std::string& path, const std::string& target) {
    const int guard = GuardOutput(path);
    int made = CreateNewFile(path);
    if (made == EEXIST) {
        // Left by a killed process that had this one's number.
        std::remove(path.c_str());
        made = CreateNewFile(path);
    }
    if (made != 0) {
        UnguardOutput(guard);
        throw ToolError(target, "cannot create the file: " + ErrorText(made));
    }
    return guard;
}

void CopyInto(const std::string& from, std::FILE* to, const std::string& target) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
    if (!in) throw WriteFailure(target, errno, "cannot read what was written for it");
    std::vector<char> buffer(kCopyBytes);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (got > 0 && std::fwrite(buffer.data(), 1, got, to) != got) throw WriteFailure(target, errno, "cannot write the file");
        if (got < buffer.size()) break;
    }
    if (std::ferror(in.get())) throw WriteFailure(target, errno, "cannot read what was written for it");
}

// Tests hold each step of the commit open for this many milliseconds, so
// that a signal can be sent at every one of them.
void HoldStepForTests() {
    static const char* const given = std::getenv("QRB_TEST_HOLD_COMMIT_STEP_MS");
    static const int ms = given != nullptr ? std::atoi(given) : 0;
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)), where_(ResolveOutputTarget(target_)) {
    if (where_.stream) return;
    const fs::path path(where_.path);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    folder_ = dir.string();
    temporary_ = (dir / PartialName(path)).string();
    guard_ = MakeGuardedFile(temporary_, target_);
}

OutputFile::~OutputFile() {
    if (committed_) return;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    UnguardOutput(guard_);
}

void OutputFile::makeSpool() {
    static unsigned spools = 0;
    std::error_code error;
    const fs::path dir = fs::temp_directory_path(error);
    if (error) throw ToolError(target_, "there is no temporary folder to write it in first: " + error.message());
    const std::string name = std::string(kSpoolPrefix) + std::to_string(ProcessId()) + "-" + std::to_string(spools++) +
                             fs::path(target_).extension().string();
    temporary_ = (dir / name).string();
    guard_ = MakeGuardedFile(temporary_, target_);
}

const std::string& OutputFile::temporaryPath() {
    if (where_.stream && temporary_.empty()) makeSpool();
    return temporary_;
}

std::FILE* OutputFile::openForWriting() {
    if (!where_.stream) {
        std::FILE* file = std::fopen(temporary_.c_str(), "wb");
        if (file == nullptr) throw WriteFailure(target_, errno, "cannot create the file");
        return file;
    }
    int error = 0;
    std::FILE* file = OpenStreamTarget(where_, error);
    if (file == nullptr) throw WriteFailure(target_, error, "cannot open it for writing");
    straight_ = true;
    return file;
}

void OutputFile::prepare() {
    if (where_.stream) {
        if (straight_ || temporary_.empty()) return;
        int error = 0;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(OpenStreamTarget(where_, error), std::fclose);
        if (!out) throw WriteFailure(target_, error, "cannot open it for writing");
        CopyInto(temporary_, out.get(), target_);
        if (std::fclose(out.release()) != 0) throw WriteFailure(target_, errno, "cannot write the file");
        return;
    }
    const int error = SyncFile(temporary_);
    if (error != 0) throw WriteFailure(target_, error, "cannot write the file");
    KeepOwnerAndMode(where_.path, temporary_);
}

int OutputFile::place() {
    if (where_.stream) {
        // The spool has done its work.
        if (!temporary_.empty()) std::remove(temporary_.c_str());
    } else {
        const int error = ReplaceFile(temporary_, where_.path);
        if (error != 0) return error;
    }
    committed_ = true;
    UnguardOutput(guard_);
    return 0;
}

int OutputFile::syncFolder() const { return where_.stream ? 0 : SyncFolder(folder_); }

void OutputFile::commit() { CommitOutputs({this}); }

// The commit's steps, with access to each output's own.
class OutputCommit {
public:
    static void run(const std::vector<OutputFile*>& outputs) {
        for (OutputFile* out : outputs) {
            out->prepare();
            HoldStepForTests();
        }
        HoldEndingSignals();
        std::string placed;
        for (OutputFile* out : outputs) {
            HoldStepForTests();
            const int error = out->place();
            if (error != 0) {
                ReleaseEndingSignals();
                throw ToolError(out->target_, "cannot put the file in place: " + ErrorText(error) +
                                                  (placed.empty() ? std::string() : "; already in place: " + placed));
            }
            placed += (placed.empty() ? "" : ", ") + out->target_;
        }
        std::string unsynced;
        int syncError = 0;
        for (OutputFile* out : outputs) {
            const int error = out->syncFolder();
            if (error != 0 && syncError == 0) {
                syncError = error;
                unsynced = out->target_;
            }
        }
        HoldStepForTests();
        NoteOutputsInPlace();
        ReleaseEndingSignals();
        if (syncError != 0)
            throw ToolError(unsynced, "written, but its folder is not on the disk: " + ErrorText(syncError));
    }
};

void CommitOutputs(const std::vector<OutputFile*>& outputs) { OutputCommit::run(outputs); }

}  // namespace qrbtool
