// A file of the media layer, named by its native path (absolute, with the leading "/").
#pragma once

#include "base/core/String.h"

namespace engine {

class Filename {
public:
    Filename() = default;
    // UTF-8.
    explicit Filename(char const* path) : mPath(path) {}
    explicit Filename(base::core::String const& path) : mPath(path) {}

    base::core::String const& getPath() const { return mPath; }
    bool isEmpty() const { return mPath.isEmpty(); }
    // stat() on the path as the local file system normalises it.
    bool exists() const;
    // Compares the text after the last dot with ext, both in lower case; false without a dot.
    bool hasExtension(char const* ext) const;

    bool operator==(Filename const& other) const { return mPath == other.mPath; }

private:
    base::core::String mPath;
};

// mkdir with 0775; an existing directory is no error (the result is ignored).
void createDirectory(Filename const* name);
// Same size and same bytes; both files are closed before it returns.
bool compareFiles(Filename const* a, Filename const* b);

} // namespace engine
