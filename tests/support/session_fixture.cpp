/*
 * Opens a module session before each test and audits it afterwards. The release checks need the
 * library, module and host, so they run before the session closes; the last count of host objects
 * comes after, when the host's own should be gone too.
 */
#include "session_fixture.h"

#include <cstdio>
#include <filesystem>

namespace qrbtest {

void SessionTest::SetUp() {
    hostkit::Faults::instance().reset();
    std::string error;
    session_ = hostkit::HostSession::open(QRB_MODULE_PATH, &error, makeCodecs());
    ASSERT_TRUE(session_) << error;
}

void SessionTest::TearDown() {
    hostkit::Faults::instance().reset();
    // GoogleTest runs TearDown even when SetUp failed, and then there may be no session to check.
    if (session_) expectAllReleased();
    session_.reset();
    EXPECT_EQ(hostkit::LiveObjects::instance().count(), 0u) << "host objects outlived the host";
}

void SessionTest::expectAllReleased() {
    EXPECT_EQ(library().canUnloadNow(), kResOk) << "interface objects still alive";
    const auto strays = hostkit::LiveObjects::instance().describe();
    std::string list;
    for (const auto& line : strays) list += line + "\n";
    EXPECT_TRUE(strays.empty()) << "host objects not released:\n" << list;
    EXPECT_EQ(host().liveHandles(), 0u) << "memory handles not freed";
    std::size_t classObjects = 0;
    for (const auto& entry : module().classInfo()) {
        if (entry.entryKind != kEntryKindClass) continue;
        ++classObjects;
        EXPECT_EQ(module().classObject(entry.classId)->refCount(), 0u) << "class object references left";
    }
    // Each class entry accounts for one block that stays allocated while the library is loaded, so
    // the expected count is the number of classes, not zero.
    EXPECT_EQ(host().allocator()->liveBlocks(), classObjects) << "blocks not freed";
}

std::string DataPath(const std::string& name) { return std::string(QRB_TEST_DATA) + "/" + name; }

std::string ScratchPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(QRB_BINARY_DIR) / "scratch";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    // Removes what an earlier run left under this name; a missing file is fine.
    std::remove(path.string().c_str());
    return path.string();
}

}  // namespace qrbtest
