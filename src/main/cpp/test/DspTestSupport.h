// Helpers for the DSP tests that check against real tools: a temporary directory, raw float files, and
// running sox or Debian's python3 (with numpy and scipy) as child processes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        char pattern[] = "/tmp/quenda-dsp-XXXXXX";
        char* made = mkdtemp(pattern);
        if (made != nullptr)
            mPath = made;
    }
    ~TemporaryDirectory() {
        if (!mPath.empty())
            std::system(("rm -rf '" + mPath + "'").c_str());
    }
    std::string file(std::string const& name) const { return mPath + "/" + name; }
    bool valid() const { return !mPath.empty(); }

private:
    std::string mPath;
};

template <typename T>
inline void writeRaw(std::string const& path, std::vector<T> const& values) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(values.data()), std::streamsize(values.size() * sizeof(T)));
}

template <typename T>
inline std::vector<T> readRaw(std::string const& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<T> values(in ? size_t(in.tellg()) / sizeof(T) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
    return values;
}

// Runs a shell command line; its exit status.
inline int run(std::string const& command) {
    return std::system((command + " > /dev/null 2>&1").c_str());
}

// Debian's interpreter, which has python3-numpy and python3-scipy (a python3 earlier on the PATH may not).
inline char const* debianPython() {
    return "/usr/bin/python3";
}

} // namespace engine::test
