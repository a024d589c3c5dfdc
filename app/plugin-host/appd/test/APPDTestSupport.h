// Test support of the APPD and metadata tests: expected bytes in the socket's form (big-endian integers,
// texts as binary strings), and a scripted run of our APPD test library (see TestAPPDLibrary.c): the
// declaration script in a temporary directory, named by the variable the library reads while a
// ScriptedLibrary lives.
#pragma once

#include "base/test/ChildTestProcess.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace appd_test {

class Bytes {
public:
    Bytes() = default;
    Bytes& byte(uint8_t value) {
        mBytes.push_back(value);
        return *this;
    }
    Bytes& int32(int64_t value) {
        auto const v = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            mBytes.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    // ASCII texts: the count of code points and one byte each.
    Bytes& text(std::string const& value) {
        int32(static_cast<int64_t>(value.size()));
        mBytes.insert(mBytes.end(), value.begin(), value.end());
        return *this;
    }
    Bytes& raw(std::vector<uint8_t> const& bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<uint8_t> const& get() const { return mBytes; }
    operator std::vector<uint8_t> const&() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

inline std::string joinLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (auto const& line : lines)
        text += line + "\n";
    return text;
}

// "$DIR" in a script stands for the directory of the script, where preset files go.
inline std::string withDirectory(std::string text, std::string const& directory) {
    for (size_t at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR", at + directory.size()))
        text.replace(at, 4, directory);
    return text;
}

// While it lives, our APPD library declares what `script` says (appd_init reads it on each load).
class ScriptedLibrary {
public:
    explicit ScriptedLibrary(std::string const& script) {
        mScriptPath = mDirectory.file("declarations.txt");
        quenda_test::writeWholeFile(mScriptPath, withDirectory(script, mDirectory.path()));
        setenv("QUENDA_TEST_APPD_SCRIPT", mScriptPath.c_str(), 1);
    }
    ~ScriptedLibrary() { unsetenv("QUENDA_TEST_APPD_SCRIPT"); }
    ScriptedLibrary(ScriptedLibrary const&) = delete;
    ScriptedLibrary& operator=(ScriptedLibrary const&) = delete;

    // A file in the script's directory (preset files, locations).
    std::string file(std::string const& name) const { return mDirectory.file(name); }
    std::string const& directory() const { return mDirectory.path(); }

private:
    quenda_test::TemporaryDirectory mDirectory;
    std::string mScriptPath;
};

} // namespace appd_test
