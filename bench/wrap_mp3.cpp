// qrb_bench_wrap IN.mp3 OUT.qrb: wraps the MPEG frames of an MP3 file into a
// QRB file through the module's writer and the host kit's MP3 source, for
// benchmark inputs made before the command line can do it.
#include <cstdio>
#include <string>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/codec/mp3_source.h"
#include "hostkit/core/host.h"
#include "hostkit/core/loader.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qrb_bench_wrap IN.mp3 OUT.qrb\n");
        return 2;
    }
    std::string error;
    auto session = hostkit::HostSession::open(hostkit::ModulePathBesideProgram(), &error, hostkit::MakeCodecHooks());
    if (!session) {
        std::fprintf(stderr, "qrb_bench_wrap: cannot load the module: %s\n", error.c_str());
        return 1;
    }
    KelRef<IKelWriter> writer;
    KelResult r = session->module().get(kAgentClassId, writer);
    if (r == kResOk) {
        auto* source = new hostkit::Mp3Source(argv[1]);
        r = writer->SetSource(source);
        auto* file = new hostkit::FileRef(argv[2]);
        if (r == kResOk) r = writer->ExportToFile(file);
        file->Release();
        source->Release();
        writer.reset();
    }
    if (r != kResOk) {
        std::fprintf(stderr, "qrb_bench_wrap: export failed (0x%08X)\n", static_cast<unsigned>(r));
        return 1;
    }
    return 0;
}
