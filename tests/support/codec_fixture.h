// The session fixture with the codec adapters in the host.
#pragma once

#include "codec_hooks.h"
#include "session_fixture.h"

namespace qrbtest {

class CodecSessionTest : public SessionTest {
protected:
    std::unique_ptr<hostkit::CodecHooks> makeCodecs() override { return hostkit::MakeCodecHooks(); }
};

}  // namespace qrbtest
