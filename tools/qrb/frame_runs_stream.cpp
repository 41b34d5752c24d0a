/*
 * Presents chosen pieces of a file as one continuous read-only stream, with the first bytes
 * optionally replaced from memory. OpenFrameRunsStream opens the file and wraps it; each read then
 * maps stream positions to runs and seeks in the file before reading. The runs' sizes alone set
 * the stream's length.
 */
#include "frame_runs_stream.h"

#include <algorithm>
#include <utility>

#include "hostkit/core/file_stream.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/sized_stream.h"
#include "hostkit/core/stream_base.h"
#include "kel/ref.h"
#include "tool_error.h"

namespace qrbtool {

std::uint32_t FrameRunsBytes(const std::vector<FrameRun>& runs) {
    std::uint64_t total = 0;
    for (const FrameRun& r : runs) total += r.size;
    return static_cast<std::uint32_t>(total);
}

namespace {

class FrameRunsStream : public hostkit::SizedReadStream {
public:
    FrameRunsStream(HostStream* file, const std::vector<FrameRun>& runs, std::vector<std::uint8_t> head)
        : SizedReadStream("FrameRunsStream", FrameRunsBytes(runs)),
          file_(KelRef<HostStream>::Share(file)),
          runs_(runs),
          head_(std::move(head)) {
        // Each run's start in the stream, in rising order as the binary search in readAt needs:
        // runs of 100 and 50 bytes start at 0 and 100.
        std::uint32_t at = 0;
        for (const FrameRun& r : runs_) {
            starts_.push_back(at);
            at += r.size;
        }
    }

protected:
    // Fills out piece by piece, as one read may span the head and several runs. It relies on
    // position() + count staying within the stream's length.
    KelResult readAt(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) override {
        got = 0;
        while (got < count) {
            const std::uint32_t at = position() + got;
            // The head covers the runs' first bytes and does not shift them: after a head of 10
            // bytes, reading goes on at byte 10 of the runs.
            if (at < head_.size()) {
                const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count - got, head_.size() - at));
                std::copy_n(head_.begin() + at, n, out + got);
                got += n;
                continue;
            }
            // The last run that starts at or before `at`.
            const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
            // With those starts, position 120 finds run 1 and offset 20. An empty run shares its
            // start with the next one, and the search picks the later.
            const std::size_t i = static_cast<std::size_t>(next - starts_.begin()) - 1;
            const std::uint32_t into = at - starts_[i];
            const std::uint32_t n = std::min(count - got, runs_[i].size - into);
            KelResult r = file_->SetPosition(runs_[i].fileOffset + into);
            std::uint32_t read = 0;
            if (r == kResOk) r = file_->Read(out + got, n, &read);
            // Counted before the result is checked, so that got includes the bytes of a partial
            // read.
            got += std::min(read, n);
            if (r != kResOk) return r;
            // The file ended inside a run, which is an error here and not an end of stream.
            if (read < n) return hostkit::kResHostIo;
        }
        return kResOk;
    }

private:
    KelRef<HostStream> file_;
    std::vector<FrameRun> runs_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint8_t> head_;
};

}  // namespace

// The stream takes its own reference to the file, since the local one ends with this function.
KelRef<HostStream> OpenFrameRunsStream(const std::string& path, const std::vector<FrameRun>& runs,
                                       std::vector<std::uint8_t> head) {
    auto file = KelRef<hostkit::FileStream>::Adopt(new hostkit::FileStream(path, hostkit::FileStream::Mode::Read));
    Check(file->Open(hostkit::kOpenRead, 0), path, "cannot open the file for reading");
    return KelRef<HostStream>::Adopt(new FrameRunsStream(file.get(), runs, std::move(head)));
}

}  // namespace qrbtool
