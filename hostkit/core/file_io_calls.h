// What the plain file access of both platforms shares (file_io_posix.cpp,
// file_io_windows.cpp): a count of bytes moved in calls the system takes.
#pragma once

#include <cstddef>

namespace hostkit {

// The most one system call moves, so that counts fit every platform's types.
inline constexpr std::size_t kMaxFileCallBytes = std::size_t{1} << 30;

// Calls move(done, want) for the next at most kMaxFileCallBytes until count
// bytes have moved or it moves nothing (0 or less); the bytes moved.
template <class Move>
std::size_t MoveInCalls(std::size_t count, Move move) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t want = count - done < kMaxFileCallBytes ? count - done : kMaxFileCallBytes;
        const long long moved = move(done, want);
        if (moved <= 0) break;
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

}  // namespace hostkit
