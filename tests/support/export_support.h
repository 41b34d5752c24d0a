// Test doubles for export tests without codecs: a conversion that hands back
// scripted bytes under a description the test chooses, a file stream that
// records its Write sizes, a source reader that delivers a sound the test
// describes, and a fixture that puts them together.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/core/dict.h"
#include "hostkit/core/host.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/source_reader.h"
#include "hostkit/core/stream_base.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "session_fixture.h"

namespace qrbtest {

// The converted data. While bytes are left it delivers exactly what is
// asked (up to what is left); at the end it returns kResEndOfData with
// nothing. Reads pass through the "HostStream::Read" fault checkpoint.
class ScriptedStream : public hostkit::StreamBase {
public:
    explicit ScriptedStream(std::vector<std::uint8_t> bytes, std::vector<std::uint32_t>* readSizes,
                            std::uint32_t overReportAtRead)
        : StreamBase("ScriptedStream"), bytes_(std::move(bytes)), readSizes_(readSizes),
          overReportAtRead_(overReportAtRead) {}

    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        if (actual != nullptr) *actual = 0;
        ++reads_;
        if (readSizes_ != nullptr) readSizes_->push_back(count);
        std::uint32_t deliver = count;
        bool shortened = false;
        const KelResult fault = readFault("HostStream::Read", deliver, shortened);
        if (fault != kResOk) return fault;
        const std::size_t left = bytes_.size() - position_;
        if (deliver > left) deliver = static_cast<std::uint32_t>(left);
        if (deliver > 0) std::memcpy(buffer, bytes_.data() + position_, deliver);
        position_ += deliver;
        if (actual != nullptr) *actual = deliver;
        if (reads_ == overReportAtRead_ && actual != nullptr) *actual = count + 1;
        if (shortened || (deliver == 0 && count > 0)) return kResEndOfData;
        return kResOk;
    }
    KelResult KEL_CALL Write(const void*, std::uint32_t, std::uint32_t*) override { return kResNotImplemented; }
    KelResult KEL_CALL GetPosition(std::uint32_t* position) override {
        *position = static_cast<std::uint32_t>(position_);
        return kResOk;
    }
    KelResult KEL_CALL SetPosition(std::uint32_t) override { return kResNotImplemented; }
    KelResult KEL_CALL GetEnd(std::uint32_t* end) override {
        *end = static_cast<std::uint32_t>(bytes_.size());
        return kResOk;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint32_t reads_ = 0;
    std::vector<std::uint32_t>* readSizes_;
    std::uint32_t overReportAtRead_;
};

// A stand-in for the host's conversion: copies the input description, lets
// the test rewrite it and yields the test's bytes.
class TestConversion : public hostkit::CodecHooks {
public:
    std::function<void(SoundFormatRecord&)> describe;
    std::vector<std::uint8_t> bytes;
    std::uint32_t overReportAtRead = 0;
    std::vector<std::uint32_t> readSizes;

    KelResult openDecodingStream(hostkit::Host&, const KelGuid*, const SoundFormatRecord*, HostStream*,
                                 SoundFormatRecord*, HostStream**) override {
        return kResNotImplemented;
    }
    KelResult openConversionStream(hostkit::Host&, const SoundFormatRecord* input, HostStream*, const KelGuid*,
                                   HostDict*, SoundFormatRecord* output, HostStream** stream) override {
        SoundFormatRecord converted = *input;
        if (describe) describe(converted);
        *output = converted;
        *stream = new ScriptedStream(bytes, &readSizes, overReportAtRead);
        return kResOk;
    }
    KelResult createDecoder(hostkit::Host&, const KelGuid*, void**) override { return kResNoClass; }
};

// A file stream in memory that records the size of every Write.
class RecordingFile : public hostkit::MemoryStream {
public:
    std::vector<std::uint32_t> writeSizes;
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override {
        writeSizes.push_back(count);
        return MemoryStream::Write(data, count, actual);
    }
};

// A source that delivers the sound the test describes.
class TestSource : public hostkit::SourceReader {
public:
    TestSource() : SourceReader("TestSource") {}
    SoundFormatRecord description{};
    std::vector<std::uint8_t> data;
    std::vector<hostkit::SourceAnchor> anchors;
    std::vector<KelGuid> kinds{IKelReceptorSoundStream::kIid};
    // Fail GetReceptorTypeCount / GetReceptorType with this code when not 0.
    KelResult countFailure = 0;
    KelResult typeFailure = 0;

