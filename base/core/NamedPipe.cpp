/*
 * Carries bytes between two processes over FIFOs, one for each direction, in a directory that
 * belongs to the user. The server makes them in create and waits in waitForClientToConnect, while
 * the client opens the same paths in connectToServer. Each opened descriptor goes into a raw
 * stream, which is wrapped in a buffered one. On the reading side mLock guards mOpen and mFd, and
 * an eventfd wakes a reader that is waiting when another thread calls close.
 */
#include "base/core/NamedPipe.h"

#include "base/core/Exception.h"
#include "base/core/FilePath.h"
#include "base/core/FileSystem.h"
#include "base/core/Process.h"
#include "base/core/SharedResourceName.h"
#include "base/core/StringBuilder.h"
#include "base/core/Thread.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base::core {

namespace {

constexpr size_t PIPE_BUFFER_SIZE = 1024;

// Why the directory may not be used, or an empty text when it may. A missing directory is left for
// the open of the FIFO to report.
String checkPipeDirectory(std::string const& directory, bool allowMissing) {
    // O_NOFOLLOW refuses a symbolic link in place of the directory, and the checks below use the
    // open descriptor, so they judge the very directory that was opened.
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (allowMissing && errno == ENOENT)
            return String();
        return String(StringBuilder("unusable directory ") + directory + ": " + getSystemError());
    }
    struct stat status{};
    String reason;
    if (fstat(fd, &status) != 0)
        reason = String(StringBuilder("unusable directory ") + directory + ": " + getSystemError());
    else if (status.st_uid != geteuid())
        reason = String(StringBuilder("directory ") + directory + " belongs to another user");
    else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        reason = String(StringBuilder("directory ") + directory + " is writable by other users");
    ::close(fd);
    return reason;
}

// Makes the directory (mode 0700) when it is missing; one of ours with a wider mode is narrowed to 0700.
String preparePipeDirectory(String const& directory) {
    std::string native = directory.getStdString();
    fs.createDirectories(LocalFileSystem::filePathFromNative(directory).getParent());
    // An existing entry is no failure here; whether it is a directory of ours is decided by the
    // check at the end.
    if (mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        return String(StringBuilder("could not create directory ") + native + ": " + getSystemError());
    int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat status{};
        // The umask may have taken bits away from the mkdir mode, so any mode other than 0700 is
        // set anew, on the descriptor and only when the directory is ours.
        if (fstat(fd, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 07777) != 0700)
            fchmod(fd, 0700);
        ::close(fd);
    }
    return checkPipeDirectory(native, false);
}

void createFifo(String const& directory, String const& path) {
    String reason = preparePipeDirectory(directory);
    std::string native = path.getStdString();
    if (reason.isEmpty()) {
        // A FIFO left by an earlier run would make mknod fail with EEXIST. The result is ignored,
        // because a missing entry is the normal case and an entry that could not be removed shows
        // up in mknod.
        unlink(native.c_str());
        if (mknod(native.c_str(), S_IFIFO | 0600, 0) == 0)
            return;
        reason = getSystemError();
    }
    throw IOException(String(StringBuilder("Could not create named pipe \"") + path + "\": " + reason));
}

