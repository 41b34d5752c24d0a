// A sound file written through libsndfile, of the kind its extension names
// (WAV, AIFF, FLAC), with labelled cue points where the kind has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sndfile.h>

namespace qrbtool {

struct CuePoint {
    std::uint32_t frame = 0;
    std::string label;
};

class SoundWriter {
public:
    // Throws a ToolError (about `target`, the name the user gave) when the
    // extension names no kind or the file cannot be made.
    // The cue points go in when the file is finished; a kind without them
    // drops them.
    SoundWriter(const std::string& path, const std::string& target, int rate, int channels,
                std::vector<CuePoint> cues);
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // False when the kind keeps no cue points (FLAC).
    bool keepsCues() const { return kind_ != Kind::Flac; }
    // Interleaved 16-bit frames.
    void write(const std::int16_t* frames, std::uint64_t count);
    // Closes the file with its cue points.
    void finish();

private:
    enum class Kind { Wav, Aiff, Flac };
    void setAiffMarkers();
    void appendWavCues();

    std::string path_;
    std::string target_;
    Kind kind_ = Kind::Wav;
    std::vector<CuePoint> cues_;
    SNDFILE* file_ = nullptr;
};

}  // namespace qrbtool
