#include "sound_file_writer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hostkit/codec/flac_cue_sheet.h"
#include "hostkit/core/file_open.h"
#include "hostkit/core/system_error.h"

namespace hostkit {

namespace {

struct KindName {
    const char* extension;
    SoundFileWriter::Kind kind;
};

// Extensions are in lower case with their dot, the form KindOf brings a name into before
// comparing.
static const KindName kKindNames[] = {
    {".wav", SoundFileWriter::Kind::Wav},   {".wave", SoundFileWriter::Kind::Wav},
    {".aif", SoundFileWriter::Kind::Aiff},  {".aiff", SoundFileWriter::Kind::Aiff},
    {".flac", SoundFileWriter::Kind::Flac},
};

int SndfileFormat(SoundFileWriter::Kind kind) {
    switch (kind) {
        case SoundFileWriter::Kind::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case SoundFileWriter::Kind::Aiff: return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        case SoundFileWriter::Kind::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    }
    return 0;
}

// RIFF chunk layout of the cue points: a "cue " chunk of 24-byte points and
// a "LIST" chunk of type "adtl" with one "labl" chunk per point.
constexpr std::uint32_t kCuePointBytes = 24;
constexpr std::uint32_t kWord = 4;
// The size of a RIFF or FORM file, after its tag: what follows it.
constexpr std::uint32_t kFileSizeOffset = 4;
constexpr std::uint32_t kFileHeaderBytes = 8;
// Marker IDs are 16 bits; two stand for the loop.
constexpr std::size_t kMaxAiffMarkers = 65535 - 2;

// Shifting makes the byte order independent of the host: 0x1234 is appended as 34 12 00 00.
void PutLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutBe32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

enum class ByteOrder { Little, Big };

// Adds chunks after the end of a finished RIFF or FORM file (after a pad
// byte to an even length), through the stream libsndfile wrote it by, and
// makes its size say so: 0, or the system's error number of the step that
// failed.
int AppendChunks(std::FILE* file, const std::string& chunks, ByteOrder order) {
    if (fseeko64(file, 0, SEEK_END) != 0) return errno;
    const long long end = ftello64(file);
    if (end < 0) return errno;
    std::uint64_t size = static_cast<std::uint64_t>(end);
    std::string tail;
    if (size % 2 != 0) tail.push_back('\0');
    tail += chunks;
    size += tail.size();
    std::string fileSize;
    const auto value = static_cast<std::uint32_t>(size - kFileHeaderBytes);
    order == ByteOrder::Little ? PutLe32(fileSize, value) : PutBe32(fileSize, value);
    int error = WriteToCFile(file, tail.data(), tail.size());
    if (error == 0) error = fseeko64(file, kFileSizeOffset, SEEK_SET) == 0 ? 0 : errno;
    if (error == 0) error = WriteToCFile(file, fileSize.data(), fileSize.size());
    return error;
}

// Fails a step with the system's error number it left.
bool Failed(int error) {
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace

bool SoundFileWriter::KindOf(const std::string& name, Kind& kind) {
    std::string extension = std::filesystem::u8path(name).extension().u8string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const KindName& k : kKindNames) {
        if (extension != k.extension) continue;
        kind = k.kind;
        return true;
    }
    return false;
}

SoundFileWriter::SoundFileWriter(std::string path, Kind kind, int rate, int channels, std::vector<SoundCue> cues)
    : path_(std::move(path)), kind_(kind), rate_(rate), channels_(channels), cues_(std::move(cues)) {}

std::size_t SoundFileWriter::maxCues() const {
    switch (kind_) {
        case Kind::Flac: return kMaxFlacCueTracks;
        case Kind::Aiff: return kMaxAiffMarkers;
        case Kind::Wav: break;
    }
    return SIZE_MAX;
}

SoundFileWriter::~SoundFileWriter() = default;

// libsndfile and the streams leave the system's error of a failed file call
// behind (errno, or on Windows the last Windows error); each step clears it
// first, so a stale one is not kept.
bool SoundFileWriter::fail(std::string error) {
    error_ = std::move(error);
    systemError_ = LastSystemError();
    return false;
}

bool SoundFileWriter::open() {
    SF_INFO info{};
    info.samplerate = rate_;
    info.channels = channels_;
    info.format = SndfileFormat(kind_);
    ClearSystemError();
    if (!handle_.open(path_, SFM_WRITE, info)) {
        if (handle_.file() == nullptr) return fail(std::string("cannot write the sound file: ") + std::strerror(errno));
        return fail(std::string("cannot write the sound file: ") + sf_strerror(nullptr));
    }
    file_ = handle_.sound();
    if (cues_.size() > maxCues()) cues_.resize(maxCues());
    if (kind_ == Kind::Aiff && (!cues_.empty() || looped_)) return setAiffMarkers();
    if (kind_ == Kind::Wav && looped_ && !SetWavLoop(file_, loop_)) return fail("cannot write the loop");
    return true;
}

bool SoundFileWriter::write(const std::int16_t* frames, std::uint64_t count) {
    if (count == 0) return true;
    ClearSystemError();
    if (sf_writef_short(file_, frames, static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
        return fail(std::string("cannot write the sound file: ") + sf_strerror(file_));
    frames_ += count;
    return true;
}

// libsndfile writes AIFF markers, names included; it takes them before any
// sample is written.
// The loop's two markers come first: libsndfile takes the first two
// markers of a file with a sustain loop for the loop's own.
bool SoundFileWriter::setAiffMarkers() {
    std::vector<SoundCue> markers;
    if (looped_) {
        markers.push_back(SoundCue{loop_.start, kAiffLoopStartName});
        markers.push_back(SoundCue{loop_.end, kAiffLoopEndName});
    }
    markers.insert(markers.end(), cues_.begin(), cues_.end());
    std::vector<SF_CUE_POINT> points(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SF_CUE_POINT& p = points[i];
        p = SF_CUE_POINT{};
        p.indx = static_cast<std::int32_t>(i + 1);
        p.position = markers[i].frame;
        p.sample_offset = markers[i].frame;
        std::strncpy(p.name, markers[i].label.c_str(), sizeof(p.name) - 1);
    }
    std::vector<unsigned char> block(sizeof(std::uint32_t) + points.size() * sizeof(SF_CUE_POINT));
    const auto count = static_cast<std::uint32_t>(points.size());
    std::memcpy(block.data(), &count, sizeof(count));
    std::memcpy(block.data() + sizeof(count), points.data(), points.size() * sizeof(SF_CUE_POINT));
    if (sf_command(file_, SFC_SET_CUE, block.data(), static_cast<int>(block.size())) != SF_TRUE)
        return fail("cannot write the markers");
    return true;
}

bool SoundFileWriter::finish() {
    ClearSystemError();
    const int closed = handle_.closeSound();
    file_ = nullptr;
    if (closed != 0) return fail("cannot finish the sound file");
    if (kind_ == Kind::Wav && !cues_.empty() && !appendWavCues()) return false;
    if (kind_ == Kind::Aiff && looped_ && !appendAiffInstrument()) return false;
    if (kind_ == Kind::Flac && !cues_.empty() && !addFlacCueSheet()) return false;
    ClearSystemError();
    if (!handle_.closeFile()) return fail("cannot finish the sound file");
    return true;
}

// libsndfile writes no INST chunk: it goes after the sound, naming the
// loop's two markers (the first two), and the FORM grows by it.
bool SoundFileWriter::appendAiffInstrument() {
    ClearSystemError();
    if (Failed(AppendChunks(handle_.file(), AiffInstrumentChunk(kAiffLoopStartId, kAiffLoopEndId), ByteOrder::Big)))
        return fail("cannot add the loop");
    return true;
}

bool SoundFileWriter::addFlacCueSheet() {
    std::vector<std::uint64_t> offsets;
    for (const SoundCue& c : cues_) offsets.push_back(c.frame);
    std::string why;
    ClearSystemError();
    if (!AddFlacCueSheet(handle_.file(), frames_, offsets, cueSheetComment_, why)) return fail("cannot add the cue sheet: " + why);
    return true;
}

bool SoundFileWriter::appendWavCues() {
    std::string cue = "cue ";
    PutLe32(cue, kWord + kCuePointBytes * static_cast<std::uint32_t>(cues_.size()));
    PutLe32(cue, static_cast<std::uint32_t>(cues_.size()));
    for (std::size_t i = 0; i < cues_.size(); ++i) {
        PutLe32(cue, static_cast<std::uint32_t>(i + 1));  // name
        PutLe32(cue, cues_[i].frame);                    // position
        cue += "data";                                   // chunk
        PutLe32(cue, 0);                                 // chunk start
        PutLe32(cue, 0);                                 // block start
        PutLe32(cue, cues_[i].frame);                    // sample offset
    }
    std::string labels = "adtl";
    for (std::size_t i = 0; i < cues_.size(); ++i) {
        std::string text = cues_[i].label;
        text.push_back('\0');
        labels += "labl";
        PutLe32(labels, kWord + static_cast<std::uint32_t>(text.size()));
        PutLe32(labels, static_cast<std::uint32_t>(i + 1));
        labels += text;
        if (text.size() % 2 != 0) labels.push_back('\0');
    }
    std::string list = "LIST";
    PutLe32(list, static_cast<std::uint32_t>(labels.size()));
    list += labels;

    // The chunks go after what libsndfile wrote, through the same stream.
    ClearSystemError();
    if (Failed(AppendChunks(handle_.file(), cue + list, ByteOrder::Little))) return fail("cannot add the cue points");
    return true;
}

bool WriteSoundFile(const std::string& path, SoundFileWriter::Kind kind, int rate, int channels,
                    const std::vector<std::int16_t>& samples, const std::vector<SoundCue>& cues) {
    SoundFileWriter writer(path, kind, rate, channels, cues);
    // Avoids dividing by zero, and drops an incomplete last frame: 7 stereo samples are written as
    // 3 frames.
    const std::uint64_t frames = channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    // Stops at the first failing step; if that is write, the writer's destructor closes the file.
    return writer.open() && writer.write(samples.data(), frames) && writer.finish();
}

}  // namespace hostkit
