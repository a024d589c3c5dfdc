// The file system of the engine: an abstract interface with one implementation, the local POSIX file
// system, whose process-wide instance `fs` every part of the engine uses. The file system has no state,
// so its operations may run on any thread at once.
#pragma once

#include "base/core/FilePath.h"
#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "base/core/TextEncoding.h"

#include <cstdint>
#include <vector>

namespace base::core {

class FileSystem : public Object {
public:
    virtual std::vector<String> listChildren(FilePath const& path) const;
    virtual void listChildren(FilePath const& path, std::vector<String>& names) const = 0;
    // Appends the child paths in the order of listChildren; the vector is not cleared.
    virtual void listChildPaths(FilePath const& path, std::vector<FilePath>& paths) const;
    virtual std::vector<FilePath> listChildPaths(FilePath const& path) const;
    virtual bool exists(FilePath const& path) const = 0;
    virtual bool isFile(FilePath const& path) const = 0;
    virtual void deleteFile(FilePath const& path) const = 0;
    virtual uint64_t getFileLength(FilePath const& path) const = 0;
    virtual bool isDirectory(FilePath const& path) const = 0;
    virtual void createDirectory(FilePath const& path) = 0;
    virtual void createDirectories(FilePath const& path);
    virtual void removeDirectory(FilePath const& path) = 0;
    virtual String getNativeFilePath(FilePath const&) const { return String(); }
    virtual SmartPtr<InputStream> createInputStream(FilePath const& path, TextEncoding const* encoding) = 0;
    virtual SmartPtr<OutputStream> createOutputStream(FilePath const& path, TextEncoding const* encoding) = 0;
    virtual void writeTextFile(FilePath const& path, String const& text, TextEncoding const* encoding);
};

class LocalFileSystem : public FileSystem {
public:
    static constexpr Char SEPARATOR = Char(static_cast<uint32_t>(0x2F));

    static String filePathToNative(FilePath const& path);
    // Resolves "." and ".." and makes a relative text absolute against the working directory.
    static FilePath filePathFromNative(String const& native);
    static String getCurrentNativePath();
    static FilePath getCurrentPath();

    using FileSystem::listChildPaths;
    using FileSystem::listChildren;
    void listChildren(FilePath const& path, std::vector<String>& names) const override;
    bool exists(FilePath const& path) const override;
    bool isFile(FilePath const& path) const override;
    // The result of unlink is not examined.
    void deleteFile(FilePath const& path) const override;
    uint64_t getFileLength(FilePath const& path) const override;
    bool isDirectory(FilePath const& path) const override;
    void createDirectory(FilePath const& path) override;
    void removeDirectory(FilePath const& path) override;
    String getNativeFilePath(FilePath const& path) const override { return filePathToNative(path); }
    SmartPtr<InputStream> createInputStream(FilePath const& path, TextEncoding const* encoding) override;
    // Creates the parent directories, then a new or truncated file behind a 1024-byte buffer.
    SmartPtr<OutputStream> createOutputStream(FilePath const& path, TextEncoding const* encoding) override;
};

// Holds one reference on itself, so smart pointers handed out on it never delete it.
extern LocalFileSystem fs;

} // namespace base::core
