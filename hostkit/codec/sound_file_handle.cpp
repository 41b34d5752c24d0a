#include "sound_file_handle.h"

#include <sys/stat.h>

#include <cerrno>

#include "hostkit/core/file_open.h"

namespace hostkit {

namespace {

std::FILE* StreamOf(void* user) { return static_cast<std::FILE*>(user); }

sf_count_t Length(void* user) {
    std::FILE* file = StreamOf(user);
    if (std::fflush(file) != 0) return -1;
#if defined(_WIN32)
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0) return -1;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return -1;
#endif
    return static_cast<sf_count_t>(st.st_size);
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    std::FILE* file = StreamOf(user);
    if (fseeko64(file, offset, whence) != 0) return -1;
    return static_cast<sf_count_t>(ftello64(file));
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
    return static_cast<sf_count_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), StreamOf(user)));
}

// All or nothing; errno tells why nothing.
sf_count_t Write(const void* data, sf_count_t count, void* user) {
    const int error = WriteToCFile(StreamOf(user), data, static_cast<std::size_t>(count));
    if (error == 0) return count;
    errno = error;
    return 0;
}

sf_count_t Tell(void* user) { return static_cast<sf_count_t>(ftello64(StreamOf(user))); }

// libsndfile takes the table by a pointer to change.
SF_VIRTUAL_IO gStreamCalls = {Length, Seek, Read, Write, Tell};

}  // namespace

bool SoundFileHandle::open(const std::string& path, int mode, SF_INFO& info) {
    close();
    file_ = OpenCFile(path, mode == SFM_READ ? FileMode::Read : FileMode::Create);
    if (file_ == nullptr) return false;
    // libsndfile reads and writes in blocks of its own; a buffer here would
    // keep bytes of a file that another program has since cut short.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    sound_ = sf_open_virtual(&gStreamCalls, mode, &info, file_);
    return sound_ != nullptr;
}

int SoundFileHandle::closeSound() {
    if (sound_ == nullptr) return 0;
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    return closed;
}

bool SoundFileHandle::closeFile() {
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

void SoundFileHandle::close() {
    closeSound();
    closeFile();
}

}  // namespace hostkit
