// The codec adapters: decoding with libmpg123, encoding with LAME, sound
// files with libsndfile and resampling with libsoxr, behind the host kit's
// core.
#pragma once

#include <memory>
#include <string>

#include "hostkit/core/host.h"

namespace hostkit {

std::unique_ptr<CodecHooks> MakeCodecHooks();

// A stream of 16-bit PCM decoded from the MPEG frames of dataStream.
KelResult OpenMpegDecodingStream(Host& host, const KelGuid* compressionType, const SoundFormatRecord* input,
                                 HostStream* dataStream, SoundFormatRecord* output, HostStream** stream);

// The host kit's own conversion option: the MPEG bit rate in kbit/s.
inline constexpr char kHostKitBitRateOption[] = "HostKitBitRate";

// The sound in source converted into data of sampleType under the options.
KelResult OpenHostConversionStream(Host& host, const SoundFormatRecord* input, HostStream* source,
                                   const KelGuid* sampleType, HostDict* options, SoundFormatRecord* output,
                                   HostStream** stream);

// The decoder component for QRB data.
KelResult CreateMpegDecoder(Host& host, const KelGuid* iid, void** out);

// The file that holds the decoder component (the decoding library).
std::string DecoderComponentFile();

}  // namespace hostkit
