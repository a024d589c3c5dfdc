// The root object of an open document: the storage, hooks and senders are generated (MavroDocumentBase);
// this class is the concrete type the model allocates for "mavro_document" and the place where the
// operations the application invokes on the engine arrive. What the engine does for each of them (the
// render queue, test rendering, plug-in windows, buffer clearing) belongs to the document's runtime and
// is added there; until then an invocation is accepted and changes nothing.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MavroDocumentBase.h"
#include "pindra/core/MessageId.h"
#include "pindra/core/Runnable.h"

#include <memory>

namespace mvr::core {

class MavroDocument : public MavroDocumentBase {
public:
    // What every descendant hears once the document's engine has stopped.
    static pindra::core::MessageId AFTER_ENGINE_STOPPED_MESSAGE_ID;

    MavroDocument();
    // "Project deleted".
    ~MavroDocument() override;

    // ---- life at run time ----
    // The root node of the document's audio graph.
    EngineObjectNode* doCreateNode() override;
    // Two-phase deletion: "Scheduling project delete"; deferred while the root node is still on the
    // audio thread.
    bool beforeDestruction() override;
    // "Deleting project"; the runnable set below runs once the document is gone.
    void deleteObject() const override;
    // Owned from now on; run (and deleted) right after the document's destruction.
    void setRunnableToRunAfterDocumentIsDeleted(pindra::core::Runnable* runnable);
    // Tells every descendant that the engine stopped, then releases the document's shared memory.
    void afterEngineStopped();

    void askEngineToProcessRenderQueue() override;
    void askEngineToRenderForTest(base::core::String const& outputFile, double startBeatTime,
                                  double endBeatTime) override;
    void askEngineToHidePluginWindows() override;
    void askEngineToShowPluginWindows() override;
    void applicationHasBecomeActive() override;
    void applicationWillBecomeInactive() override;
    void crashEngineAudioThread() override;
    void askEngineToClearAllBuffers() override;

private:
    mutable std::unique_ptr<pindra::core::Runnable> mRunnableAfterDeletion;
};

} // namespace mvr::core
