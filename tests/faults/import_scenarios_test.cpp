// Fault sweeps of imports: the reader opening a QRB file and the stream
// reader delivering it, in every mode and receptor kind, with and without
// anchors.
#include <gtest/gtest.h>

#include "hostkit/core/host.h"
#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "sweep.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::FaultKind;
using hostkit::ReceptorMode;
using qrbfault::Expect;
using qrbfault::Outcome;
using qrbfault::Scenario;
using qrbfault::Site;

// Small pieces, so the data passes through several reads.
constexpr std::uint32_t kPiece = 1024;

enum class Kind { Stream, Buffer };
enum class Entry { Reader, StreamReader };

struct ImportCase {
    const char* name;
    Entry entry;
    ReceptorMode mode;
    Kind kind;
    bool anchors;
};

void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::uint8_t> MpegFrames() {
    return qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l2-fl13.bit"));
}

std::vector<std::uint8_t> QrbFile() {
    qrbtest::ImportQrbSpec spec;
    spec.sampleRate = 44100;
    spec.frameCount = 1152 * 6;
    spec.anchors = {{0, "start"}, {40, "a label longer than the thirty-two bytes of its field"}};
    spec.data = MpegFrames();
    return qrbtest::BuildImportQrb(spec);
}

// Feeds a receptor of the case's kind; the receptor and its anchor receptor
// are released before the run ends.
KelResult Deliver(hostkit::HostSession& session, const ImportCase& c, const std::string& path,
                  const std::vector<std::uint8_t>& bytes) {
    IKelUnknown* receptor = nullptr;
    KelGuid iid{};
    if (c.kind == Kind::Stream) {
        receptor = static_cast<IKelReceptorSoundStream*>(new hostkit::StreamSoundReceptor(c.mode, c.anchors, kPiece));
        iid = IKelReceptorSoundStream::kIid;
    } else {
        receptor = static_cast<IKelReceptorSoundBuffer*>(new hostkit::BufferSoundReceptor(c.mode, c.anchors, kPiece));
        iid = IKelReceptorSoundBuffer::kIid;
    }
    KelResult r = kResOk;
    if (c.entry == Entry::Reader) {
        KelRef<IKelReader> reader;
        r = session.module().get(kAgentClassId, reader);
        if (r == kResOk) {
            auto* file = new hostkit::FileRef(path);
            r = reader->SetFile(file);
            if (r == kResOk) r = reader->Import(receptor, &iid);
            file->Release();
            reader.reset();
        }
    } else {
        KelRef<IKelStreamReader> reader;
        r = session.module().get(kAgentClassId, reader);
        if (r == kResOk) {
            r = reader->ConnectReceptor(receptor, &iid);
            if (r == kResOk && c.anchors) {
                IKelUnknown* anchors = nullptr;
                r = receptor->QueryInterface(&IKelReceptorAnchor::kIid, reinterpret_cast<void**>(&anchors));
                if (r == kResOk) {
                    r = reader->ConnectReceptor(anchors, &IKelReceptorAnchor::kIid);
                    anchors->Release();
                }
            }
            if (r == kResOk) {
                auto* stream = new hostkit::MemoryStream(bytes);
                r = reader->ReadStream(stream);
                stream->Release();
            }
            reader.reset();
        }
    }
    receptor->Release();
    return r;
}

// The index of the header's closing seek: reads before it belong to the
// header and its anchors, reads after it to the data.
std::size_t HeaderEnd(const Site& site) {
    const std::vector<std::string>& trace = *site.trace;
    std::size_t i = 0;
    while (i < trace.size() && trace[i] != "HostStream::GetEnd") ++i;
    while (i < trace.size() && trace[i] != "HostStream::SetPosition") ++i;
    return i + 1;
}

// True once the host's decoder stands between the data and the receptor.
bool AfterDecoderInserted(const Site& site) {
    for (std::size_t i = 0; i + 1 < site.index && i < site.trace->size(); ++i)
        if ((*site.trace)[i] == "SoundServices::OpenDecodingStream") return true;
    return false;
}

std::optional<Expect> ImportExpect(const ImportCase& c, const Site& site) {
    // Its result is ignored by design: the anchors were delivered.
    if (site.is("Receptor::EndAnchors")) return qrbfault::ExpectSuccess();
    // The host's decoder reads and positions the data stream as it likes and
    // may take a failing stream for the end of the sound.
    if (c.mode == ReceptorMode::Decode && site.op.rfind("HostStream::", 0) == 0 && AfterDecoderInserted(site))
        return qrbfault::ExpectAny();
    if (!site.is("HostStream::Read") || site.kind == FaultKind::Fail) return std::nullopt;
    if (site.index < HeaderEnd(site)) {
        // A header field read short fails with the stream's code; a read
        // that succeeds with nothing leaves the field as it was.
        return site.kind == FaultKind::Short ? qrbfault::ExpectCode(kResEndOfData) : qrbfault::ExpectAny();
    }
    if (c.mode == ReceptorMode::Decode) return qrbfault::ExpectAny();  // the host decoder's own affair
    // The host's stream receptor takes an early end as the end of the sound;
    // the copy into buffers reports it.
    if (c.kind == Kind::Stream) return qrbfault::ExpectSuccess();
    return qrbfault::ExpectCode(kResEndOfData);
}

class ImportSweep : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportSweep, EveryFailureIsReportedAndNothingIsLeft) {
    const ImportCase c = GetParam();
    const std::vector<std::uint8_t> bytes = QrbFile();
    const std::string path = qrbtest::ScratchPath(std::string("fault_import_") + c.name + ".qrb");
    qrbtest::WriteFileBytes(path, bytes);
    Scenario s;
    s.name = std::string("import ") + c.name;
    s.codecs = c.mode == ReceptorMode::Decode;
    s.run = [c, path, bytes](hostkit::HostSession& session) {
        Outcome out;
        out.result = Deliver(session, c, path, bytes);
        return out;
    };
    s.expect = [c](const Site& site) { return ImportExpect(c, site); };
    qrbfault::Sweep(s);
}

const ImportCase kImports[] = {
    {"WholeFileStream", Entry::Reader, ReceptorMode::WholeFile, Kind::Stream, true},
    {"WholeFileBuffer", Entry::Reader, ReceptorMode::WholeFile, Kind::Buffer, true},
    {"PlainStream", Entry::Reader, ReceptorMode::Plain, Kind::Stream, true},
    {"PlainBuffer", Entry::Reader, ReceptorMode::Plain, Kind::Buffer, true},
    {"PlainStreamNoAnchors", Entry::Reader, ReceptorMode::Plain, Kind::Stream, false},
    {"PlainBufferNoAnchors", Entry::Reader, ReceptorMode::Plain, Kind::Buffer, false},
#ifdef QRB_FAULTS_WITH_CODECS
    {"DecodeStream", Entry::Reader, ReceptorMode::Decode, Kind::Stream, true},
    {"DecodeBuffer", Entry::Reader, ReceptorMode::Decode, Kind::Buffer, false},
#endif
    {"StreamReaderPlainBuffer", Entry::StreamReader, ReceptorMode::Plain, Kind::Buffer, true},
    {"StreamReaderWholeFileStream", Entry::StreamReader, ReceptorMode::WholeFile, Kind::Stream, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, ImportSweep, ::testing::ValuesIn(kImports),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

}  // namespace
