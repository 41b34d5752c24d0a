// A 16-bit sound file written through libsndfile (WAV, AIFF or FLAC) with
// labelled cue points: AIFF markers, in a WAV file a "cue " chunk and a
// LIST/adtl chunk of "labl" labels after the data, in a FLAC file a
// CUESHEET block (and the labels in a CUESHEET Vorbis comment the caller
// writes); and a loop: a WAV "smpl" chunk, an AIFF INST sustain loop on two
// markers of its own.
// The tool's decode and the tests' fixtures write their sound files with it.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/codec/sound_file_handle.h"
#include "hostkit/codec/sound_file_loops.h"

namespace hostkit {

struct SoundCue {
    std::uint32_t frame = 0;
    std::string label;
};

class SoundFileWriter {
public:
    enum class Kind { Wav, Aiff, Flac };

    // The kind a file name's extension names (.wav, .wave, .aif, .aiff,
    // .flac, in any case); false for none.
    static bool KindOf(const std::string& name, Kind& kind);

    // Each step returns false when it fails, and error() then says what
    // failed in a few words. The cue points go in when the file is
    // finished; a kind without them drops them.
    SoundFileWriter(std::string path, Kind kind, int rate, int channels, std::vector<SoundCue> cues);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Before open: the loop to write, and the text of a FLAC file's CUESHEET
    // Vorbis comment.
    void setLoop(const SoundLoop& loop) { loop_ = loop, looped_ = true; }
    void setCueSheetComment(std::string text) { cueSheetComment_ = std::move(text); }

    bool open();
    // Interleaved 16-bit frames.
    bool write(const std::int16_t* frames, std::uint64_t count);
    // Closes the file with its cue points.
    bool finish();

    // The most cue points the kind keeps; those past it are left out.
    std::size_t maxCues() const;
    const std::string& error() const { return error_; }
    // The system's error number of the failed step, 0 when it left none.
    int systemError() const { return systemError_; }

private:
    bool fail(std::string error);
    bool setAiffMarkers();
    bool appendWavCues();
    bool appendAiffInstrument();
    bool addFlacCueSheet();

    std::string path_;
    Kind kind_;
    int rate_;
    int channels_;
    std::vector<SoundCue> cues_;
    SoundFileHandle handle_;
    SoundLoop loop_;
    bool looped_ = false;
    std::string cueSheetComment_;
    std::uint64_t frames_ = 0;
    SNDFILE* file_ = nullptr;
    std::string error_;
    int systemError_ = 0;
};

// A whole 16-bit sound file at once; false when it cannot be written.
bool WriteSoundFile(const std::string& path, SoundFileWriter::Kind kind, int rate, int channels,
                    const std::vector<std::int16_t>& samples, const std::vector<SoundCue>& cues = {});

}  // namespace hostkit
