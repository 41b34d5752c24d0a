// One fuzz target body, built two ways: as libFuzzer's entry point in the
// fuzz build, and registered by name for the regression replay that runs in
// every native build.
//
//   QRB_FUZZ_TARGET(frames) { ... data, size ...; return 0; }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrbfuzz {

using FuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

// Reports a broken invariant: aborts in the fuzz build (a finding), fails
// the current test in the replay.
void Check(bool ok, const char* what);

using FailureHook = void (*)(const char* what);
void SetFailureHook(FailureHook hook);

struct Registration {
    Registration(const char* name, FuzzBody body);
};
// The body registered under name, or null.
FuzzBody Find(const std::string& name);
// The names of every registered body, sorted.
std::vector<std::string> Names();

}  // namespace qrbfuzz

#ifdef QRB_FUZZ_BUILD
#define QRB_FUZZ_TARGET(name)                                                                   \
    static int QrbFuzzBody_##name(const std::uint8_t* data, std::size_t size);                   \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {          \
        return QrbFuzzBody_##name(data, size);                                                   \
    }                                                                                            \
    static int QrbFuzzBody_##name(const std::uint8_t* data, std::size_t size)
#else
#define QRB_FUZZ_TARGET(name)                                                                   \
    static int QrbFuzzBody_##name(const std::uint8_t* data, std::size_t size);                   \
    static const ::qrbfuzz::Registration QrbFuzzRegistration_##name(#name, QrbFuzzBody_##name);  \
    static int QrbFuzzBody_##name(const std::uint8_t* data, std::size_t size)
#endif
