// Arbitrary bytes as a QRB file, imported through the stream reader's
// ReadStream in every mode and receptor kind, with and without an anchor
// receptor. Every import must end with a result and release everything.
#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/fuzz/support/linked_module.h"

namespace {

constexpr std::uint32_t kPiece = 4096;
constexpr int kModes = 3;

}  // namespace

QRB_FUZZ_TARGET(import) {
    qrbfuzz::FuzzInput input(data, size);
    // The first byte picks the case and the rest is the file. Byte 4 gives mode 4 % 3 = 1, buffers
    // since 4 / 3 = 1 is odd, and anchors since the top bit is clear. Byte 0x85 (133) gives mode 1
    // too, but a stream receptor since 133 / 3 = 44 is even, and no anchors.
    const std::uint8_t choice = input.byte();
    const auto mode = static_cast<hostkit::ReceptorMode>(choice % kModes);
    const bool buffers = (choice / kModes) % 2 != 0;
    const bool anchors = (choice & 0x80) == 0;
    const std::vector<std::uint8_t> file = input.rest();
    {
        qrbfuzz::LinkedModule module(qrbfuzz::CodecsIfBuilt());
        qrbfuzz::Check(module.started(), "the module does not start");
        // The reader is given receptor together with the iid that names its interface. The typed
        // pointers serve received(), and only the one that buffers selects is set.
        IKelUnknown* receptor = nullptr;
        KelGuid iid{};
        std::size_t delivered = 0;
        hostkit::StreamSoundReceptor* streamReceptor = nullptr;
        hostkit::BufferSoundReceptor* bufferReceptor = nullptr;
        if (buffers) {
            bufferReceptor = new hostkit::BufferSoundReceptor(mode, anchors, kPiece);
            receptor = static_cast<IKelReceptorSoundBuffer*>(bufferReceptor);
            iid = IKelReceptorSoundBuffer::kIid;
        } else {
            streamReceptor = new hostkit::StreamSoundReceptor(mode, anchors, kPiece);
            receptor = static_cast<IKelReceptorSoundStream*>(streamReceptor);
            iid = IKelReceptorSoundStream::kIid;
        }
        KelRef<IKelStreamReader> reader;
        if (module.get(kAgentClassId, reader) == kResOk) {
            KelResult r = reader->ConnectReceptor(receptor, &iid);
            if (r == kResOk && anchors) {
                IKelUnknown* anchor = nullptr;
                // The same receptor is asked for its anchor interface; the reference this yields
                // is released after the connect call.
                if (receptor->QueryInterface(&IKelReceptorAnchor::kIid, reinterpret_cast<void**>(&anchor)) == kResOk) {
                    reader->ConnectReceptor(anchor, &IKelReceptorAnchor::kIid);
                    anchor->Release();
                }
            }
            auto* stream = new hostkit::MemoryStream(file);
            // Any result is accepted, a refusal included; only the size delivered and what is left
            // alive are checked.
            r = reader->ReadStream(stream);
            stream->Release();
            reader.reset();
            // Read while this function still holds its own reference to the receptor.
            delivered = buffers ? bufferReceptor->received().bytes.size() : streamReceptor->received().bytes.size();
            // Undecoded data never grows: at most the file's own bytes arrive.
            if (mode != hostkit::ReceptorMode::Decode) qrbfuzz::Check(delivered <= file.size(), "more bytes than the file");
            (void)r;
        }
        // Must precede the check below, which expects no host object to be left.
        receptor->Release();
        qrbfuzz::Check(module.allReleased(), "objects left after an import");
    }
    return 0;
}
