// Bidirectional connections between processes of the same user over a pair of FIFOs.
//
// The FIFOs of a plain name live at "/tmp/pipes-" + USER + "/" + shared-resource name + "-to-client"
// (server to client) and + "-from-client" (client to server); the other processes compute the same
// paths. The directory is made with mode 0700 and used only while it is a real directory (no symlink)
// owned by the current user and writable by nobody else; FIFOs are opened without following symlinks.
//
// Life of one connection: NamedServerPipe::create makes the FIFOs; waitForClientToConnect and
// NamedPipe::connectToServer open the ends in the same order (server-to-client first), each blocking
// until the other side opened its end; the server then removes both paths, so each create serves one
// client. Streams are little-endian, behind 1024-byte buffers, used by one thread each; an input stream
// may be closed from another thread than its reader, which also ends a readBytes of the reader that waits.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "base/core/TextEncoding.h"

#include <cstddef>
#include <cstdint>

namespace base::core {

class NamedPipeInputStream : public AbstractInputStream {
public:
    // Takes over `fd`, the open reading end of the FIFO at `path`.
    NamedPipeInputStream(String const& name, String const& path, int fd, TextEncoding const* encoding,
                         bool removedPath);
    ~NamedPipeInputStream() override;

    // 0 once the writer closed its end or this stream was closed (also while the read waited); after that
    // IOException "Input pipe has been closed".
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    // Reads exactly `count` bytes past the buffer of readBytes (for a caller that reads only this way);
    // false on end of stream (errno 0) or an error (errno set). An interrupted read goes on. Builds no
    // exception and no message, so a real-time thread can find a peer gone without allocating.
    bool tryReadFully(uint8_t* dst, size_t count) noexcept;
    // Any thread: the next read returns end of stream, and so does a readBytes that waits now.
    void close() override;

private:
    // False once close() was called: the wait for data in readBytes also ends then.
    bool waitForDataOrClose(int fd) const noexcept;

    int mFd = -1;
    String mName;
    String mPath;
    bool mOpen = false;
    [[maybe_unused]] bool mRemovedPath = false;
    SpinMutex mLock{16};
    // An eventfd that close() signals and never resets (-1 if none could be made: the read then waits for
    // data alone).
    int mClosedSignal = -1;
};

class NamedPipeOutputStream : public OutputStream {
public:
    // Takes over `fd`, the open writing end of the FIFO at `path`.
    NamedPipeOutputStream(String const& name, String const& path, int fd, TextEncoding const* encoding,
                          bool removedPath);
    ~NamedPipeOutputStream() override;

    void writeBytes(uint8_t const* data, size_t count) override;
    // Writes all of `data` past the stream's buffer; false when the pipe is closed or fails, with no
    // exception and no message built (see tryReadFully).
    bool tryWriteBytes(uint8_t const* data, size_t count) noexcept;
    // Closes the descriptor once; later calls do nothing. Throws IOException when that close fails.
    void close() override;

private:
    int mFd = -1;
    String mName;
    String mPath;
    [[maybe_unused]] bool mRemovedPath = false;
};

class NamedPipe : public Object {
public:
    NamedPipe(String const& name, InputStream* input, OutputStream* output);
    ~NamedPipe() override;

    // The client ends, in the server's order: server-to-client for reading, then client-to-server for
    // writing. Throws IOException.
    static SmartPtr<NamedPipe> connectToServer(String const& name, TextEncoding const* encoding, bool clientToServer,
                                               bool serverToClient);

    // Null for a direction this end does not use.
    InputStream* getInputStream() const noexcept { return mInput.get(); }
    OutputStream* getOutputStream() const noexcept { return mOutput.get(); }
    String const& getName() const noexcept { return mName; }

    // "/tmp/pipes-" + USER.
    static String getPipeDirectory();
    static String getServerToClientPath(String const& name);
    static String getClientToServerPath(String const& name);

private:
    SmartPtr<InputStream> mInput;
    SmartPtr<OutputStream> mOutput;
    String mName;
};

class NamedServerPipe : public Object {
public:
    // Does not create the FIFOs.
    NamedServerPipe(String const& name, bool clientToServer, bool serverToClient);
    // Closes the current connection and removes the paths of the FIFOs of this server.
    ~NamedServerPipe() override;

    // Creates the FIFO of each requested direction (replacing what is at its path). Throws IOException.
    static SmartPtr<NamedServerPipe> create(String const& name, bool clientToServer, bool serverToClient);

    // Opens the server ends (server-to-client for writing, then client-to-server for reading), blocking
    // until the client opened its ends, and removes the paths. The result is also the current connection.
    SmartPtr<NamedPipe> waitForClientToConnect(TextEncoding const* encoding);

private:
    String mName;
    bool mClientToServer;
    bool mServerToClient;
    SmartPtr<NamedPipe> mConnection;
};

} // namespace base::core
