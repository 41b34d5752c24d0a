// An export source over a sound file that libsndfile reads (WAV, AIFF, FLAC,
// ...): 16-bit interleaved native PCM, streamed from the file, and the
// file's cue points with their labels as anchors.
#pragma once

#include <string>

#include "source_reader.h"

namespace hostkit {

class SoundFileSource : public SourceReader {
public:
    explicit SoundFileSource(std::string path) : SourceReader("SoundFileSource"), path_(std::move(path)) {}

protected:
    KelResult openSound(SoundFormatRecord& description, HostStream** stream,
                        std::vector<SourceAnchor>& anchors) override;

private:
    std::string path_;
};

// Cue points of a WAV file: positions from the "cue " chunk, names from the
// "labl" chunks of its "LIST"/"adtl" chunk. False when the file is no RIFF WAVE.
bool ReadWavCues(const std::string& path, std::vector<SourceAnchor>& anchors);

}  // namespace hostkit
