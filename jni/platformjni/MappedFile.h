// A whole file mapped into memory: shared and writable, or private and read-only. Owned by the Java
// side through its handle from map() to unmap(). Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace quenda_jni::platform {

struct MappedFile {
    int32_t fd;
    void* address;
    int64_t length;

    // Null when the file cannot be opened or mapped (an empty file cannot be mapped).
    static MappedFile* map(std::string const& path, bool writable);
    // Unmaps, closes and frees the record; true when both the unmapping and the closing succeeded.
    static bool unmap(MappedFile* file);
};

// Sets the calling thread's I/O scheduling class to idle; the system call's result (0 or -1).
int initThreadForBackgroundIO();

} // namespace quenda_jni::platform
