// Telling the agent's own sound-stream receptor from other objects: neither a
// missing object, nor one whose first word is null, nor one with another
// table is taken for one. Here, linked with the module's code, no receptor is
// ever made, so this also holds before the first one; the receptor itself is
// recognised in the module tests, where the module makes it.
#include <gtest/gtest.h>

#include "export/agent_receptor.h"
#include "fake_streams.h"
#include "receptors.h"

namespace {

class AgentReceptorRecognitionTest : public qrbtest::StreamTest {};

TEST_F(AgentReceptorRecognitionTest, NoOtherObjectIsTakenForTheAgentsReceptor) {
    EXPECT_EQ(AsAgentSoundStreamReceptor(nullptr), nullptr);
    // No table at all: before the first receptor the noted table is null too,
    // and the two must not be taken to match.
    struct Blank {
        const void* table = nullptr;
        void* words[3] = {};
    } blank;
    EXPECT_EQ(AsAgentSoundStreamReceptor(reinterpret_cast<IKelUnknown*>(&blank)), nullptr);
    // The host's own receptors carry tables of their own.
    auto* sound = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain);
    EXPECT_EQ(AsAgentSoundStreamReceptor(sound), nullptr);
    auto* anchors = new hostkit::AnchorReceptor();
    EXPECT_EQ(AsAgentSoundStreamReceptor(anchors), nullptr);
    anchors->Release();
    sound->Release();
}

}  // namespace
