// An export source over a sound file that libsndfile reads (WAV, AIFF, FLAC,
// ...): 16-bit interleaved native PCM, streamed from the file, the file's
// cue points with their labels as anchors (a FLAC file's cue sheet tracks),
// and its loop (a WAV "smpl" loop or an AIFF sustain loop) as the
// description's loop frames. Labels are the bytes the file holds.
#pragma once

#include <string>

#include "hostkit/core/source_reader.h"

namespace hostkit {

class SoundFileSource : public SourceReader {
public:
    // With mixToStereo, a sound of more than two channels is mixed down to
    // two (see MixDownToStereo); without, it is refused (kResHostBadFormat).
    explicit SoundFileSource(std::string path, bool mixToStereo = false)
        : SourceReader("SoundFileSource"), path_(std::move(path)), mix_(mixToStereo) {}

    // The text of a FLAC file's CUESHEET Vorbis comment, once the sound is
    // open; empty for none.
    const std::string& cueSheetComment() const { return cueSheetComment_; }

protected:
    KelResult openSound(SoundFormatRecord& description, KelRef<HostStream>& stream,
                        std::vector<SourceAnchor>& anchors) override;

private:
    std::string path_;
    bool mix_;
    std::string cueSheetComment_;
};

// The channel count of a sound file libsndfile reads, 0 when it cannot.
int SoundFileChannels(const std::string& path);
// Why libsndfile cannot read a sound file, in its own words; "" when it can.
std::string SoundFileReadError(const std::string& path);

// One frame of `channels` samples mixed down to two: the first channel to
// the left, the second to the right, every other one to both at half
// weight, scaled so that full scale stays within range.
void MixDownToStereo(const std::int16_t* in, int channels, std::int16_t* out);

// Cue points of a WAV file: positions from the "cue " chunk, names from the
// "labl" chunks of its "LIST"/"adtl" chunk. False when the file is no RIFF WAVE.
bool ReadWavCues(const std::string& path, std::vector<SourceAnchor>& anchors);

}  // namespace hostkit