// Blocks until the other process opens the opposite end, since O_NONBLOCK is not given. A signal
// may interrupt that wait, hence the retry on EINTR.
int openPipeEnd(String const& name, String const& path, int flags) {
    String reason = checkPipeDirectory(NamedPipe::getPipeDirectory().getStdString(), true);
    if (reason.isEmpty()) {
        int fd;
        do {
            fd = ::open(path.getStdString().c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return fd;
        reason = getSystemError();
    }
    throw IOException(String(StringBuilder("Could not open named pipe \"") + name + "\" with path \"" + path +
                             "\": " + reason));
}

} // namespace

// ---------------------------------------------------------------------------------------------------

NamedPipeInputStream::NamedPipeInputStream(String const& name, String const& path, int fd, TextEncoding const* encoding,
                                           bool removedPath)
    : AbstractInputStream(encoding, LITTLE), mFd(fd), mName(name), mPath(path), mOpen(true), mRemovedPath(removedPath),
      mClosedSignal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// mFd is -1 here if a read that ended the stream, or close itself, has already given the
// descriptor up.
NamedPipeInputStream::~NamedPipeInputStream() {
    if (mFd >= 0)
        ::close(mFd);
    if (mClosedSignal >= 0)
        ::close(mClosedSignal);
}

// Returns true when the caller should go on to read, false once close has signalled. The signal
// wins even if data is waiting too. When the writers are gone poll also returns, and the read then
// reports the end of the stream.
bool NamedPipeInputStream::waitForDataOrClose(int fd) const noexcept {
    if (mClosedSignal < 0)
        return true;
    // A descriptor replaced by dup3 (see close) does not end a read or poll that waits on the old file:
    // the signal does.
    pollfd ends[2] = {{fd, POLLIN, 0}, {mClosedSignal, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(ends, 2, -1);
    } while (ready < 0 && errno == EINTR);
    // A failed poll leaves the read to wait by itself, as it did before.
    return (ends[1].revents & POLLIN) == 0;
}

// Returns 0 once at the end of the stream or after a close that put the null device in place, and
// retires the descriptor; a further call throws. The lock is not held while waiting, or close
// could not get in to wake the reader.
size_t NamedPipeInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    int fd;
    mLock.lock();
    bool open = mOpen && mFd != -1;
    fd = mFd;
    mLock.unlock();
    if (!open)
        throw IOException(String("Input pipe has been closed"));
    if (maxCount == 0)
        return 0;

    // Stays 0 when the wait was ended by close, so that case takes the same way out as a real end
    // of stream.
    ssize_t count = 0;
    if (waitForDataOrClose(fd)) {
        do {
            count = ::read(fd, dst, maxCount);
        } while (count < 0 && errno == EINTR);
        if (count > 0)
            return static_cast<size_t>(count);
    }

    // Saved at once, because the unlocking and closing below may overwrite errno before the
    // message is built.
    int error = errno;
    mLock.lock();
    // close may have taken the descriptor away in the meantime; closing it again could hit a
    // number already reused.
    if (mOpen) {
        mOpen = false;
        ::close(mFd);
        mFd = -1;
    }
    mLock.unlock();
    if (count == 0)
        return 0;
    errno = error;
    throw IOException(String(StringBuilder("Error reading from named pipe ") + mName + ": " + getSystemError()));
}

// Loops until count bytes have arrived, as a pipe may deliver fewer per read. On false, part of
// dst may be filled and those bytes are gone from the pipe. Unlike readBytes it leaves the
// descriptor open on failure.
bool NamedPipeInputStream::tryReadFully(uint8_t* dst, size_t count) noexcept {
    mLock.lock();
    bool const open = mOpen && mFd != -1;
    int const fd = mFd;
    mLock.unlock();
    if (!open)
        return false;
    while (count > 0) {
        ssize_t const got = ::read(fd, dst, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            // End of stream is no error of the system's, whatever an interrupted read before it left.
            errno = 0;
            return false;
        }
        if (got < 0)
            return false;
        dst += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

void NamedPipeInputStream::close() {
    int closeLater = -1;
    mLock.lock();
    if (mOpen) {
        // The descriptor number stays valid, so a reader that has just fetched it never reads a stranger's
        // file; its next read sees end of stream.
        int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // dup3 swaps the file behind the number in one step. mOpen stays true on this path, so the
        // next readBytes meets the end of the stream and closes the number; otherwise the
        // destructor does.
        if (devNull >= 0) {
            dup3(devNull, mFd, O_CLOEXEC);
            ::close(devNull);
        } else {
            // Without the null device the number itself must go. It is withdrawn under the lock,
            // so that no new reader can fetch it, and closed further down.
            mOpen = false;
            closeLater = mFd;
            mFd = -1;
        }
    }
    mLock.unlock();
    if (mClosedSignal >= 0) {
        // An eventfd takes exactly 8 bytes, hence uint64_t. The count is not read back here, so
        // the signal stays set and later waits end at once too.
        uint64_t const one = 1;
        [[maybe_unused]] ssize_t const written = ::write(mClosedSignal, &one, sizeof one);
    }
    if (closeLater >= 0) {
        // Gives a reader that fetched the number before it was withdrawn time to notice the signal
        // before the number can be reused. The pause comes after the unlock, so it holds nobody up
        // at the lock.
        Thread::sleepFor(0.02);
        ::close(closeLater);
    }
}

NamedPipeOutputStream::NamedPipeOutputStream(String const& name, String const& path, int fd,
                                             TextEncoding const* encoding, bool removedPath)
    : OutputStream(encoding, LITTLE), mFd(fd), mName(name), mPath(path), mRemovedPath(removedPath) {}

NamedPipeOutputStream::~NamedPipeOutputStream() {
    if (mFd >= 0)
        ::close(mFd);
}

void NamedPipeOutputStream::writeBytes(uint8_t const* data, size_t count) {
    // Tested here as well as in tryWriteBytes, because a closed pipe sets no errno that the second
    // message could report.
    if (mFd < 0)
        throw IOException(String("Output pipe has been closed"));
    if (!tryWriteBytes(data, count))
        throw IOException(String(StringBuilder("Error writing to named pipe: ") + getSystemError()));
}

// One write may accept only part of the data: of 3000 bytes it may take 1000, and the loop goes on
// with the other 2000. On false an unknown part has already been sent.
bool NamedPipeOutputStream::tryWriteBytes(uint8_t const* data, size_t count) noexcept {
    if (mFd < 0)
        return false;
    while (count > 0) {
        ssize_t const written = ::write(mFd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

void NamedPipeOutputStream::close() {
    if (mFd < 0)
        return;
    // The member is cleared first, so that neither a repeated close nor the destructor closes the
    // number again when this one throws.
    int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0)
        throw IOException(String(StringBuilder("Could not close named pipe: ") + getSystemError()));
}

// ---------------------------------------------------------------------------------------------------

String NamedPipe::getPipeDirectory() {
    // The path depends on the user name, so client and server meet only when both get the same
    // name; for a user ana it is /tmp/pipes-ana.
    return String(StringBuilder("/tmp/pipes-") + getUserName());
}

// The shared-resource name begins with "/", so the path has two slashes there; the other processes
// build it the same way.
String NamedPipe::getServerToClientPath(String const& name) {
    return String(StringBuilder(getPipeDirectory()) + "/" + getSharedResourceName(name) + "-to-client");
}

String NamedPipe::getClientToServerPath(String const& name) {
    return String(StringBuilder(getPipeDirectory()) + "/" + getSharedResourceName(name) + "-from-client");
}

NamedPipe::NamedPipe(String const& name, InputStream* input, OutputStream* output)
    : mInput(input), mOutput(output), mName(name) {}

namespace {

// Destructors must not throw; the descriptors are gone either way.
void closeQuietly(InputStream* input, OutputStream* output) {
    // Two separate try blocks, so that a failure on the input does not leave the output open.
    // Either pointer may be null for a pipe with one direction.
    try {
        if (input)
            input->close();
    } catch (Exception const&) {
    }
    try {
        if (output)
            output->close();
    } catch (Exception const&) {
    }
}

} // namespace

NamedPipe::~NamedPipe() {
    closeQuietly(mInput.get(), mOutput.get());
}

SmartPtr<NamedPipe> NamedPipe::connectToServer(String const& name, TextEncoding const* encoding, bool clientToServer,
                                               bool serverToClient) {
    SmartPtr<InputStream> input;
    SmartPtr<OutputStream> output;
    // The directions must be opened in the same order as in waitForClientToConnect. Each open
    // waits for its counterpart, so with opposite orders both processes would wait on different
    // FIFOs for ever.
    if (serverToClient) {
        String path = getServerToClientPath(name);
        int fd = openPipeEnd(name, path, O_RDONLY);
        input = new BufferedInputStream(new NamedPipeInputStream(name, path, fd, encoding, false), PIPE_BUFFER_SIZE);
    }
    if (clientToServer) {
        String path = getClientToServerPath(name);
        int fd = openPipeEnd(name, path, O_WRONLY);
        output = new BufferedOutputStream(new NamedPipeOutputStream(name, path, fd, encoding, false), PIPE_BUFFER_SIZE);
    }
    return SmartPtr<NamedPipe>(new NamedPipe(name, input.get(), output.get()));
}

// ---------------------------------------------------------------------------------------------------

NamedServerPipe::NamedServerPipe(String const& name, bool clientToServer, bool serverToClient)
    : mName(name), mClientToServer(clientToServer), mServerToClient(serverToClient) {}

NamedServerPipe::~NamedServerPipe() {
    // The caller may still hold the connection, so dropping the reference alone might not close
    // the streams.
    if (mConnection)
        closeQuietly(mConnection->getInputStream(), mConnection->getOutputStream());
    mConnection = nullptr;
    // Removes the names when no client ever came; after a connection they have been unlinked
    // already, and the failure is ignored.
    if (mServerToClient)
        unlink(NamedPipe::getServerToClientPath(mName).getStdString().c_str());
    if (mClientToServer)
        unlink(NamedPipe::getClientToServerPath(mName).getStdString().c_str());
}

SmartPtr<NamedServerPipe> NamedServerPipe::create(String const& name, bool clientToServer, bool serverToClient) {
    String directory = NamedPipe::getPipeDirectory();
    // The FIFOs exist before the caller gets the server, so a client may already open one and
    // block until waitForClientToConnect opens the other end.
    if (serverToClient)
        createFifo(directory, NamedPipe::getServerToClientPath(name));
    if (clientToServer)
        createFifo(directory, NamedPipe::getClientToServerPath(name));
    return SmartPtr<NamedServerPipe>(new NamedServerPipe(name, clientToServer, serverToClient));
}

SmartPtr<NamedPipe> NamedServerPipe::waitForClientToConnect(TextEncoding const* encoding) {
    SmartPtr<OutputStream> output;
    SmartPtr<InputStream> input;
    if (mServerToClient) {
        String path = NamedPipe::getServerToClientPath(mName);
        int fd = openPipeEnd(mName, path, O_WRONLY);
        // Both ends are open by now and keep the FIFO alive without its name. Removing it makes
        // each create good for one client: a second wait finds nothing to open and throws.
        unlink(path.getStdString().c_str());
        output = new BufferedOutputStream(new NamedPipeOutputStream(mName, path, fd, encoding, true), PIPE_BUFFER_SIZE);
    }
    if (mClientToServer) {
        String path = NamedPipe::getClientToServerPath(mName);
        int fd = openPipeEnd(mName, path, O_RDONLY);
        unlink(path.getStdString().c_str());
        input = new BufferedInputStream(new NamedPipeInputStream(mName, path, fd, encoding, true), PIPE_BUFFER_SIZE);
    }
    // Kept as well as returned, so that the destructor of the server can close the streams.
    mConnection = new NamedPipe(mName, input.get(), output.get());
    return mConnection;
}

} // namespace base::core
