#include "stretch/SendErrorMessageAction.h"

#include "pindra/client/Client.h"
#include "stretch/AudioRenderingSubTask.h"

namespace mvr::core {

SendErrorMessageAction::SendErrorMessageAction(AudioRenderingSubTask* subTask) : mSubTask(subTask) {}

SendErrorMessageAction::~SendErrorMessageAction() = default;

void SendErrorMessageAction::execute(pindra::core::ObjectManager* /*manager*/) {
    // A sub-task that left the connected document has nobody to report to.
    if (pindra::client::Client::get(mSubTask.get()) == nullptr)
        return;
    if (mSubTask->takeErrorReport())
        mSubTask->errorWritingAudioFile(mSubTask->getErrorText());
}

} // namespace mvr::core
