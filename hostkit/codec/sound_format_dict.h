// The host's dictionary form of a sound description, as handed to a
// decompressor's CheckFormat.
#pragma once

#include "kel/host_services.h"
#include "kel/ref.h"
#include "kel/sound_format.h"

namespace hostkit {

inline constexpr char kSoundFormatSampleType[] = "SoundFormat_SampleType";
inline constexpr char kSoundFormatCompressionType[] = "SoundFormat_CompressionType";
inline constexpr char kSoundFormatSampleRate[] = "SoundFormat_SampleRate";
inline constexpr char kSoundFormatChannels[] = "SoundFormat_Channels";
inline constexpr char kSoundFormatBitsPerSample[] = "SoundFormat_BitsPerSample";

// A new dictionary describing the sound, held in `dict`.
KelResult NewSoundFormatDict(const SoundFormatRecord& description, KelRef<HostDict>& dict);

}  // namespace hostkit
