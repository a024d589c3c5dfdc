// The holding VST 2 test plug-in's control block (Vst2HoldControl.h) in a file of the test's own, which the
// plug-in finds through QUENDA_VST2_HOLD_CONTROL (a host process started afterwards inherits it). Made and
// mapped zeroed; the variable and the file go with the object.
#pragma once

#include "src/main/cpp/test/plugins/Vst2HoldControl.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class Vst2HoldControlFile {
public:
    Vst2HoldControlFile() {
        mPath = (std::filesystem::temp_directory_path() /
                 ("quenda-hold-" + std::to_string(getpid()) + "-" + std::to_string(mNext++)))
                    .string();
        int const fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, sizeof(Vst2HoldControl)) != 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        void* block = ::mmap(nullptr, sizeof(Vst2HoldControl), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (block != MAP_FAILED)
            mControl = static_cast<Vst2HoldControl*>(block);
        setenv("QUENDA_VST2_HOLD_CONTROL", mPath.c_str(), 1);
    }
    ~Vst2HoldControlFile() {
        unsetenv("QUENDA_VST2_HOLD_CONTROL");
        if (mControl != nullptr)
            ::munmap(mControl, sizeof(Vst2HoldControl));
        ::unlink(mPath.c_str());
    }
    Vst2HoldControlFile(Vst2HoldControlFile const&) = delete;
    Vst2HoldControlFile& operator=(Vst2HoldControlFile const&) = delete;

    Vst2HoldControl* get() const noexcept { return mControl; }
    Vst2HoldControl* operator->() const noexcept { return mControl; }

private:
    static inline int mNext = 0;
    std::string mPath;
    Vst2HoldControl* mControl = nullptr;
};
