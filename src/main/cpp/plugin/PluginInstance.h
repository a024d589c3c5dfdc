// One loaded plug-in, independent of its plug-in standard: the abstract base of the standards' adapters.
// It lives on the side that runs the plug-in and is registered with the PluginHost under its id.
//
// Threads: everything runs on the host's main thread except startProcess, stopProcess and the audio
// thread record, which belong to the audio thread that is inside an audio call.
// Life: created (0) -> open (1, the adapter's open) <-> processing (2) -> destroyed (3, destroy).
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/plugin/PluginWindow.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>

class PluginHost;

class PluginInstance : public base::core::Object {
public:
    enum PluginType : int32_t {
        VST2_PLUGIN = 0,
        VST3_PLUGIN = 1,
    };

    enum State : int32_t {
        CREATED = 0,
        OPEN = 1,
        PROCESSING = 2,
        DESTROYED = 3,
    };

    PluginInstance(PluginHost* host, int id, PluginType type) : mHost(host), mId(id), mType(type) {}
    ~PluginInstance() override;

    virtual void open() = 0;
    virtual void doDestroy() = 0;
    // Audio thread.
    virtual void startProcess() = 0;
    virtual void stopProcess() = 0;
    virtual void closeGUI() = 0;
    // Every 40 ms from the host's timer once the instance is ready.
    virtual void idle();
    virtual void guiIdle() {}
    virtual bool needsGuiIdle() { return false; }

    // Stops processing when the instance still processes, then doDestroy.
    void destroy();

    // The editor: shown and hidden only when a window exists.
    void showGUI();
    void hideGUI();
    PluginWindow* getWindow() const noexcept { return mWindow.get(); }
    void setWindow(std::unique_ptr<PluginWindow> window) { mWindow = std::move(window); }
    bool isGUIHidden() const noexcept { return mGUIHidden; }

    // Readiness starts once the reply to the creation request has been sent and does not end.
    void afterSendingCreatePluginInstanceReply() noexcept { mReady = true; }
    bool isReady() const noexcept { return mReady; }

    PluginHost* getPluginHost() const noexcept { return mHost; }
    int getId() const noexcept { return mId; }
    PluginType getPluginType() const noexcept { return mType; }
    State getState() const noexcept { return mState.load(std::memory_order_acquire); }
    void setState(State state) noexcept { mState.store(state, std::memory_order_release); }
    bool isBeingDestroyed() const noexcept { return mBeingDestroyed; }
    void markAsBeingDestroyed() noexcept { mBeingDestroyed = true; }

    // The thread that is inside an audio call, recorded by whoever makes the call.
    void setAudioThread(pthread_t thread) noexcept {
        mAudioThread.store(thread, std::memory_order_release);
        mHasAudioThread.store(true, std::memory_order_release);
    }
    void clearAudioThread() noexcept { mHasAudioThread.store(false, std::memory_order_release); }
    bool isAudioThread() const noexcept;
    bool isMainThread() const noexcept;

private:
    PluginHost* mHost;
    int mId;
    PluginType mType;
    std::atomic<State> mState{CREATED};
    bool mBeingDestroyed = false;
    bool mReady = false;
    bool mGUIHidden = false;
    bool mGUIShowing = false;
    std::atomic<pthread_t> mAudioThread{};
    std::atomic<bool> mHasAudioThread{false};
    std::unique_ptr<PluginWindow> mWindow;
};
