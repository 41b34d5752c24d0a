/*
 * Carries one output from its creation to its final place. The constructor resolves the target
 * and, for a plain file, makes a guarded partial file beside it; a stream gets a spool only when a
 * writer asks for a path. A commit goes through prepare(), place() and syncFolder(), each run over
 * all the outputs before the next begins. Whatever is not committed is removed by the destructor.
 */
#include "output_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "file_owner.h"
#include "hostkit/core/file_open.h"
#include "output_guard.h"
#include "platform.h"
#include "temporary_file.h"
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

// Keeps the extension: some writers choose the file kind by it.
std::string PartialName(const fs::path& target) {
    // For song.qrb written by process 4321 this gives ".song.part4321.qrb"; a name over 255 bytes
    // becomes ".qrb.part4321-0.qrb", the next such one "-1".
    const std::string pid = std::to_string(ProcessId());
    const std::string ext = target.extension().u8string();
    const std::string name = "." + target.stem().u8string() + kPartMark + pid + ext;
    if (name.size() <= kMaxNameBytes) return name;
    // Numbered: one command may write several targets of long names.
    static unsigned shortNames = 0;
    return "." + std::string(kShortStem) + kPartMark + pid + "-" + std::to_string(shortNames++) +
           (ext.size() <= kMaxKeptExtensionBytes ? ext : "");
}

// Tests hold each step of the commit open for this many milliseconds, so
// that a signal can be sent at every one of them.
void HoldStepForTests() {
    // Both values are static, so the environment is read once, at the first step held.
    static const char* const given = std::getenv("QRB_TEST_HOLD_COMMIT_STEP_MS");
    static const int ms = given != nullptr ? std::atoi(given) : 0;
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)), where_(ResolveOutputTarget(target_)) {
    // A stream has no partial file, so temporary_ stays empty and guard_ stays -1, which
    // UnguardOutput ignores.
    if (where_.stream) return;
    // The names are UTF-8 on every system.
    const fs::path path = fs::u8path(where_.path);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    folder_ = dir.u8string();
    temporary_ = (dir / fs::u8path(PartialName(path))).u8string();
    guard_ = MakeGuardedNewFile(temporary_, target_);
}

OutputFile::~OutputFile() {
    if (committed_) return;
    // Removed before it is unguarded, so that a signal arriving in between still finds the path to
    // remove.
    if (!temporary_.empty()) RemoveFile(temporary_);
    UnguardOutput(guard_);
}

void OutputFile::makeSpool() {
    const TemporaryFile spool = MakeTemporaryFile(kSpoolPrefix, fs::u8path(target_).extension().u8string(), target_);
    temporary_ = spool.path;
    guard_ = spool.guard;
}

const std::string& OutputFile::temporaryPath() {
    // The spool is made on the first request only; later calls return the same path.
    if (where_.stream && temporary_.empty()) makeSpool();
    return temporary_;
}

std::FILE* OutputFile::openForWriting() {
    if (!where_.stream) {
        std::FILE* file = hostkit::OpenCFile(temporary_, hostkit::FileMode::Create);
        if (file == nullptr) throw WriteFailure(target_, errno, "cannot create the file");
        return file;
    }
    int error = 0;
    std::FILE* file = OpenStreamTarget(where_, error);
    if (file == nullptr) throw WriteFailure(target_, error, "cannot open it for writing");
    // Tells prepare() that the bytes have already gone to the stream and there is no spool to
    // copy.
    straight_ = true;
    return file;
}

void OutputFile::prepare() {
    if (where_.stream) {
        if (straight_ || temporary_.empty()) return;
        int error = 0;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(OpenStreamTarget(where_, error), std::fclose);
        if (!out) throw WriteFailure(target_, error, "cannot open it for writing");
        std::unique_ptr<std::FILE, hostkit::CFileCloser> in(hostkit::OpenCFile(temporary_, hostkit::FileMode::Read));
        if (!in) throw WriteFailure(target_, errno, "cannot read what was written for it");
        bool readFailed = false;
        const int copied = CopyAll(in.get(), out.get(), readFailed);
        if (copied != 0) throw readFailed ? ToolError(target_, "cannot read what was written for it: " + ErrorText(copied))
                                          : WriteFailure(target_, copied, "cannot write the file");
        // The last buffered bytes are written by fclose, so its result counts as a write error.
        // release() comes first to keep the smart pointer from closing the file a second time.
        if (std::fclose(out.release()) != 0) throw WriteFailure(target_, errno, "cannot write the file");
        return;
    }
    // The contents must be on the disk before the rename, or a crash could leave the target's name
    // on a file that lacks its data.
    const int error = SyncFile(temporary_);
    if (error != 0) throw WriteFailure(target_, error, "cannot write the file");
    // Done while the file still has its partial name, so the target does not appear with another
    // owner or mode first.
    KeepOwnerAndMode(where_.path, temporary_);
}

int OutputFile::place() {
    if (where_.stream) {
        // The spool has done its work.
        if (!temporary_.empty()) RemoveFile(temporary_);
    } else {
        // On failure committed_ stays false, which leaves the partial output for the destructor to
        // remove.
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
        // Everything that is likely to fail, such as a full disk, happens in this pass, before any
        // target is replaced. A spooled stream is the exception: its bytes go out here and cannot
        // be taken back.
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
                // Signals are released before the throw, or they would stay held for the rest of
                // the run. Targets already replaced are not rolled back, so the message lists
                // them.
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
            // Only the first failure is kept for the message, but the remaining folders are still
            // synced.
            if (error != 0 && syncError == 0) {
                syncError = error;
                unsynced = out->target_;
            }
        }
        HoldStepForTests();
        // Has to precede the release: a signal held until then is delivered at once, and its exit
        // code depends on this note.
        NoteOutputsInPlace();
        ReleaseEndingSignals();
        if (syncError != 0)
            throw ToolError(unsynced, "written, but its folder is not on the disk: " + ErrorText(syncError));
    }
};

void CommitOutputs(const std::vector<OutputFile*>& outputs) { OutputCommit::run(outputs); }

}  // namespace qrbtool
