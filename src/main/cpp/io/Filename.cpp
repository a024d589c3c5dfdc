/*
 * Makes directories, tests a path against the file system or by its text, and compares two files
 * by loading both whole into memory once their sizes match.
 */
#include "src/main/cpp/io/Filename.h"

#include "base/core/FileSystem.h"
#include "src/main/cpp/io/File.h"

#include <sys/stat.h>
#include <vector>

namespace engine {

bool Filename::exists() const {
    struct stat info;
    base::core::String const native =
        base::core::LocalFileSystem::filePathToNative(base::core::LocalFileSystem::filePathFromNative(mPath));
    return stat(native.getStdString().c_str(), &info) == 0;
}

bool Filename::hasExtension(char const* ext) const {
    if (mPath.isEmpty())
        return false;
    uint64_t const dot = mPath.lastIndexOf(base::core::Char(uint32_t('.')));
    if (dot == base::core::String::NoIndex)
        return false;
    // In "a/Kick.WAV" the last dot is at index 6, so the text from index 7, "WAV", is compared;
    // ext is therefore given without its dot, as "wav".
    return mPath.substring(dot + 1).asLowerCase() == base::core::String(ext).asLowerCase();
}

void createDirectory(Filename const* name) {
    (void)mkdir(name->getPath().getStdString().c_str(), 0775);
}

bool compareFiles(Filename const* a, Filename const* b) {
    File fa, fb;
    fa.open(a, File::MODE_READ, 0);
    fb.open(b, File::MODE_READ, 0);
    if (fa.fileSize() != fb.fileSize())
        return false;
    size_t const size = size_t(fa.fileSize());
    // Two empty files are equal without any read.
    if (size == 0)
        return true;
    std::vector<unsigned char> da(size), db(size);
    fa.readReq(da.data(), size);
    fb.readReq(db.data(), size);
    return da == db;
}

} // namespace engine
