// A host, a fake agent class object whose callback and allocator are the
// host's, a stream that records its reads and an anchor receptor that records
// its calls, for driving ReadQrbHeader directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostkit/core/faults.h"
#include "hostkit/core/host.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/memory_stream.h"
#include "kel/class_object.h"
#include "module/import/header_import.h"
#include "release_log.h"
#include "tests/support/qrb_builder.h"

namespace qrbtest {

// Fault checkpoints of the test receptor, so that its calls show in the
// host's trace and can be failed like host operations.
inline constexpr char kBeginAnchorsOp[] = "TestReceptor::BeginAnchors";
inline constexpr char kPutAnchorOp[] = "TestReceptor::PutAnchor";
inline constexpr char kEndAnchorsOp[] = "TestReceptor::EndAnchors";
// Noted in the trace when the reader gives back its stream reference.
inline constexpr char kReleasedStream[] = "Released HostStream";

inline bool IsReleaseNote(const std::string& op) { return op.rfind("Released ", 0) == 0; }

// A memory stream that records the width of every Read and, when the last
// reference but the test's own goes, what else was still alive.
class RecordingStream : public hostkit::MemoryStream {
public:
    explicit RecordingStream(std::vector<std::uint8_t> bytes) : MemoryStream(std::move(bytes)) {}

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        widths.push_back(count);
        return MemoryStream::Read(buffer, count, actual);
    }
    std::uint32_t KEL_CALL Release() override {
        if (refCount() == 2) {
            aliveAtRelease = hostkit::LiveObjects::instance().describe();
            hostkit::Faults::instance().check(kReleasedStream);
        }
        return MemoryStream::Release();
    }

    std::vector<std::uint32_t> widths;
    std::vector<std::string> aliveAtRelease;
};

struct ReceivedAnchor {
    std::int32_t frame = 0;
    std::string label;
    std::size_t entries = 0;
    std::uint32_t frameType = 0;
    std::size_t frameBytes = 0;
    std::uint32_t labelType = 0;
};

// Keeps every dictionary it is given (with its own reference).
class RecordingAnchors : public hostkit::HostObject<IKelReceptorAnchor> {
public:
    RecordingAnchors() : HostObject("TestAnchorReceptor") {}
    ~RecordingAnchors() override {
        for (HostDict* dict : kept) dict->Release();
    }

    KelResult KEL_CALL AttachReceptor(IKelUnknown*) override { return kResOk; }
    KelResult KEL_CALL ReceptorOp4(void*) override { return kResOk; }
    KelResult KEL_CALL BeginAnchors(std::uint32_t* first, std::uint32_t* second) override {
        ++begins;
        beginSharedZero = first != nullptr && first == second && *first == 0;
        if (hostkit::FaultHit(kBeginAnchorsOp)) return hostkit::FaultCode();
        return kResOk;
    }
    KelResult KEL_CALL PutAnchor(HostDict* anchor) override {
        ++puts;
        if (hostkit::FaultHit(kPutAnchorOp)) return hostkit::FaultCode();
        if (!keep) return kResOk;
        anchor->AddRef();
        kept.push_back(anchor);
        return kResOk;
    }
    KelResult KEL_CALL EndAnchors() override {
        ++ends;
        if (hostkit::FaultHit(kEndAnchorsOp)) return hostkit::FaultCode();
        return endResult;
    }

    std::vector<ReceivedAnchor> received() const {
        std::vector<ReceivedAnchor> out;
        for (HostDict* object : kept) {
            auto* dict = hostkit::AsHostObject<hostkit::Dict>(object);
            ReceivedAnchor anchor;
            if (dict == nullptr) {
                ADD_FAILURE() << "the anchor is not a host dictionary";
                out.push_back(anchor);
                continue;
            }
            anchor.entries = dict->entryCount();
            EXPECT_TRUE(dict->getInt("Anchor_FrameStart", anchor.frame));
            EXPECT_TRUE(dict->getText("Anchor_Label", anchor.label));
            if (const auto e = dict->find("Anchor_FrameStart")) {
                anchor.frameType = e->type;
                anchor.frameBytes = e->bytes.size();
            }
            if (const auto e = dict->find("Anchor_Label")) anchor.labelType = e->type;
            out.push_back(anchor);
        }
        return out;
    }

    int begins = 0;
    int puts = 0;
    int ends = 0;
    bool beginSharedZero = false;
    bool keep = true;  // take a reference to each anchor and keep it
    KelResult endResult = kResOk;
    std::vector<HostDict*> kept;
};

// Releases a test-held host object at the end of the test body.
template <class T>
class Held {
public:
    explicit Held(T* p) : p_(p) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p_ != nullptr) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }

private:
    T* p_;
};

// Byte value a description is filled with before a read, to tell untouched words.
inline constexpr std::uint8_t kUntouchedByte = 0xA5;

inline SoundFormatRecord UntouchedDescription() {
    SoundFormatRecord d;
    std::memset(&d, kUntouchedByte, sizeof d);
    return d;
}

inline bool IsUntouched(const SoundFormatRecord& d) {
    const SoundFormatRecord pattern = UntouchedDescription();
    return std::memcmp(&d, &pattern, sizeof d) == 0;
}

class HeaderReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostkit::Faults::instance().reset();
        classObject_.callback = host_.callback();
        classObject_.allocator = host_.allocator();
        baseBlocks_ = host_.allocator()->liveBlocks();
    }

    void TearDown() override {
        hostkit::Faults::instance().reset();
        const auto strays = hostkit::LiveObjects::instance().describe();
        std::string list;
        for (const auto& line : strays) list += line + "\n";
        EXPECT_TRUE(strays.empty()) << "host objects not released:\n" << list;
        EXPECT_EQ(host_.allocator()->liveBlocks(), baseBlocks_) << "blocks not freed";
    }

    IKelUnknown* classObject() { return reinterpret_cast<IKelUnknown*>(&classObject_); }

    // Reads the stream's header into d, which starts untouched; checks that
    // the reader gave back its stream reference.
    KelResult read(RecordingStream* stream, RecordingAnchors* anchors, SoundFormatRecord& d) {
        d = UntouchedDescription();
        const KelResult r = ReadQrbHeader(classObject(), stream, anchors, &d);
        EXPECT_EQ(stream->refCount(), 1u) << "stream reference not given back";
        return r;
    }

    hostkit::Host host_;
    KelClassObjectHeader classObject_{};
    std::size_t baseBlocks_ = 0;
};

// The Read widths of a generation-3 header, in order.
inline std::vector<std::uint32_t> Generation3Widths() {
    return {4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 8, 1, 1, 2, 4, 256, 4};
}

inline std::vector<std::uint32_t> OldGenerationWidths() { return {4, 4, 4, 4, 4, 4, 4, 4, 2, 2}; }

inline constexpr std::uint32_t kAnchorTimeWidth = 4;
inline constexpr std::uint32_t kAnchorLabelWidth = 32;

}  // namespace qrbtest
