// Carries the failure report of an audio sub-task from another thread (the real-time bounce's writer) to
// the object-manager thread, where it is sent to the application unless the sub-task has left the
// connected document or was reported already.
#pragma once

#include "base/core/Object.h"
#include "pindra/core/ObjectManagerAction.h"

namespace mvr::core {

class AudioRenderingSubTask;

class SendErrorMessageAction : public pindra::core::ObjectManagerAction {
public:
    // Keeps a reference to the sub-task until the action has run.
    explicit SendErrorMessageAction(AudioRenderingSubTask* subTask);
    ~SendErrorMessageAction() override;

    void execute(pindra::core::ObjectManager* manager) override;

private:
    base::core::SmartPtr<AudioRenderingSubTask> mSubTask;
};

} // namespace mvr::core
