// The codec adapters name the decoder component's file to the host.
#include <gtest/gtest.h>

#include "kel/ids.h"
#include "tests/support/codec_fixture.h"

namespace {

using qrbtest::CodecSessionTest;

TEST_F(CodecSessionTest, HostKnowsTheDecoderComponentFile) {
    std::string path;
    EXPECT_TRUE(host().componentFile(kDecoderClassId, path));
    EXPECT_FALSE(path.empty());
}

}  // namespace
