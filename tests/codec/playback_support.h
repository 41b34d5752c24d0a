// Helpers of the playback tests: encoded fixtures in memory streams, their
// frame lists, and decoding through the module's decompressor.
#pragma once

#include <gtest/gtest.h>
#include <mpg123.h>

#include <fstream>
#include <string>
#include <vector>

#include "hostkit/codec/decoder_component.h"
#include "hostkit/core/memory_stream.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "tests/support/frame_list.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace qrbtest {

inline std::vector<std::uint8_t> ReadDataFile(const std::string& name) {
    return ReadFileBytes(DataPath(name));
}

inline KelRef<hostkit::MemoryStream> StreamOf(const std::vector<std::uint8_t>& bytes) {
    return KelRef<hostkit::MemoryStream>::Adopt(new hostkit::MemoryStream(bytes));
}

struct Direct {
    std::vector<std::uint8_t> pcm;
    long rate = 0;
    int channels = 0;
};

// libmpg123 decoding the vector file itself: 16-bit signed, gapless.
inline Direct DecodeDirectly(const std::string& path) {
    Direct out;
    mpg123_init();
    int error = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    EXPECT_EQ(mpg123_open(mh, path.c_str()), MPG123_OK);
    std::vector<unsigned char> buffer(8192);
    for (;;) {
        std::size_t done = 0;
        const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
        out.pcm.insert(out.pcm.end(), buffer.begin(), buffer.begin() + done);
        if (r == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(mh, &out.rate, &out.channels, &encoding);
        } else if (r != MPG123_OK) {
            break;
        }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return out;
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
