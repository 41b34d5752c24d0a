// The session and host fixtures with the codec adapters in the host.
#pragma once

#include "host_fixture.h"
#include "hostkit/codec/codec_hooks.h"
#include "session_fixture.h"

namespace qrbtest {

class CodecSessionTest : public SessionTest {
protected:
    std::unique_ptr<hostkit::CodecHooks> makeCodecs() override { return hostkit::MakeCodecHooks(); }
};

class CodecHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host_->setCodecs(hostkit::MakeCodecHooks());
    }
};

}  // namespace qrbtest
