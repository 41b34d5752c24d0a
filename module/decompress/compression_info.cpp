// CQRBdcmp_IKelCompressionInfo: describes a QRB sound in compressed and in
// decompressed terms, from the private words kept when it was imported.
#include "compression_info.h"

#include "component/host_access.h"
#include "component/interface_object.h"
#include "component/object_factories.h"
#include "format/loop_words.h"
#include "format/sound_arithmetic.h"
#include "kel/module_interfaces.h"

namespace {

constexpr std::int32_t kBitsPerByte = 8;

class CQRBdcmp_IKelCompressionInfo : public QrbInterfaceObject<CQRBdcmp_IKelCompressionInfo, IKelCompressionInfo> {
public:
    KelResult KEL_CALL DescribeCompressed(HostFormat* format) override {
        return Describe(format, ComputeCompressedView);
    }
    KelResult KEL_CALL DescribeDecompressed(HostFormat* format) override {
        return Describe(format, ComputeDecompressedView);
    }
    KelResult KEL_CALL CompressionInfoOp5(void*, void*, void*, void*) override { return kResNotImplemented; }

private:
    KelResult Describe(HostFormat* format, void (*compute)(SoundFormatRecord&)) {
        KelRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        SoundFormatRecord d;
        r = services->GetFormat(format, &d);
        if (r != kResOk) return r;
        compute(d);
        // The services write into the format object this variable refers to.
        return services->StoreFormat(&d, &format);
    }
};

}  // namespace

void ComputeCompressedView(SoundFormatRecord& d) {
    // Loop points in milliseconds become sample frames, then move
    // proportionally into the compressed data.
    SetCompressedLoopWords(d, d.savedLoopStartMs, d.savedLoopEndMs);
    d.dataSize = d.savedDataSize;
    d.reserved = 0;
    d.carriedWord = 0;
    d.dataExtent = WrapAdd(d.dataOffset, d.savedDataSize);
    d.compressionType = kDecompressorClassId;
    d.bitsPerSample = 0;
}

void ComputeDecompressedView(SoundFormatRecord& d) {
    // Loop points in milliseconds become sample frames of the decoded sound.
    SetDecodedLoopWords(d);
    const std::uint32_t decodedSize = WrapMul(d.bytesPerFrame, d.frameCount);
    d.dataSize = decodedSize;
    d.reserved = 0;
    d.carriedWord = 0;
    d.dataExtent = WrapAdd(d.dataOffset, decodedSize);
    d.compressionType = kNullGuid;
    d.bitsPerSample = static_cast<std::int32_t>(WrapMul(d.bytesPerSample, kBitsPerByte));
}

KelResult KEL_CALL CreateDcmpCompressionInfo(IKelUnknown* classObject, void** out) {
    return CQRBdcmp_IKelCompressionInfo::Create(classObject, out);
}
