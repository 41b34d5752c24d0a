/*
 * Turns a sound description into a new dictionary of two GUIDs and three 32-bit integers, entered
 * in a fixed order that the dictionary keeps.
 */
#include "sound_format_dict.h"

#include <utility>

#include "hostkit/core/dict.h"
#include "kel/ref.h"

namespace hostkit {

KelResult NewSoundFormatDict(const SoundFormatRecord& d, KelRef<HostDict>& dict) {
    // The output is emptied first and filled only after the last Put succeeds, so the caller gets
    // a whole dictionary or none.
    dict.reset();
    auto made = KelRef<HostDict>::Adopt(new Dict());
    KelResult r = made->Put(kDictTypeGuid, &d.sampleType, kDictGuidSize, kSoundFormatSampleType);
    if (r == kResOk) r = made->Put(kDictTypeGuid, &d.compressionType, kDictGuidSize, kSoundFormatCompressionType);
    if (r == kResOk) r = made->Put(kDictTypeInt32, &d.sampleRate, kDictInt32Size, kSoundFormatSampleRate);
    if (r == kResOk) r = made->Put(kDictTypeInt32, &d.channels, kDictInt32Size, kSoundFormatChannels);
    if (r == kResOk) r = made->Put(kDictTypeInt32, &d.bitsPerSample, kDictInt32Size, kSoundFormatBitsPerSample);
    if (r != kResOk) return r;
    dict = std::move(made);
    return kResOk;
}

}  // namespace hostkit
