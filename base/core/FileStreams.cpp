#include "base/core/FileStreams.h"

#include "base/core/Exception.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <cstring>

namespace base::core {

namespace {

IOException errorWithQuotedPath(char const* before, String const& path, char const* after) {
    return IOException(String(StringBuilder(before) + '"' + path + '"' + after + getSystemError()));
}

} // namespace

FileInputStream::FileInputStream(String const& path, TextEncoding const* encoding)
    : AbstractInputStream(encoding, BIG), mPath(path) {}

FileInputStream::~FileInputStream() {
    close();
}

SmartPtr<FileInputStream> FileInputStream::create(String const& path, TextEncoding const* encoding) {
    SmartPtr<FileInputStream> stream(new FileInputStream(path, encoding));
    stream->open(path);
    return stream;
}

void FileInputStream::open(String const& path) {
    close();
    mPath = path;
    mFile = fopen(path.getStdString().c_str(), "rb");
    if (!mFile)
        throw errorWithQuotedPath("Could not open file ", path, " for reading: ");
}

size_t FileInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    size_t count = fread(dst, 1, maxCount, mFile);
    if (ferror(mFile))
        throw IOException(String(StringBuilder("fread() error: ") + strerror(errno)));
    return count;
}

void FileInputStream::close() {
    if (!mFile)
        return;
    FILE* file = mFile;
    mFile = nullptr;
    if (fclose(file) != 0)
        getError()->writeLine(String(StringBuilder("fclose() error: ") + strerror(errno)));
}

FileOutputStream::FileOutputStream(String const& path, TextEncoding const* encoding)
    : OutputStream(encoding, BIG), mPath(path) {}

FileOutputStream::~FileOutputStream() {
    if (mFile)
        fclose(mFile);
}

SmartPtr<OutputStream> FileOutputStream::create(String const& path, bool append, TextEncoding const* encoding,
                                                size_t bufferSize) {
    SmartPtr<FileOutputStream> file(new FileOutputStream(path, encoding));
    file->open(append);
    if (bufferSize == 0)
        return file;
    return SmartPtr<OutputStream>(new BufferedOutputStream(file.get(), bufferSize));
}

void FileOutputStream::open(bool append) {
    mFile = fopen(mPath.getStdString().c_str(), append ? "ab" : "wb");
    if (!mFile)
        throw errorWithQuotedPath("Could not open file ", mPath, " for writing: ");
}

void FileOutputStream::writeByte(uint8_t value) {
    writeBytes(&value, 1);
}

void FileOutputStream::writeBytes(uint8_t const* data, size_t count) {
    if (fwrite(data, 1, count, mFile) < count)
        throw errorWithQuotedPath("Error writing to file ", mPath, ": ");
}

void FileOutputStream::flush() {
    if (fflush(mFile) != 0)
        throw errorWithQuotedPath("Could not flush file ", mPath, ": ");
}

void FileOutputStream::close() {
    if (!mFile)
        return;
    FILE* file = mFile;
    mFile = nullptr;
    if (fclose(file) != 0)
        throw errorWithQuotedPath("Could not close file ", mPath, ": ");
}

} // namespace base::core
