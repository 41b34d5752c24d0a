// A host of its own for each test, and one with its sound services at hand,
// with the fault reset and release checks of StreamTest around them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fake_streams.h"
#include "hostkit/core/host.h"
#include "kel/ids.h"
#include "kel/sound_services.h"

namespace qrbtest {

class HostTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        host_ = std::make_unique<hostkit::Host>();
    }
    void TearDown() override {
        host_.reset();
        StreamTest::TearDown();
    }
    std::unique_ptr<hostkit::Host> host_;
};

class SoundServicesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(host_->callback()->CreateInstance(&kSoundServicesClassId, &SoundServices::kIid,
                                                    reinterpret_cast<void**>(&services_)),
                  kResOk);
    }
    void TearDown() override {
        if (services_ != nullptr) services_->Release();
        services_ = nullptr;
        HostTest::TearDown();
    }
    SoundServices* services_ = nullptr;
};

}  // namespace qrbtest
