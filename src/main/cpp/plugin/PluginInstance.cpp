#include "src/main/cpp/plugin/PluginInstance.h"

#include "src/main/cpp/plugin/PluginHost.h"

PluginInstance::~PluginInstance() = default;

void PluginInstance::idle() {
    if (needsGuiIdle())
        guiIdle();
}

void PluginInstance::destroy() {
    markAsBeingDestroyed();
    if (getState() == PROCESSING) {
        setAudioThread(pthread_self());
        stopProcess();
        setState(OPEN);
        clearAudioThread();
    }
    doDestroy();
    setState(DESTROYED);
}

void PluginInstance::showGUI() {
    if (mWindow == nullptr || !mGUIHidden)
        return;
    mGUIShowing = true;
    mWindow->show();
    mGUIShowing = false;
    mGUIHidden = false;
}

void PluginInstance::hideGUI() {
    if (mWindow == nullptr || mGUIHidden)
        return;
    mGUIHidden = true;
    mWindow->hide();
}

bool PluginInstance::isAudioThread() const noexcept {
    return mHasAudioThread.load(std::memory_order_acquire) &&
           pthread_equal(mAudioThread.load(std::memory_order_acquire), pthread_self()) != 0;
}

bool PluginInstance::isMainThread() const noexcept {
    return mHost != nullptr && mHost->isMainThread();
}
