/*
 * Keeps one module session for the process, opened by the first Session() call and reused until
 * CloseSession() releases it. The module path is read only while opening, so SetModulePath() has
 * no effect on a session that is already open. Without a set path, the module is looked for in the
 * folder that ToolLibraryFolder() picks.
 */
#include "tool_host.h"

#include <filesystem>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/core/shared_library.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

std::string& ModulePath() {
    static std::string path;
    return path;
}

std::unique_ptr<hostkit::HostSession>& SessionSlot() {
    static std::unique_ptr<hostkit::HostSession> session;
    return session;
}

}  // namespace

void SetModulePath(const std::string& path) { ModulePath() = path; }

std::string ToolLibraryFolder() {
    namespace fs = std::filesystem;
    const std::string here = hostkit::ProgramFolder();
    if (fs::exists(fs::u8path(here + hostkit::kModuleFileName))) return here;
    const fs::path installed = (fs::u8path(here) / QRB_INSTALLED_LIBRARY_FOLDER).lexically_normal();
    if (fs::exists(installed / hostkit::kModuleFileName)) return installed.u8string();
    return here;
}

std::string LoadFailureReason(const std::string& library, const std::string& why) {
    const std::string named = library + ": ";
    // For library "m.so", "m.so: not found" becomes "not found"; a text without that prefix comes
    // back whole.
    return why.rfind(named, 0) == 0 ? why.substr(named.size()) : why;
}

hostkit::HostSession& Session() {
    auto& slot = SessionSlot();
    if (!slot) {
        const std::string path = ModulePath().empty() ? ToolLibraryFolder() + hostkit::kModuleFileName : ModulePath();
        std::string error;
        slot = hostkit::HostSession::open(path, &error, hostkit::MakeCodecHooks());
        if (!slot) throw ToolError(path, "cannot load the module: " + LoadFailureReason(path, error));
    }
    return *slot;
}

bool CloseSession() {
    auto& slot = SessionSlot();
    if (!slot) return true;
    // Asked before the reset, because the library is reached through the session that the reset
    // gives up.
    const bool unloadable = slot->library().canUnloadNow() == kResOk;
    slot.reset();
    return unloadable;
}

}  // namespace qrbtool
