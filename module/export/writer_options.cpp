// The writer's default export options, which it hands to the host's sound
// conversion unread.
#include <cstdint>

#include "component/host_access.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "writer.h"

namespace {

// Must agree with the ListCompressors entry, whose size covers a single GUID; listing a second one
// means changing both.
constexpr std::int32_t kDefaultCompressorCount = 1;
constexpr std::int32_t kDefaultFrameRate = 22050;
constexpr std::int32_t kDefaultBitsPerSample = 16;

// The arguments of one Put. The value is untyped and only pointed to, so it must outlive the
// table, and type and size must match it by hand.
struct DefaultOption {
    const char* key;
    std::uint32_t type;
    const void* value;
    std::uint32_t size;
};

// Put in this order.
const DefaultOption kDefaultOptions[] = {
    {"NumCompressors", kDictTypeInt32, &kDefaultCompressorCount, kDictInt32Size},
    {"ListCompressors", kDictTypeGuidList, &kCompressorId, kDictGuidSize},
    {"PrefCompressor", kDictTypeGuid, &kCompressorId, kDictGuidSize},
    {"PrefFrameRate", kDictTypeInt32, &kDefaultFrameRate, kDictInt32Size},
    {"PrefBitsSample", kDictTypeInt32, &kDefaultBitsPerSample, kDictInt32Size},
};

// Stops at the first result other than kResOk, which can leave dict holding only the earlier
// entries.
KelResult FillDefaults(SoundServices* services, KelRef<HostDict>& dict) {
    KelResult r = services->NewDictionary(dict.put());
    if (r != kResOk) return r;
    for (const DefaultOption& option : kDefaultOptions) {
        r = dict->Put(option.type, option.value, option.size, option.key);
        if (r != kResOk) return r;
    }
    return kResOk;
}

}  // namespace

// Builds a new dictionary on each call. Past the null check, a failure leaves the caller's pointer
// null.
KelResult QRBAgent_IKelWriter::GetDefaultOptions(HostDict** options) {
    if (options == nullptr) return kResBadParameter;
    *options = nullptr;
    KelRef<SoundServices> services;
    KelResult r = NewSoundServices(classObject(), services);
    if (r != kResOk) return r;
    KelRef<HostDict> dict;
    // The local reference holds the dictionary until every Put has succeeded, so a half-filled one
    // never reaches the caller.
    r = FillDefaults(services.get(), dict);
    if (r != kResOk) return r;
    *options = dict.detach();
    return kResOk;
}
