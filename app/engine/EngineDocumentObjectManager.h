// The object manager of an open document. Every composite change of the document is one change set of
// the engine's node manager: the outermost begin opens it, the outermost end commits it, so whatever the
// model queues for the nodes during one action reaches the audio thread together. Its idle work (every
// 15 ms on the "Object Manager" thread) delivers the nodes' messages, finishes node deletions and runs
// the device watchdog, inside one composite change of its own.
//
// Threads: the "Object Manager" thread, but for shutdownEngine and the destructor.
#pragma once

#include "base/core/Mutex.h"
#include "pindra/core/DefaultObjectManager.h"

namespace mvr::core {

class EngineConfigurationObjectManager;
class EngineDocumentClient;
class MavroDocument;
class MavroEngine;
class NodeManager;

class EngineDocumentObjectManager : public pindra::core::DefaultObjectManager {
public:
    // Bound to the given thread (not owned) and one of its idle listeners; the configuration's object
    // manager is taken from the client's configuration client (none in render mode).
    static base::core::SmartPtr<EngineDocumentObjectManager> create(EngineDocumentClient* client, MavroDocument* root,
                                                                    pindra::core::EventDrivenThread* thread);

    EngineDocumentObjectManager() = default;
    // Clears the engine-present flag.
    ~EngineDocumentObjectManager() override;

    void initEngineDocumentObjectManager(EngineDocumentClient* client, MavroDocument* root,
                                         pindra::core::EventDrivenThread* thread);
    // With an own "DefaultObjectManager" event thread.
    void initEngineDocumentObjectManager(EngineDocumentClient* client, MavroDocument* root);

    MavroDocument* getMavroDocument() const noexcept { return mDocument; }
    // The current node manager while the engine-present flag is set, else null.
    NodeManager* getNodeManager(bool forWriting = true) const;
    MavroEngine* getEngine() const noexcept { return mEngine; }
    EngineDocumentClient* getDocumentClient() const noexcept { return mClient; }

    // Attaches the engine (never detached) and opens a change set unless one is open.
    void initEngine(MavroEngine* engine);
    // Opens a change set unless one is open.
    void beginEngineChange();
    // Commits the open change set, if any.
    void endEngineChange();
    // Sends everything the reduction buffer holds as one composite request.
    void flushEngineOutput();
    // Any thread: from now on the idle work leaves the engine alone.
    void shutdownEngine();
    bool isShutDown() const;

    // True on any thread until an engine is attached.
    bool isObjectManagerThread() const override;
    void beginCompositeChange() override;
    void endCompositeChange() override;
    bool isInvariantCheckEnabled() override;
    void onIdle() override;

    static bool shouldCheckDocumentInvariants() noexcept;
    static void setShouldCheckDocumentInvariants(bool check) noexcept;

private:
    void openChangeSet();
    void commitChangeSet();

    EngineDocumentClient* mClient = nullptr;
    EngineConfigurationObjectManager* mConfigurationObjectManager = nullptr;
    MavroDocument* mDocument = nullptr;
    MavroEngine* mEngine = nullptr;
    bool mEngineAttached = false;
    bool mChangeSetOpen = false;
    bool mShutDown = false;
    mutable base::core::Mutex mLock;
};

} // namespace mvr::core
