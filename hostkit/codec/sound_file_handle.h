// A libsndfile sound over a C stream the host kit opens itself (OpenCFile)
// and hands to libsndfile's virtual file calls, so that the file's name
// reaches the system as every other of the host kit's names does (through
// the wide calls on Windows, shared for deleting) rather than through
// libsndfile's own open.
#pragma once

#include <sndfile.h>

#include <cstdio>
#include <string>

namespace hostkit {

class SoundFileHandle {
public:
    SoundFileHandle() = default;
    ~SoundFileHandle() { close(); }
    SoundFileHandle(const SoundFileHandle&) = delete;
    SoundFileHandle& operator=(const SoundFileHandle&) = delete;

    // Opens path for reading (SFM_READ) or makes it anew for writing
    // (SFM_WRITE), info as sf_open takes it; false when either the file or
    // the sound cannot be opened (errno tells why for the file).
    bool open(const std::string& path, int mode, SF_INFO& info);
    SNDFILE* sound() const { return sound_; }
    // The stream under the sound; it stays open after closeSound.
    std::FILE* file() const { return file_; }
    // sf_close's result (0 when it closed cleanly).
    int closeSound();
    // False when the stream's last writes failed.
    bool closeFile();
    void close();

private:
    std::FILE* file_ = nullptr;
    SNDFILE* sound_ = nullptr;
};

}  // namespace hostkit
