// Streams for bit-level tests: one that hands out a few bytes per read, one
// that claims to have read more than it was asked for, and one that claims
// the whole 32-bit range and makes its bytes up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hostkit/core/faults.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/stream_base.h"

namespace qrbtest {

// Delivers at most `chunk` bytes per Read and reports success, so the
// reader refills often and keeps its tail bytes each time.
class ChunkedStream : public hostkit::StreamBase {
public:
    ChunkedStream(std::vector<std::uint8_t> bytes, std::uint32_t chunk)
        : StreamBase("ChunkedStream"), bytes_(std::move(bytes)), chunk_(chunk) {}
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        ++reads;
        std::uint32_t n = count < chunk_ ? count : chunk_;
        const std::uint32_t available = position_ < bytes_.size() ? static_cast<std::uint32_t>(bytes_.size()) - position_ : 0;
        if (n > available) n = available;
        for (std::uint32_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(buffer)[i] = bytes_[position_ + i];
        position_ += n;
        if (actual != nullptr) *actual = n;
        return kResOk;
    }
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL GetPosition(std::uint32_t* p) override {
        *p = position_;
        return kResOk;
    }
    KelResult KEL_CALL SetPosition(std::uint32_t p) override {
        if (p > bytes_.size()) return kResEndOfData;
        position_ = p;
        return kResOk;
    }
    KelResult KEL_CALL GetEnd(std::uint32_t* e) override {
        *e = static_cast<std::uint32_t>(bytes_.size());
        return kResOk;
    }
    int reads = 0;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t chunk_;
    std::uint32_t position_ = 0;
};

// Claims every full read to be larger than asked; the bytes past the
// buffer are not there.
class OverclaimingStream : public hostkit::MemoryStream {
public:
    using MemoryStream::MemoryStream;
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        const KelResult r = MemoryStream::Read(buffer, count, actual);
        if (r == kResOk && *actual == count) *actual = count + kClaimedExtra;
        return r;
    }
    static constexpr std::uint32_t kClaimedExtra = 5000;
};

// Reports an end of 2^32 - 1 bytes. Byte i reads as pattern(i); nothing is
// stored, so positions near the top of the range cost nothing.
class HugeStream : public hostkit::StreamBase {
public:
    using Pattern = std::uint8_t (*)(std::uint32_t);
    explicit HugeStream(Pattern pattern) : StreamBase("HugeStream"), pattern_(pattern) {}
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        const std::uint32_t available = kEnd - position_;
        const std::uint32_t n = count < available ? count : available;
        for (std::uint32_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(buffer)[i] = pattern_(position_ + i);
        position_ += n;
        if (actual != nullptr) *actual = n;
        return n < count ? kResEndOfData : kResOk;
    }
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL GetPosition(std::uint32_t* p) override {
        *p = position_;
        return kResOk;
    }
    KelResult KEL_CALL SetPosition(std::uint32_t p) override {
        ++seeks;
        lastSeek = p;
        position_ = p;
        return kResOk;
    }
    KelResult KEL_CALL GetEnd(std::uint32_t* e) override {
        *e = kEnd;
        return kResOk;
    }
    int seeks = 0;
    std::uint32_t lastSeek = 0;

private:
    static constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
    Pattern pattern_;
    std::uint32_t position_ = 0;
};

// Resets fault injection around each test and checks that every stream the
// test made was released.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { hostkit::Faults::instance().reset(); }
    void TearDown() override {
        hostkit::Faults::instance().reset();
        EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u) << "streams not released";
    }
};

}  // namespace qrbtest
