// write(2) until the whole buffer is out or the descriptor fails (an interruption goes on): no allocation, no
// lock, async-signal-safe. For the ends of a process in which any lock may be held (a crash, a plug-in's call
// that never returned). Any thread.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace base::core {

inline void writeWhole(int fd, char const* data, size_t length) noexcept {
    while (length > 0) {
        ssize_t const written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

} // namespace base::core
