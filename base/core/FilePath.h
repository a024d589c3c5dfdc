// An absolute file path kept as normalised text without its leading "/" ("usr/share/x" for the native
// "/usr/share/x"); the root is the empty text. "." and ".." are plain names here; only
// LocalFileSystem::filePathFromNative resolves them. A value type; one thread at a time per variable.
#pragma once

#include "base/core/Char.h"
#include "base/core/String.h"

#include <vector>

namespace base::core {

class FilePath {
public:
    static FilePath const ROOT;
    static constexpr Char SEPARATOR = Char(static_cast<uint32_t>(0x2F));

    FilePath() = default;
    FilePath(FilePath const& other) = default;
    FilePath& operator=(FilePath const& other) = default;
    FilePath(char const* text);
    FilePath(String const& text);

    String getPath() const { return mPath; }
    // Takes the text as it stands, without normalising it.
    void setPath(String const& path) { mPath = path; }
    bool isRoot() const { return mPath.isEmpty(); }
    bool operator==(FilePath const& other) const { return mPath == other.mPath; }
    bool operator!=(FilePath const& other) const { return !(*this == other); }

    String getName() const;
    bool hasExtension() const;
    String getExtension() const;
    void removeExtension();
    FilePath getFilePathWithoutExtension() const;

    void setToParent();
    FilePath getParent() const;

    // Appends "/" and the name exactly as given (not normalised); an empty name changes nothing.
    void appendPath(String const& name);
    void append(FilePath const& other) { appendPath(other.mPath); }
    FilePath getSubPath(String const& name) const;
    // Appends the text directly, without a separator (an extension, for example).
    void appendText(String const& text);
    FilePath operator+(String const& text) const;

    std::vector<String> getParts() const;
    void getParts(std::vector<String>& parts) const;

private:
    // Where the extension's "." is, or String::NoIndex.
    uint64_t findExtensionDot() const;

    String mPath;
};

} // namespace base::core
