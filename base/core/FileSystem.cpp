#include "base/core/FileSystem.h"

#include "base/core/Exception.h"
#include "base/core/FileStreams.h"
#include "base/core/Process.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base::core {

LocalFileSystem fs QUENDA_AT_PROCESS_START_AFTER(2, 7);

namespace {

// Pins the global instance right after its construction (same translation unit, so the order holds).
bool const isGlobalFileSystemPinned = (fs.allocatedOnStack(), true);

bool statNative(FilePath const& path, struct stat* info) {
    return stat(LocalFileSystem::filePathToNative(path).getStdString().c_str(), info) == 0;
}

IOException errorWithPath(char const* what, String const& native) {
    return IOException(String(StringBuilder(what) + native + ": " + getSystemError()));
}

} // namespace

std::vector<String> FileSystem::listChildren(FilePath const& path) const {
    std::vector<String> names;
    listChildren(path, names);
    return names;
}

void FileSystem::listChildPaths(FilePath const& path, std::vector<FilePath>& paths) const {
    for (String const& name : listChildren(path))
        paths.push_back(path.getSubPath(name));
}

std::vector<FilePath> FileSystem::listChildPaths(FilePath const& path) const {
    std::vector<FilePath> paths;
    listChildPaths(path, paths);
    return paths;
}

void FileSystem::createDirectories(FilePath const& path) {
    if (path.isRoot() || isDirectory(path))
        return;
    createDirectories(path.getParent());
    createDirectory(path);
}

void FileSystem::writeTextFile(FilePath const& path, String const& text, TextEncoding const* encoding) {
    SmartPtr<OutputStream> out = createOutputStream(path, encoding);
    out->writeString(text);
    out->close();
}

String LocalFileSystem::filePathToNative(FilePath const& path) {
    return String(StringBuilder("/") + path.getPath());
}

FilePath LocalFileSystem::filePathFromNative(String const& native) {
    FilePath path;
    uint64_t from = 0;
    if (native.startsWith(String("/")))
        from = 1;
    else
        path = getCurrentPath();

    std::vector<String> parts;
    native.separate(parts, SEPARATOR, from);
    for (String const& part : parts) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!path.isRoot())
                path.setToParent();
            continue;
        }
        path.appendPath(part);
    }
    return path;
}

String LocalFileSystem::getCurrentNativePath() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer))
        throw IOException(String(StringBuilder("Could not determine current working directory: ") + getSystemError()));
    return String(buffer);
}

FilePath LocalFileSystem::getCurrentPath() {
    return filePathFromNative(getCurrentNativePath());
}

void LocalFileSystem::listChildren(FilePath const& path, std::vector<String>& names) const {
    DIR* dir = opendir(filePathToNative(path).getStdString().c_str());
    if (!dir)
        throw IOException(String("listFiles failed, opendir returned nullptr"));
    while (dirent* entry = readdir(dir)) {
        String name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.push_back(name);
    }
    closedir(dir);
}

bool LocalFileSystem::exists(FilePath const& path) const {
    struct stat info;
    return statNative(path, &info);
}

bool LocalFileSystem::isFile(FilePath const& path) const {
    struct stat info;
    return statNative(path, &info) && S_ISREG(info.st_mode);
}

bool LocalFileSystem::isDirectory(FilePath const& path) const {
    struct stat info;
    return statNative(path, &info) && S_ISDIR(info.st_mode);
}

void LocalFileSystem::deleteFile(FilePath const& path) const {
    unlink(filePathToNative(path).getStdString().c_str());
}

uint64_t LocalFileSystem::getFileLength(FilePath const& path) const {
    struct stat info;
    if (!statNative(path, &info))
        throw errorWithPath("Could not determine size of file ", filePathToNative(path));
    return static_cast<uint64_t>(info.st_size);
}

void LocalFileSystem::createDirectory(FilePath const& path) {
    String native = filePathToNative(path);
    // 0776 on purpose (others may read and write but not search), before the umask.
    if (mkdir(native.getStdString().c_str(), 0776) == 0)
        return;
    int error = errno;
    if (error == EEXIST && isDirectory(path))
        return;
    errno = error;
    throw errorWithPath("Could not create directory ", native);
}

void LocalFileSystem::removeDirectory(FilePath const& path) {
    String native = filePathToNative(path);
    if (rmdir(native.getStdString().c_str()) != 0)
        throw errorWithPath("Could not delete directory ", native);
}

SmartPtr<InputStream> LocalFileSystem::createInputStream(FilePath const& path, TextEncoding const* encoding) {
    if (path.isRoot())
        throw IOException(String("Cannot create input stream for file system root"));
    return FileInputStream::create(filePathToNative(path), encoding);
}

SmartPtr<OutputStream> LocalFileSystem::createOutputStream(FilePath const& path, TextEncoding const* encoding) {
    if (path.isRoot())
        throw IOException(String("Cannot create output stream for file system root"));
    createDirectories(path.getParent());
    return FileOutputStream::create(filePathToNative(path), false, encoding, 1024);
}

} // namespace base::core
