// Writes the seed inputs of a fuzz target into a folder:
//
//   fuzz_seeds TARGET OUTDIR [STREAMDIR...]
//
// The streams come from the folders named, then from the tests' own.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/support/seeds.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds TARGET OUTDIR [STREAMDIR...]\n");
        return 2;
    }
    std::vector<std::string> folders(argv + 3, argv + argc);
    folders.push_back(QRB_TEST_DATA);
    folders.push_back(std::string(QRB_TEST_DATA) + "/vectors");
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    for (const qrbfuzz::Seed& seed : qrbfuzz::MakeSeeds(argv[1], folders)) {
        std::ofstream file(out / seed.name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (out / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
