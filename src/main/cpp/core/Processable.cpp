/*
 * Chooses each processable's process function again when its configuration changes, and passes a
 * change up the parent chain until a choice stays the same.
 */
#include "src/main/cpp/core/Processable.h"

namespace engine {

void Processable::setParentProcessable(Processable* parent) {
    // The parent is stored first, so chooseProcessFunc can already consult it; it is not notified
    // here.
    mParent = parent;
    configureProcessFunc();
}

ProcessableAndProcessFunc Processable::chooseProcessFunc(ProcessableOptions*) {
    return {};
}

void Processable::configureProcessFunc(ProcessableOptions* options) {
    ProcessableAndProcessFunc chosen = mDisabled ? ProcessableAndProcessFunc() : chooseProcessFunc(options);
    if (chosen == mProcessFunc)
        return;
    mProcessFunc = chosen;
    processFuncChanged(mProcessFunc);
}

void Processable::reconfigureAndNotifyParent() {
    // A copy, since configureProcessFunc may overwrite the member.
    ProcessableAndProcessFunc before = mProcessFunc;
    configureProcessFunc();
    if (mParent && mProcessFunc != before)
        mParent->childProcessableWasInvalidated(this);
}

void Processable::childProcessableWasInvalidated(Processable*) {
    ProcessableAndProcessFunc before = mProcessFunc;
    configureProcessFunc();
    if (mParent && mProcessFunc != before)
        mParent->childProcessableWasInvalidated(this);
}

} // namespace engine
