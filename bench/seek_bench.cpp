/*
 * Times seeks through the module's decompressor to one second before the end of the decoded data,
 * checking each landing against the frame walk. LastSecondSeeker::begin must succeed before seek,
 * since it opens the session, works out the target from the first stream and begins the
 * decompressor on each stream. The session is shared and outlives the seekers, so EndSeekSession
 * belongs after the last of them is gone.
 */
#include "seek_bench.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/core/loader.h"
#include "kel/ids.h"

namespace qrbbench {

namespace {

// One second of 44.1 kHz stereo in decoded 16-bit bytes.
constexpr std::uint64_t kSecondBytes = 44100 * 4;
constexpr std::size_t kMessageBytes = 160;

// Empty until the first begin fills it; later seekers reuse the loaded module until EndSeekSession
// resets it.
std::unique_ptr<hostkit::HostSession>& Session() {
    static std::unique_ptr<hostkit::HostSession> session;
    return session;
}

}  // namespace

bool LastSecondSeeker::begin(const std::vector<hostkit::MemoryStream*>& streams, std::string& error) {
    std::unique_ptr<hostkit::HostSession>& session = Session();
    if (!session) {
        session = hostkit::HostSession::open(hostkit::ModulePathBesideProgram(), &error, hostkit::MakeCodecHooks());
        if (!session) {
            error = "cannot load the module: " + error;
            return false;
        }
    }
    if (streams.empty() ||
        session->module().get(kDecompressorClassId, decompressor_) != kResOk) {
        error = "no decompressor";
        return false;
    }
    const std::vector<FrameSpan> walked = ListFrames(streams.front());
    std::uint64_t decodedBytes = 0;
    for (const FrameSpan& frame : walked) decodedBytes += frame.decodedBytes;
    frames_ = static_cast<std::uint32_t>(walked.size());
    // 100 frames of 4608 bytes decode to 460800, so the target is 284400, which is 3312 bytes into
    // the 62nd frame; data of a second or less is sought at 0.
    offset_ = static_cast<std::uint32_t>(decodedBytes > kSecondBytes ? decodedBytes - kSecondBytes : 0);
    expected_ = PlaceOf(walked, offset_);
    // The target lies below the total whenever anything decodes, so this happens only when the
    // walk yields no decoded bytes.
    if (!expected_.found) {
        error = "the walk finds no frame to seek to";
        return false;
    }
    for (auto* stream : streams) {
        if (decompressor_->BeginDecompress(nullptr, stream, nullptr, nullptr) != kResOk) {
            error = "BeginDecompress failed";
            return false;
        }
        // Set only after a successful begin, so the destructor knows whether there is anything to
        // end, even if a later stream fails.
        begun_ = stream;
    }
    return true;
}

bool LastSecondSeeker::seek(hostkit::MemoryStream* stream, std::string& error) {
    std::uint32_t inFrame = 0;
    // A right landing leaves the stream at the first byte of the target's frame, with inFrame
    // holding the decoded bytes still to skip there.
    const KelResult r = decompressor_->SeekDecompress(offset_, stream, nullptr, &inFrame);
    std::uint32_t position = 0;
    if (r == kResOk && stream->GetPosition(&position) == kResOk && position == expected_.startByte &&
        inFrame == expected_.offsetInFrame)
        return true;
    char text[kMessageBytes];
    if (r != kResOk)
        std::snprintf(text, sizeof text, "SeekDecompress failed (0x%08X)", static_cast<unsigned>(r));
    else
        std::snprintf(text, sizeof text, "the seek landed at byte %u offset %u; the walk gives byte %u offset %u",
                      position, inFrame, expected_.startByte, expected_.offsetInFrame);
    error = text;
    return false;
}

LastSecondSeeker::~LastSecondSeeker() {
    // Null when begin never obtained a decompressor. Otherwise EndDecompress has to run before the
    // reference is dropped.
    if (decompressor_ == nullptr) return;
    if (begun_ != nullptr) decompressor_->EndDecompress(begun_, nullptr);
    decompressor_.reset();
}

void SeekLastSecond(benchmark::State& state, const BenchInput& input) {
    // One stream per copy of the data, seeked in turn (see ColdCopies).
    std::vector<hostkit::MemoryStream*> streams;
    for (const auto& copy : ColdCopies(input)) streams.push_back(new hostkit::MemoryStream(copy));
    {
        // The inner scope destroys the seeker before the streams are released, because its
        // destructor still passes one of them to EndDecompress.
        LastSecondSeeker seeker;
        std::string error;
        if (!seeker.begin(streams, error)) {
            state.SkipWithError(error.c_str());
        } else {
            std::size_t next = 0;
            for (auto _ : state) {
                if (!seeker.seek(streams[next], error)) {
                    state.SkipWithError(error.c_str());
                    break;
                }
                next = (next + 1) % streams.size();
            }
        }
        state.counters["frames"] = seeker.frames();
    }
    for (auto* stream : streams) stream->Release();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.bytes->size()));
}

void EndSeekSession() { Session().reset(); }

}  // namespace qrbbench
