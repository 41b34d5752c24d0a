// Helpers of the playback tests: encoded fixtures in memory streams, their
// frame lists, and decoding through the module's decompressor.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "decoder_component.h"
#include "kel/ref.h"
#include "kel/module_interfaces.h"
#include "session_fixture.h"
#include "streams.h"
#include "frame_list.h"
#include "qrb_builder_import.h"

namespace qrbtest {

inline std::vector<std::uint8_t> ReadDataFile(const std::string& name) {
    return ReadFileBytes(DataPath(name));
}

inline KelRef<hostkit::MemoryStream> StreamOf(const std::vector<std::uint8_t>& bytes) {
    return KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(bytes));
}

// Decodes through Decompress until the end of the sound; the result of the
// last call goes to *last.
inline std::vector<std::uint8_t> DecodeRest(IKelSoundDecompress* d, KelResult* last = nullptr,
                                            std::uint32_t block = 5000) {
    std::vector<std::uint8_t> pcm;
    std::vector<std::uint8_t> buffer(block);
    for (int guard = 0; guard < 1000000; ++guard) {
        hostkit::DecoderOutputBuffer out{buffer.data(), block};
        std::uint32_t count = 0;
        const KelResult r = d->Decompress(&out, &count);
        pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + count);
        if (r != kResOk) {
            if (last != nullptr) *last = r;
            return pcm;
        }
    }
    ADD_FAILURE() << "decoding did not end";
    return pcm;
}

// Counts the calls of one operation in the fault trace.
inline int CallsOf(const std::string& operation) {
    int n = 0;
    for (const std::string& op : hostkit::Faults::instance().trace()) n += op == operation ? 1 : 0;
    return n;
}

}  // namespace qrbtest
