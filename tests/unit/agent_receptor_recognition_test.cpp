// Telling the agent's own sound-stream receptor from other objects, before
// and after the first receptor is made (no other unit test makes one): a
// missing object, one whose first word is null and one with another table are
// never taken for one; a receptor made on a hand-made class object is.
#include <gtest/gtest.h>

#include "hostkit/core/allocator.h"
#include "hostkit/core/host_receptors.h"
#include "module/component/interface_object.h"
#include "module/component/object_factories.h"
#include "module/export/agent_receptor.h"
#include "test_class_object.h"
#include "tests/support/fake_streams.h"

namespace {

class AgentReceptorRecognitionTest : public qrbtest::StreamTest {
protected:
    // Objects that are not the agent's receptor, however they look.
    void expectOthersRefused() {
        EXPECT_EQ(AsAgentSoundStreamReceptor(nullptr), nullptr);
        // No table at all: before the first receptor the noted table is null
        // too, and the two must not be taken to match.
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
};

TEST_F(AgentReceptorRecognitionTest, OnlyTheAgentsReceptorIsTakenForOne) {
    expectOthersRefused();

    auto* allocator = new hostkit::CountingAllocator();
    qrbtest::TestClassObject classObject(allocator);
    void* made = nullptr;
    ASSERT_EQ(CreateAgentReceptorSoundStream(&classObject, &made), kResOk);
    auto* receptor = static_cast<IKelReceptorSoundStream*>(made);
    EXPECT_EQ(AsAgentSoundStreamReceptor(receptor), static_cast<IQrbReceptorSoundStream*>(receptor));
    expectOthersRefused();

    receptor->Release();
    EXPECT_EQ(classObject.refs, 0u);
    EXPECT_EQ(LiveObjectCount(), 0u);
    EXPECT_EQ(allocator->liveBlocks(), 0u);
    allocator->Release();
}

}  // namespace
