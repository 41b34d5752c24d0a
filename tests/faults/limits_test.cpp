// Lengths a stream claims never make the import allocate or run in
// proportion to them: a file that claims four gibibytes of data but ends
// early ends the import with the stream's code after the bytes it has.
#include <gtest/gtest.h>

#include <cstring>

#include "hostkit/core/host_receptors.h"
#include "hostkit/core/stream_base.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

constexpr std::uint32_t kClaimedEnd = 0xFFFFFFF0u;
constexpr std::size_t kRealBytes = 256 * 1024;
constexpr std::uint32_t kPiece = 4096;

// Claims an end near 4 GiB; holds a QRB header and then zeros up to
// kRealBytes, after which every read fails as a read past a file's end does.
class ClaimingStream : public hostkit::StreamBase {
public:
    explicit ClaimingStream(std::vector<std::uint8_t> head) : StreamBase("ClaimingStream"), head_(std::move(head)) {}
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        ++reads;
        const std::size_t available = position_ < kRealBytes ? kRealBytes - position_ : 0;
        const std::uint32_t n = static_cast<std::uint32_t>(count < available ? count : available);
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t at = position_ + i;
            out[i] = at < head_.size() ? head_[at] : 0;
        }
        position_ += n;
        if (actual != nullptr) *actual = n;
        return n < count ? kResEndOfData : kResOk;
    }
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL GetPosition(std::uint32_t* p) override {
        *p = static_cast<std::uint32_t>(position_);
        return kResOk;
    }
    KelResult KEL_CALL SetPosition(std::uint32_t p) override {
        position_ = p;
        return kResOk;
    }
    KelResult KEL_CALL GetEnd(std::uint32_t* e) override {
        *e = kClaimedEnd;
        return kResOk;
    }
    int reads = 0;

private:
    std::vector<std::uint8_t> head_;
    std::size_t position_ = 0;
};

class ClaimedLengthTest : public qrbtest::SessionTest {};

TEST_F(ClaimedLengthTest, DataThatEndsLongBeforeItsClaimedLengthEndsTheImport) {
    qrbtest::ImportQrbSpec spec;
    spec.anchors = {{0, "one"}};
    spec.anchorCount = 0xFFFFFFFFu;  // and far more anchors than the file holds
    const std::vector<std::uint8_t> head = qrbtest::BuildImportQrb(spec);
    for (const bool buffers : {true, false}) {
        SCOPED_TRACE(buffers ? "buffer receptor" : "stream receptor");
        auto* stream = new ClaimingStream(head);
        IKelStreamReader* reader = make<IKelStreamReader>(kAgentClassId, IKelStreamReader::kIid);
        ASSERT_NE(reader, nullptr);
        IKelUnknown* receptor = nullptr;
        KelGuid iid{};
        hostkit::BufferSoundReceptor* buffer = nullptr;
        hostkit::StreamSoundReceptor* drain = nullptr;
        if (buffers) {
            buffer = new hostkit::BufferSoundReceptor(hostkit::ReceptorMode::Plain, false, kPiece);
            receptor = static_cast<IKelReceptorSoundBuffer*>(buffer);
            iid = IKelReceptorSoundBuffer::kIid;
        } else {
            drain = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain, false, kPiece);
            receptor = static_cast<IKelReceptorSoundStream*>(drain);
            iid = IKelReceptorSoundStream::kIid;
        }
        ASSERT_EQ(reader->ConnectReceptor(receptor, &iid), kResOk);
        const KelResult r = reader->ReadStream(stream);
        const std::size_t received = buffers ? buffer->received().bytes.size() : drain->received().bytes.size();
        // The copy into buffers reports the early end; the host's own stream
        // receptor takes it as the end of the sound.
        EXPECT_EQ(r, buffers ? kResEndOfData : kResOk);
        EXPECT_LE(received, kRealBytes);
        EXPECT_LE(stream->reads, static_cast<int>(kRealBytes / kPiece) + 64) << "reads beyond the real bytes";
        EXPECT_EQ(host().liveHandles(), 0u);
        reader->Release();
        receptor->Release();
        stream->Release();
    }
}

}  // namespace
