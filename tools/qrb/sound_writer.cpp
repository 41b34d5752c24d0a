/*
 * Writes 16-bit sound through libsndfile and adds labelled cue points in the way each kind needs.
 * AIFF markers are handed to libsndfile in the constructor, ahead of the samples; WAV chunks are
 * appended by hand in finish(), after libsndfile has closed the file. The calls run constructor,
 * write() as often as needed, then finish() once. An object destroyed without finish() closes the
 * file but leaves the WAV cue points out. Failures name target_, while path_ is the file that is
 * written.
 */
#include "sound_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tool_error.h"

namespace qrbtool {

namespace {

struct KindName {
    const char* extension;
    int format;
};

// Extensions stand here in lower case, because the lookup lowers only the name it is given.
static const KindName kKinds[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},  {".wave", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, {".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
};

// RIFF chunk layout of the cue points: a "cue " chunk of 24-byte points and
// a "LIST" chunk of type "adtl" with one "labl" chunk per point.
constexpr std::uint32_t kCuePointBytes = 24;
constexpr std::uint32_t kWord = 4;
constexpr std::uint32_t kRiffSizeOffset = 4;
constexpr std::uint32_t kRiffHeaderBytes = 8;

void PutLe32(std::string& out, std::uint32_t v) {
    // Shifts the lowest byte out first, so the result is little-endian on any machine: 0x0102
    // gives 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

SoundWriter::SoundWriter(const std::string& path, const std::string& target, int rate, int channels,
                         std::vector<CuePoint> cues)
    : path_(path), target_(target), cues_(std::move(cues)) {
    const std::string extension = Lower(std::filesystem::path(target).extension().string());
    int format = 0;
    for (const KindName& k : kKinds)
        if (extension == k.extension) format = k.format;
    if (format == 0) throw ToolError(target, "the extension names no sound file kind (use .wav, .aiff or .flac)");
    const int major = format & SF_FORMAT_TYPEMASK;
    kind_ = major == SF_FORMAT_WAV ? Kind::Wav : major == SF_FORMAT_AIFF ? Kind::Aiff : Kind::Flac;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // libsndfile leaves the system's error number of a failed file call.
    errno = 0;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr)
        throw WriteFailure(target, errno, std::string("cannot write the sound file: ") + sf_strerror(nullptr));
    if (kind_ == Kind::Aiff && !cues_.empty()) setAiffMarkers();
}

SoundWriter::~SoundWriter() {
    if (file_ != nullptr) sf_close(file_);
}

void SoundWriter::write(const std::int16_t* frames, std::uint64_t count) {
    if (count == 0) return;
    errno = 0;
    // The count is in frames, not samples: a stereo frame is two values. A short write is a
    // failure.
    if (sf_writef_short(file_, frames, static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
        throw WriteFailure(target_, errno, std::string("cannot write the sound file: ") + sf_strerror(file_));
}

// libsndfile writes AIFF markers, names included; it takes them before any
// sample is written.
void SoundWriter::setAiffMarkers() {
    std::vector<SF_CUE_POINT> points(cues_.size());
    for (std::size_t i = 0; i < cues_.size(); ++i) {
        SF_CUE_POINT& p = points[i];
        p = SF_CUE_POINT{};
        p.indx = static_cast<std::int32_t>(i + 1);
        p.position = cues_[i].frame;
        p.sample_offset = cues_[i].frame;
        // The zeroed entry and the -1 keep the name terminated; a longer label is cut to what
        // fits.
        std::strncpy(p.name, cues_[i].label.c_str(), sizeof(p.name) - 1);
    }
    // Laid out like SF_CUES, a 32-bit count and then the points, but sized for this list rather
    // than for that struct's fixed array.
    std::vector<unsigned char> block(sizeof(std::uint32_t) + points.size() * sizeof(SF_CUE_POINT));
    const auto count = static_cast<std::uint32_t>(points.size());
    std::memcpy(block.data(), &count, sizeof(count));
    std::memcpy(block.data() + sizeof(count), points.data(), points.size() * sizeof(SF_CUE_POINT));
    if (sf_command(file_, SFC_SET_CUE, block.data(), static_cast<int>(block.size())) != SF_TRUE)
        throw ToolError(target_, "cannot write the markers");
}

void SoundWriter::finish() {
    errno = 0;
    const int closed = sf_close(file_);
    // Cleared before the check, so that the destructor does not close the handle a second time
    // when this throws.
    file_ = nullptr;
    if (closed != 0) throw WriteFailure(target_, errno, "cannot finish the sound file");
    if (kind_ == Kind::Wav && !cues_.empty()) appendWavCues();
}

void SoundWriter::appendWavCues() {
    const std::vector<CuePoint>& cues = cues_;
    std::string cue = "cue ";
    // A chunk's size leaves out the 8 bytes of its id and size: two points give 4 + 2 * 24 = 52.
    PutLe32(cue, kWord + kCuePointBytes * static_cast<std::uint32_t>(cues.size()));
    PutLe32(cue, static_cast<std::uint32_t>(cues.size()));
    for (std::size_t i = 0; i < cues.size(); ++i) {
        PutLe32(cue, static_cast<std::uint32_t>(i + 1));  // name
        PutLe32(cue, cues[i].frame);                     // position
        cue += "data";                                   // chunk
        PutLe32(cue, 0);                                 // chunk start
        PutLe32(cue, 0);                                 // block start
        PutLe32(cue, cues[i].frame);                     // sample offset
    }
    std::string labels = "adtl";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        std::string text = cues[i].label;
        text.push_back('\0');
        labels += "labl";
        // The size counts the point's number and the text with its terminator, but not the pad
        // byte: "Hi" gives 4 + 3 = 7, and one pad byte follows.
        PutLe32(labels, kWord + static_cast<std::uint32_t>(text.size()));
        // The same number as in the cue chunk ties the label to its point.
        PutLe32(labels, static_cast<std::uint32_t>(i + 1));
        labels += text;
        if (text.size() % 2 != 0) labels.push_back('\0');
    }
    std::string list = "LIST";
    PutLe32(list, static_cast<std::uint32_t>(labels.size()));
    list += labels;

    errno = 0;
    // Opening with both in and out keeps what libsndfile wrote; ate starts at the end, so tellp
    // gives the size.
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    if (!file) throw WriteFailure(target_, errno, "cannot add the cue points");
    std::uint64_t size = static_cast<std::uint64_t>(file.tellp());
    // RIFF chunks start at even offsets.
    if (size % 2 != 0) {
        file.put('\0');
        ++size;
    }
    file.write(cue.data(), static_cast<std::streamsize>(cue.size()));
    file.write(list.data(), static_cast<std::streamsize>(list.size()));
    size += cue.size() + list.size();
    std::string riffSize;
    // The RIFF size leaves out its own 8-byte header, so a file of 1000 bytes records 992. It is
    // patched last, when the full length is known.
    PutLe32(riffSize, static_cast<std::uint32_t>(size - kRiffHeaderBytes));
    file.seekp(kRiffSizeOffset);
    file.write(riffSize.data(), static_cast<std::streamsize>(riffSize.size()));
    // Writes are buffered and may fail only when they reach the system, so both the flush and the
    // close are checked.
    if (!file.flush()) throw WriteFailure(target_, errno, "cannot add the cue points");
    file.close();
    if (file.fail()) throw WriteFailure(target_, errno, "cannot add the cue points");
}

}  // namespace qrbtool