    KelResult KEL_CALL GetReceptorTypeCount(std::uint32_t* count) override {
        if (countFailure != 0) return countFailure;
        *count = static_cast<std::uint32_t>(kinds.size());
        return kResOk;
    }
    KelResult KEL_CALL GetReceptorType(std::int32_t index, KelGuid* iid) override {
        if (typeFailure != 0) return typeFailure;
        if (index < 0 || index >= static_cast<std::int32_t>(kinds.size())) return kResBadParameter;
        *iid = kinds[static_cast<std::size_t>(index)];
        return kResOk;
    }

protected:
    KelResult openSound(SoundFormatRecord& d, KelRef<HostStream>& stream, std::vector<hostkit::SourceAnchor>& a) override {
        d = description;
        stream.adopt(new hostkit::MemoryStream(data));
        a = anchors;
        return kResOk;
    }
};

// A plain 16-bit PCM description of frames sample frames.
inline SoundFormatRecord PcmDescription(std::int32_t rate, std::int32_t channels, std::int32_t frames) {
    SoundFormatRecord d{};
    d.sampleRate = rate;
    d.channels = channels;
    d.frameCount = frames;
    d.frameTotal = static_cast<std::uint32_t>(frames);
    d.bitsPerSample = 16;
    d.bytesPerSample = 2;
    d.bytesPerFrame = 2 * channels;
    d.dataSize = static_cast<std::uint32_t>(frames * channels * 2);
    d.bytesPerSecond = static_cast<std::uint32_t>(rate * channels * 2);
    return d;
}

inline std::uint32_t BigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) | (std::uint32_t{b.at(at + 2)} << 8) |
           std::uint32_t{b.at(at + 3)};
}
inline std::uint16_t BigEndian16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

// Header offsets of the fields the tests look at.
inline constexpr std::size_t kHeaderBytes = 324;
inline constexpr std::size_t kAnchorBytes = 36;

class ExportTest : public SessionTest {
protected:
    std::unique_ptr<hostkit::CodecHooks> makeCodecs() override {
        auto codecs = std::make_unique<TestConversion>();
        conversion_ = codecs.get();
        return codecs;
    }

    IKelWriter* newWriter() { return make<IKelWriter>(kAgentClassId, IKelWriter::kIid); }

    // A format object holding the description, made as the receptor makes one.
    HostFormat* newFormat(const SoundFormatRecord& d) { return new hostkit::FormatObject(d); }

    // An anchor list as the anchor receptor builds it.
    hostkit::Dict* newAnchorList(const std::vector<hostkit::SourceAnchor>& anchors) {
        auto* list = new hostkit::Dict();
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            auto* anchor = new hostkit::Dict();
            anchor->Put(kDictTypeInt32, &anchors[i].frame, kDictInt32Size, "Anchor_FrameStart");
            anchor->Put(kDictTypeText, anchors[i].label.c_str(), 0, "Anchor_Label");
            IKelUnknown* pointer = anchor;
            list->Put(kDictTypeInterface, &pointer, kDictInterfaceSize, std::to_string(i + 1).c_str());
            anchor->Release();
        }
        return list;
    }

    // WriteQrb on a fresh writer with the given pieces; the file is in `file`.
    // `arm` runs just before the call, after every object is made.
    KelResult writeQrb(const SoundFormatRecord& source, const std::vector<hostkit::SourceAnchor>* anchors,
                       RecordingFile& file, const std::function<void()>& arm = {}) {
        IKelWriter* writer = newWriter();
        if (writer == nullptr) return kResNotImplemented;
        auto* stream = new hostkit::MemoryStream();
        HostFormat* format = newFormat(source);
        hostkit::Dict* list = anchors != nullptr ? newAnchorList(*anchors) : nullptr;
        if (arm) arm();
        const KelResult r = writer->WriteQrb(stream, format, list, &file);
        if (list != nullptr) list->Release();
        format->Release();
        stream->Release();
        writer->Release();
        return r;
    }

    TestConversion* conversion_ = nullptr;
};

}  // namespace qrbtest
