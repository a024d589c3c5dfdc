// The stand-in for the desktop application's server side, for tests of the engine program: it listens
// on a loopback port, takes the service handshake of every connection and serves the engine
// configuration (login answered with a tree, requests read and reported), the MIDI provider (held, its
// bytes reported) and documents (rate and block size reported, login refused or answered with the
// document's tree, then requests read and reported as for the configuration).
//
// Threads: "Stand-in Accept" takes connections; one "Stand-in Connection" thread per connection reads
// it; the script (main thread) sends and closes through the server. Everything reaches the report
// through the event log. Nothing is stopped: the process ends with its script or when killed.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "base/core/Socket.h"
#include "base/core/Thread.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/ModelObject.h"
#include "test/standin/ServedTrees.h"
#include "test/standin/EventLog.h"
#include "test/standin/Listener.h"
#include "test/standin/RecordingInputStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct StandInOptions {
    int port = 0;
    // The MIDI provider is also served by this id (it always is by its name).
    std::optional<int32_t> midiId;
    std::vector<int32_t> documentIds;
    std::optional<std::string> refuseConfigLogin;
    // Every document login is refused with this text, but for those with a text of their own below.
    std::optional<std::string> refuseDocumentLogin;
    std::map<int32_t, std::string> refuseDocumentLoginFor;

    // The refusal text for a login to that document, if it is refused.
    std::optional<std::string> documentRefusal(int32_t id) const;
};

class StandInServer;

// One accepted connection and its thread.
class StandInConnection : public base::core::Object {
public:
    StandInConnection(StandInServer* server, base::core::Socket* socket);

    void start();
    // Any thread: shuts the socket down; the connection's thread then reports it closed.
    void close();
    // Any thread: one whole message, flushed.
    void send(pindra::core::ModelObject* message);
    // Any thread: raw bytes, flushed.
    void sendBytes(std::vector<unsigned char> const& bytes);

    // "config", "midi", "document:<id>"; empty until the handshake was accepted.
    std::string getLabel() const;
    bool isLoggedIn() const;

private:
    void run();
    // True when the service was accepted.
    bool handshake();
    void serveConfiguration();
    void serveDocument(int32_t id);
    // The login reply with the tree, then every request reported (and a synchronous one answered) until
    // the connection ends.
    void answerLogin(std::string const& label, ModelTree* tree);
    void serveRequests(std::string const& label);
    void serveMidi();
    base::core::SmartPtr<pindra::core::ModelObject> readMessage(std::vector<unsigned char>* bytes);
    void emit(std::string const& line);

    StandInServer* mServer;
    base::core::SmartPtr<base::core::Socket> mSocket;
    base::core::SmartPtr<RecordingInputStream> mInput;
    base::core::SmartPtr<base::core::OutputStream> mOutput;
    base::core::SmartPtr<pindra::core::CompactBinaryObjectInput> mObjectInput;
    base::core::SmartPtr<pindra::core::CompactBinaryObjectOutput> mObjectOutput;
    base::core::Mutex mWriteMutex;
    mutable base::core::Mutex mStateMutex;
    std::string mLabel;
    bool mLoggedIn = false;
    base::core::SmartPtr<base::core::LambdaThread> mThread;
};

class StandInServer {
public:
    StandInServer(StandInOptions const& options, EventLog& log, ServedTrees& trees);

    // Listens and starts taking connections; the port. Throws IOException.
    int start();

    // Sends a request on every logged-in connection of the label ("config", "document:<id>"); the
    // count sent to. When there is one, `sent` goes to the report before the first byte leaves, so that
    // the engine's answers are reported after it.
    int sendToLoggedIn(std::string const& label, pindra::core::ModelObject* request, std::string const& sent);
    // Closes the connections whose label is the text or, for "document", any document; "all" closes
    // every connection. The count closed.
    int closeConnections(std::string const& label);
    // Writes the bytes on every MIDI provider connection; the count written to. `sent` is reported as
    // sendToLoggedIn reports it.
    int sendMidiBytes(std::vector<unsigned char> const& bytes, std::string const& sent);

    // The trees are shared by the script and the connection threads: used only through this.
    void withTrees(std::function<void(ServedTrees&)> const& function);

    StandInOptions const& getOptions() const { return mOptions; }
    EventLog& getLog() { return mLog; }

private:
    void acceptConnections();

    StandInOptions mOptions;
    EventLog& mLog;
    ServedTrees& mTrees;
    base::core::Mutex mTreeMutex;
    base::core::Mutex mConnectionsMutex;
    std::vector<base::core::SmartPtr<StandInConnection>> mConnections;
    std::unique_ptr<Listener> mListener;
    base::core::SmartPtr<base::core::LambdaThread> mAcceptThread;
};

} // namespace standin
