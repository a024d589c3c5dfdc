#include "test/standin/StandInServer.h"

#include "base/core/StringBuilder.h"
#include "pindra/client/Client.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "src/main/model-cpp/requests/LoginRefusedResponse.h"
#include "src/main/model-cpp/requests/LoginRequest.h"
#include "src/main/model-cpp/requests/LoginSucceededResponse.h"
#include "src/main/model-cpp/requests/Request.h"
#include "src/main/model-cpp/values/VoidProtocolValue.h"
#include "test/standin/RequestText.h"

#include <algorithm>

namespace standin {

using base::core::LockGuard;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;

namespace {

// The services as the engine names them in its handshakes.
char const CONFIGURATION_SERVICE[] = "pindra/mavro_engine_configuration.engine_configuration";
char const CONFIGURATION_NAME[] = "engine_configuration";
char const MIDI_SERVICE[] = "ControlSurfaceService";

// What the login reply says about the engine's user.
char const USER_NAME[] = "engine";
constexpr int32_t USER_ID = 1;
constexpr int32_t CLIENT_ID_BIT_COUNT = 8;

constexpr base::core::Thread::ThreadPriority NORMAL_PRIORITY = 4;

} // namespace

std::optional<std::string> StandInOptions::documentRefusal(int32_t id) const {
    auto own = refuseDocumentLoginFor.find(id);
    if (own != refuseDocumentLoginFor.end())
        return own->second;
    return refuseDocumentLogin;
}

// ---- one connection ----

StandInConnection::StandInConnection(StandInServer* server, base::core::Socket* socket)
    : mServer(server), mSocket(socket), mInput(new RecordingInputStream(socket->getInputStream().get())),
      mOutput(socket->getOutputStream()) {}

void StandInConnection::start() {
    SmartPtr<StandInConnection> self(this);
    mThread = new base::core::LambdaThread([self] { self->run(); }, "Stand-in Connection", NORMAL_PRIORITY);
    mThread->start();
}

void StandInConnection::close() {
    mSocket->close();
}

void StandInConnection::send(ModelObject* message) {
    LockGuard guard(mWriteMutex);
    message->write(mObjectOutput.get(), pindra::core::WriteOptions::DEFAULT);
    mObjectOutput->flush();
}

void StandInConnection::sendBytes(std::vector<unsigned char> const& bytes) {
    LockGuard guard(mWriteMutex);
    mOutput->writeBytes(bytes.data(), bytes.size());
    mOutput->flush();
}

std::string StandInConnection::getLabel() const {
    LockGuard guard(mStateMutex);
    return mLabel;
}

bool StandInConnection::isLoggedIn() const {
    LockGuard guard(mStateMutex);
    return mLoggedIn;
}

void StandInConnection::emit(std::string const& line) {
    mServer->getLog().emit(line);
}

void StandInConnection::run() {
    bool accepted = false;
    try {
        accepted = handshake();
        if (!accepted)
            return;
        mObjectInput = new pindra::core::CompactBinaryObjectInput(
            mInput.get(), pindra::protocol::ProtocolModel::getInstance(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        mObjectOutput = new pindra::core::CompactBinaryObjectOutput(mOutput.get());
        std::string label = getLabel();
        if (label == "config")
            serveConfiguration();
        else if (label == "midi")
            serveMidi();
        else
            serveDocument(std::stoi(label.substr(label.find(':') + 1)));
    } catch (base::core::ConnectionClosedException const&) {
    } catch (base::core::Exception const& e) {
        // Our own close() of a socket that a read waits on may also end here.
        if (!mSocket->isClosed())
            emit("ERROR " + (getLabel().empty() ? std::string("connection") : getLabel()) + " " +
                 e.getMessage().getStdString());
    }
    mSocket->close();
    if (accepted)
        emit("CLOSED " + getLabel());
}

bool StandInConnection::handshake() {
    mInput->startRecording();
    int32_t magic = mInput->readInt32();
    if (magic != base::core::ServiceConnection::MAGIC) {
        emit("HANDSHAKE bad " + hex(mInput->takeRecorded()));
        return false;
    }
    uint8_t kind = mInput->readByte();
    std::string label;
    std::string refusal;
    if (kind == base::core::ServiceConnection::SELECT_BY_NAME) {
        std::string first = mInput->readBinaryString().getStdString();
        std::string second = mInput->readBinaryString().getStdString();
        emit("HANDSHAKE name " + hex(mInput->takeRecorded()));
        if (first == CONFIGURATION_SERVICE && second == CONFIGURATION_NAME)
            label = "config";
        else if (first == MIDI_SERVICE && second == MIDI_SERVICE)
            label = "midi";
        else
            refusal = "No such service: " + first + " " + second;
    } else if (kind == base::core::ServiceConnection::SELECT_BY_ID) {
        int32_t id = mInput->readInt32();
        emit("HANDSHAKE id " + hex(mInput->takeRecorded()));
        StandInOptions const& options = mServer->getOptions();
        std::vector<int32_t> const& documents = options.documentIds;
        if (options.midiId && *options.midiId == id)
            label = "midi";
        else if (std::find(documents.begin(), documents.end(), id) != documents.end())
            label = "document:" + std::to_string(id);
        else
            refusal = "No such service: " + std::to_string(id);
    } else {
        emit("HANDSHAKE bad " + hex(mInput->takeRecorded()));
        return false;
    }

    LockGuard guard(mWriteMutex);
    if (label.empty()) {
        mOutput->writeByte(1);
        mOutput->writeBinaryString(String(refusal));
        mOutput->flush();
        emit("REJECTED " + refusal);
        return false;
    }
    {
        LockGuard state(mStateMutex);
        mLabel = label;
    }
    mOutput->writeByte(0);
    mOutput->flush();
    emit("ACCEPTED " + label);
    return true;
}

SmartPtr<ModelObject> StandInConnection::readMessage(std::vector<unsigned char>* bytes) {
    if (bytes)
        mInput->startRecording();
    SmartPtr<ModelObject> message = pindra::protocol::ProtocolModel::getInstance()->readObject(
        mObjectInput.get(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    if (bytes)
        *bytes = mInput->takeRecorded();
    return message;
}

void StandInConnection::serveConfiguration() {
    emit("KIND config " + std::to_string(mInput->readByte()));
    std::vector<unsigned char> bytes;
    SmartPtr<ModelObject> login = readMessage(&bytes);
    emit("LOGIN config " + hex(bytes));
    if (!login || !dynamic_cast<pindra::protocol::LoginRequest*>(login.get())) {
        emit("ERROR config the first message is not a login request: " + describeMessage(login.get(), nullptr));
        return;
    }
    StandInOptions const& options = mServer->getOptions();
    if (options.refuseConfigLogin) {
        send(pindra::protocol::LoginRefusedResponse::create(String(*options.refuseConfigLogin)).get());
        emit("REFUSED config " + *options.refuseConfigLogin);
    } else {
        ModelTree* tree = nullptr;
        mServer->withTrees([&](ServedTrees& trees) { tree = &trees.getConfiguration(); });
        answerLogin("config", tree);
    }
    // After a refusal the engine closes the connection; whatever it sends before is reported all the same.
    serveRequests("config");
}

void StandInConnection::serveDocument(int32_t id) {
    std::string label = "document:" + std::to_string(id);
    emit("KIND " + label + " " + std::to_string(mInput->readByte()));
    int32_t rate = mInput->readInt32();
    int32_t block = mInput->readInt32();
    emit("DOCUMENT " + std::to_string(id) + " rate=" + std::to_string(rate) + " block=" + std::to_string(block));
    std::vector<unsigned char> bytes;
    SmartPtr<ModelObject> login = readMessage(&bytes);
    emit("LOGIN " + label + " " + hex(bytes));
    if (!login || !dynamic_cast<pindra::protocol::LoginRequest*>(login.get())) {
        emit("ERROR " + label + " the first message is not a login request: " + describeMessage(login.get(), nullptr));
        return;
    }
    if (std::optional<std::string> refusal = mServer->getOptions().documentRefusal(id)) {
        send(pindra::protocol::LoginRefusedResponse::create(String(*refusal)).get());
        emit("REFUSED " + label + " " + *refusal);
        // Held, and whatever arrives reported, until the engine closes it.
        uint8_t buffer[4096];
        for (;;) {
            size_t count = mInput->readBytes(buffer, sizeof buffer);
            emit("BYTES " + label + " " + hex(std::vector<unsigned char>(buffer, buffer + count)));
        }
    }
    ModelTree* tree = nullptr;
    mServer->withTrees([&](ServedTrees& trees) { tree = trees.findDocument(id); });
    answerLogin(label, tree);
    serveRequests(label);
}

void StandInConnection::answerLogin(std::string const& label, ModelTree* tree) {
    std::vector<unsigned char> document;
    std::string root;
    mServer->withTrees([&](ServedTrees&) {
        document = tree->encode();
        root = tree->getRoot()->getDefinition()->getName().getStdString() + " id=" +
               std::to_string(tree->getRoot()->getManagedObjectId());
    });
    send(pindra::protocol::LoginSucceededResponse::create(document, String(USER_NAME), USER_ID, CLIENT_ID_BIT_COUNT,
                                                          String())
             .get());
    {
        LockGuard state(mStateMutex);
        mLoggedIn = true;
    }
    emit("ANSWERED " + label + " " + root + " bytes=" + std::to_string(document.size()));
}

void StandInConnection::serveRequests(std::string const& label) {
    for (;;) {
        SmartPtr<ModelObject> message = readMessage(nullptr);
        if (!message)
            continue;
        for (ModelObject* request : flattenComposites(message.get())) {
            std::string line;
            mServer->withTrees([&](ServedTrees& trees) {
                line = describeMessage(request, [&trees](int32_t id) { return trees.findById(id); });
            });
            // The engine waits for the answer of a synchronous request; an empty one lets it go on. It
            // is on its way before the line is, so a script that waits for the line may close at once.
            auto* typed = dynamic_cast<pindra::protocol::Request*>(request);
            if (typed && typed->isSynchronous())
                send(pindra::protocol::VoidProtocolValue::create().get());
            emit("REQUEST " + label + " " + line);
        }
        pindra::client::Client::releaseMessage(message.get());
    }
}

void StandInConnection::serveMidi() {
    // Every chunk read reported as it came; the script's "midi" steps write on the connection.
    uint8_t buffer[4096];
    for (;;) {
        size_t count = mInput->readBytes(buffer, sizeof buffer);
        emit("MIDI " + hex(std::vector<unsigned char>(buffer, buffer + count)));
    }
}

// ---- the server ----

StandInServer::StandInServer(StandInOptions const& options, EventLog& log, ServedTrees& trees)
    : mOptions(options), mLog(log), mTrees(trees) {}

int StandInServer::start() {
    mListener = std::make_unique<Listener>(mOptions.port);
    mAcceptThread = new base::core::LambdaThread([this] { acceptConnections(); }, "Stand-in Accept", NORMAL_PRIORITY);
    mAcceptThread->start();
    return mListener->getPort();
}

void StandInServer::acceptConnections() {
    for (;;) {
        SmartPtr<base::core::Socket> socket = mListener->accept();
        if (!socket)
            return;
        SmartPtr<StandInConnection> connection(new StandInConnection(this, socket.get()));
        {
            LockGuard guard(mConnectionsMutex);
            mConnections.push_back(connection);
        }
        connection->start();
    }
}

int StandInServer::sendToLoggedIn(std::string const& label, ModelObject* request, std::string const& sent) {
    std::vector<SmartPtr<StandInConnection>> targets;
    {
        LockGuard guard(mConnectionsMutex);
        for (auto const& connection : mConnections) {
            if (connection->getLabel() == label && connection->isLoggedIn())
                targets.push_back(connection);
        }
    }
    if (!targets.empty())
        mLog.emit(sent);
    for (auto const& connection : targets)
        connection->send(request);
    return static_cast<int>(targets.size());
}

int StandInServer::sendMidiBytes(std::vector<unsigned char> const& bytes, std::string const& sent) {
    std::vector<SmartPtr<StandInConnection>> targets;
    {
        LockGuard guard(mConnectionsMutex);
        for (auto const& connection : mConnections) {
            if (connection->getLabel() == "midi")
                targets.push_back(connection);
        }
    }
    if (!targets.empty())
        mLog.emit(sent);
    for (auto const& connection : targets)
        connection->sendBytes(bytes);
    return static_cast<int>(targets.size());
}

int StandInServer::closeConnections(std::string const& label) {
    std::vector<SmartPtr<StandInConnection>> targets;
    {
        LockGuard guard(mConnectionsMutex);
        for (auto const& connection : mConnections) {
            std::string own = connection->getLabel();
            if (label == "all" || own == label || (label == "document" && own.rfind("document:", 0) == 0))
                targets.push_back(connection);
        }
    }
    for (auto const& connection : targets)
        connection->close();
    return static_cast<int>(targets.size());
}

void StandInServer::withTrees(std::function<void(ServedTrees&)> const& function) {
    LockGuard guard(mTreeMutex);
    function(mTrees);
}

} // namespace standin
