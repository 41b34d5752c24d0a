// A test fixture that loads the real module library into a fresh host and,
// at the end, checks that every host object, block, handle and interface
// object made during the test was released.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostkit/core/faults.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/loader.h"

namespace qrbtest {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Codec adapters for this host; none by default.
    virtual std::unique_ptr<hostkit::CodecHooks> makeCodecs() { return nullptr; }

    hostkit::Host& host() { return session_->host(); }
    hostkit::LoadedModule& module() { return session_->module(); }
    hostkit::ModuleLibrary& library() { return session_->library(); }

    // An interface object of one of the module's classes; fails the test when it cannot be made.
    template <class T>
    T* make(const KelGuid& classId, const KelGuid& iid) {
        T* out = nullptr;
        const KelResult r = module().query(classId, iid, reinterpret_cast<void**>(&out));
        EXPECT_EQ(r, kResOk) << "cannot make the interface object";
        return out;
    }

    // Fails the test unless nothing the test made is still alive.
    void expectAllReleased();

    std::unique_ptr<hostkit::HostSession> session_;
};

// Path of a file in the test data folder.
std::string DataPath(const std::string& name);
// A fresh path in the build tree's scratch folder.
std::string ScratchPath(const std::string& name);

}  // namespace qrbtest
