// Opening a host session on the module library, and what the host kit says
// when it cannot: a file that is no library, a library without the entry
// points, a module whose start fails. Nothing is left alive after any of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostkit/core/faults.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/loader.h"

namespace {

using hostkit::Faults;
using hostkit::HostSession;

// A library every system has that is no module.
std::string PlainSystemLibrary() {
#if defined(_WIN32)
    return "kernel32.dll";
#else
    return "libc.so.6";
#endif
}

class HostSessionOpen : public ::testing::Test {
protected:
    void SetUp() override { Faults::instance().reset(); }
    void TearDown() override {
        Faults::instance().reset();
        EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u) << "objects left after a failed open";
    }
};

TEST_F(HostSessionOpen, WhatCannotBeOpenedIsNamed) {
    const struct {
        const char* name;
        std::string path;
        std::string said;
    } cases[] = {
        {"no such file", std::string(QRB_BINARY_DIR) + "/no-such-module.so", "no-such-module"},
        {"no entry points", PlainSystemLibrary(), "the library lacks the entry point DllGetClassInfo"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(HostSession::open(c.path, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
        // Without a place for the message the answer is the same.
        EXPECT_EQ(HostSession::open(c.path, nullptr), nullptr) << c.name;
    }
}

TEST_F(HostSessionOpen, AModuleThatCannotStartGivesItsCode) {
    // The registration of the first class fails.
    const auto failRegistration = [] {
        Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, "HostRegistrar::OpenEntry");
    };
    failRegistration();
    std::string error;
    EXPECT_EQ(HostSession::open(QRB_MODULE_PATH, &error), nullptr);
    EXPECT_EQ(error, "the module failed to start (0x8004FA17)");
    Faults::instance().reset();
    failRegistration();
    EXPECT_EQ(HostSession::open(QRB_MODULE_PATH, nullptr), nullptr);
}

TEST_F(HostSessionOpen, AnOpenSessionAnswersAClassItDoesNotHaveWithNoClass) {
    std::string error;
    std::unique_ptr<HostSession> session = HostSession::open(QRB_MODULE_PATH, &error);
    ASSERT_NE(session, nullptr) << error;
    const KelGuid unknown{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* out = &error;
    EXPECT_EQ(session->module().query(unknown, kNullGuid, &out), kResNoClass);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(session->module().classObject(unknown), nullptr);
}

}  // namespace
