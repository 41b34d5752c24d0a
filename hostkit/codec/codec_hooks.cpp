/*
 * Binds the host core's codec interface to this directory's free functions: a stateless adapter
 * forwards each call with its arguments and result unchanged, so checks and ownership rules stay
 * in those functions.
 */
#include "codec_hooks.h"

#include "kel/ids.h"

namespace hostkit {

namespace {

class Codecs : public CodecHooks {
public:
    // The registered file is the one libmpg123 was loaded from, or the plain name "libmpg123" when
    // the lookup gives an empty path.
    void attach(Host& host) override { host.setComponentFile(kDecoderClassId, DecoderComponentFile()); }
    KelResult openDecodingStream(Host& host, const KelGuid* compressionType, const SoundFormatRecord* input,
                                 HostStream* dataStream, SoundFormatRecord* output, HostStream** stream) override {
        return OpenMpegDecodingStream(host, compressionType, input, dataStream, output, stream);
    }
    KelResult openConversionStream(Host& host, const SoundFormatRecord* input, HostStream* source,
                                   const KelGuid* sampleType, HostDict* options, SoundFormatRecord* output,
                                   HostStream** stream) override {
        return OpenHostConversionStream(host, input, source, sampleType, options, output, stream);
    }
    KelResult createDecoder(Host& host, const KelGuid* iid, void** out) override {
        return CreateMpegDecoder(host, iid, out);
    }
};

}  // namespace

std::unique_ptr<CodecHooks> MakeCodecHooks() { return std::make_unique<Codecs>(); }

}  // namespace hostkit
