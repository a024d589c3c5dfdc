// Byte streams over files of the local file system, through the C library's FILE (whose own buffer is
// the only one of an input stream). A stream is used by one thread at a time and not after close().
#pragma once

#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "base/core/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace base::core {

class FileInputStream : public AbstractInputStream {
public:
    // Stores the path; does not open.
    FileInputStream(String const& path, TextEncoding const* encoding);
    // Closes the file; an error of that close is only printed.
    ~FileInputStream() override;

    static SmartPtr<FileInputStream> create(String const& path, TextEncoding const* encoding);

    void open(String const& path);
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    void close() override;

private:
    String mPath;
    FILE* mFile = nullptr;
};

class FileOutputStream : public OutputStream {
public:
    // Stores the path; does not open.
    FileOutputStream(String const& path, TextEncoding const* encoding);
    // Closes the file quietly when it is still open.
    ~FileOutputStream() override;

    // A bufferSize of 0 returns the file stream itself, else the file stream behind a buffer of that size.
    static SmartPtr<OutputStream> create(String const& path, bool append, TextEncoding const* encoding,
                                         size_t bufferSize);

    // "ab" when appending, else "wb" (created or truncated).
    void open(bool append);
    void writeByte(uint8_t value) override;
    void writeBytes(uint8_t const* data, size_t count) override;
    void flush() override;
    void close() override;

private:
    String mPath;
    FILE* mFile = nullptr;
};

} // namespace base::core
