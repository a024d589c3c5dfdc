#include "jni/platformjni/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quenda_jni::platform {

MappedFile* MappedFile::map(std::string const& path, bool writable) {
    int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status{};
    if (fstat(fd, &status) != 0 || status.st_size <= 0) {
        close(fd);
        return nullptr;
    }
    void* address = mmap(nullptr, static_cast<size_t>(status.st_size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                         writable ? MAP_SHARED : MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    return new MappedFile{fd, address, static_cast<int64_t>(status.st_size)};
}

bool MappedFile::unmap(MappedFile* file) {
    bool unmapped = munmap(file->address, static_cast<size_t>(file->length)) == 0;
    bool closed = close(file->fd) == 0;
    delete file;
    return unmapped && closed;
}

int initThreadForBackgroundIO() {
    // ioprio_set(IOPRIO_WHO_PROCESS, thread id, class 3 (idle) << 13 | level 0)
    constexpr int IOPRIO_WHO_PROCESS = 1;
    constexpr int IDLE_CLASS_LEVEL_0 = 0x6000;
    return static_cast<int>(syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, static_cast<int>(gettid()), IDLE_CLASS_LEVEL_0));
}

} // namespace quenda_jni::platform
