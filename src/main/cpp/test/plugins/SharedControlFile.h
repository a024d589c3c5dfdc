// A test plug-in's control block in a file of the test's own, which the plug-in finds through an
// environment variable (a host process started afterwards inherits it). Made and mapped zeroed; the
// variable and the file go with the object.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

template <typename Block>
class SharedControlFile {
public:
    // `variable` names the file to the plug-in; `prefix` begins its name in the temporary directory.
    SharedControlFile(char const* variable, char const* prefix) : mVariable(variable) {
        mPath = (std::filesystem::temp_directory_path() /
                 (prefix + std::to_string(getpid()) + "-" + std::to_string(mNext++)))
                    .string();
        int const fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, sizeof(Block)) != 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        void* block = ::mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (block != MAP_FAILED)
            mControl = static_cast<Block*>(block);
        setenv(mVariable, mPath.c_str(), 1);
    }
    ~SharedControlFile() {
        unsetenv(mVariable);
        if (mControl != nullptr)
            ::munmap(mControl, sizeof(Block));
        ::unlink(mPath.c_str());
    }
    SharedControlFile(SharedControlFile const&) = delete;
    SharedControlFile& operator=(SharedControlFile const&) = delete;

    Block* get() const noexcept { return mControl; }
    Block* operator->() const noexcept { return mControl; }

private:
    static inline int mNext = 0;
    char const* mVariable;
    std::string mPath;
    Block* mControl = nullptr;
};
