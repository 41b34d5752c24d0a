#include "passed_over.h"

#include <cstdio>
#include <map>

#include "hostkit/core/decode_notes.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "qrb/tool_error.h"
#include "qrb/tool_host.h"

namespace qrbtool {

namespace {

// Stretches named one by one; more are summed up.
constexpr std::size_t kNamedStretches = 4;
// Bytes without a frame header after which libmpg123 (and mpg123) stop.
constexpr int kResyncLimitBytes = 1024;

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string Format(long rate, int channels) {
    return std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo");
}

}  // namespace

void ForgetPassedOver() { Session().host().decodeNotes().clear(); }

void ReportPassedOver(const std::string& input) {
    const std::map<std::uint64_t, hostkit::SkippedStretch> stretches = Session().host().decodeNotes().skipped();
    if (stretches.empty()) return;
    std::string passed;
    std::string stopped;
    std::size_t named = 0;
    std::size_t unnamed = 0;
    std::uint64_t unnamedBytes = 0;
    for (const auto& entry : stretches) {
        const hostkit::SkippedStretch& s = entry.second;
        if (s.kind == hostkit::SkippedStretch::Kind::Unplayed) {
            stopped = "decoding stopped at data offset " + std::to_string(s.offset) + ", where no frame follows within " +
                      std::to_string(kResyncLimitBytes) + " bytes (mpg123 stops there too), and the " + Bytes(s.size) +
                      " from there were not played";
            continue;
        }
        if (named == kNamedStretches) {
            ++unnamed;
            unnamedBytes += s.size;
            continue;
        }
        if (!passed.empty()) passed += ", ";
        passed += s.kind == hostkit::SkippedStretch::Kind::AtEnd
                      ? Bytes(s.size) + " after the last frame"
                      : Bytes(s.size) + " at data offset " + std::to_string(s.offset);
        ++named;
    }
    if (unnamed > 0)
        passed += " and " + std::to_string(unnamed) + " more " + (unnamed == 1 ? "stretch" : "stretches") + " (" +
                  Bytes(unnamedBytes) + ")";
    std::string line;
    if (!passed.empty()) line = "passed over bytes that are not MPEG audio frames: " + passed;
    if (!stopped.empty()) line += (line.empty() ? "" : "; ") + stopped;
    std::fprintf(stderr, "qrb: %s: %s; qrb repair removes them\n", input.c_str(), line.c_str());
}

void CheckPlayback(KelResult r, const std::string& input, const std::string& what) {
    hostkit::FormatChange change;
    if (r == hostkit::kResHostBadFormat && Session().host().decodeNotes().formatChange(change))
        throw ToolError(input,
                        what + ": the frames change from " + Format(change.fromRate, change.fromChannels) + " to " +
                            Format(change.toRate, change.toChannels) + " at data offset " +
                            std::to_string(change.offset) + ", and a sound has one format",
                        r);
    Check(r, input, what);
}

}  // namespace qrbtool
