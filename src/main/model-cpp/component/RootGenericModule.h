// The top of a modular device's tree of generic modules: the list of components its node runs (in the
// order the application gives), the auto-sleep settings and the processing strategy. Device contents and
// the plug-in root module derive from it. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/RootGenericModuleBase.h"

#include <cstdint>
#include <iosfwd>

namespace engine {
class Arguments;
} // namespace engine

namespace pindra::core {
class ModelObject;
} // namespace pindra::core

namespace mvr::core {

class RootGenericModule : public RootGenericModuleBase {
public:
    // Child type of the node bound to "components_to_execute" (not owned by the node).
    static constexpr unsigned int COMPONENTS_TO_EXECUTE = 3;

    // Node messages.
    static constexpr unsigned int UPDATE_CONNECTIONS_MESSAGE = 0;
    static constexpr unsigned int WAKE_UP_MESSAGE = 1;
    static constexpr unsigned int SET_SLEEP_THRESHOLD_MESSAGE = 2;
    static constexpr unsigned int SET_SLEEP_TIMEOUT_MESSAGE = 3;
    static constexpr unsigned int SET_PROCESSING_STRATEGY_MESSAGE = 6;

    RootGenericModule();
    ~RootGenericModule() override;

    // Ends the climb of "do_wake_up": node message 1.
    void doWakeUp() override;
    // A change while the module or the component has no node only changes the list (and says so).
    void doAddComponentToExecute(Component* component, uint64_t index) override;
    void doRemoveComponentToExecute(Component* component, uint64_t index, bool deleted) override;
    void doClearComponentsToExecute() override;
    // A component that is deleted below the module leaves "components_to_execute" first (its removal is
    // queued for the node), so that the list never holds a destroyed component.
    bool wantsAboutToRemoveDescendant() const override { return true; }
    void aboutToRemoveDescendant(pindra::core::ModelObject* descendant, bool deleted) override;
    void doSetSleepLevelThreshold(double decibels) override;
    void doSetSleepLevelTimeout(double seconds) override;
    void doSetProcessingStrategy(RootGenericModuleProcessingStrategy* strategy) override;

    // The voice count goes to the node together with the voice mask for it, made here so that the audio
    // thread allocates nothing.
    void sendPolyphonySettingsToNode() override;
    // The voices the module plays: 1 here.
    virtual int getEffectiveVoices() const { return 1; }
    void sendPolyphonySettingsToComponentNodes();
    // Message 0: the node rebuilds its connections at the next block, with spare converters made here
    // for the connections that need one, so that the rebuild makes none on the audio thread.
    void invalidateConnections();
    // Message 0 only when some connection needs a converter (a change the node rewires for anyway).
    void sendConverterStock();
    // Message 0's arguments: the stock of converters, or null when no connection needs one and the
    // node's lists have room for every function. With `only`, just the connections into or out of it.
    engine::Arguments* makeConverterStockArguments(Component const* only = nullptr) const;
    // A component of the module got its node after the last stock was planned: message 0 with the
    // converters of its connections, when they need any.
    void sendConverterStockFor(Component const* component);

    // The object-manager thread's idle tick: the first time a module's node had to make a converter on
    // the audio thread, and the first time a message's arguments missed their pool, one line on out.
    static void reportRealtimeMisses(std::ostream& out);
    // The same on the error stream.
    static void reportRealtimeMisses();

    static RootGenericModule* findRootForObject(pindra::core::ModelObject const* object);

protected:
    // Whether object is root or lies below it.
    static bool isAtOrBelow(pindra::core::ModelObject const* object, pindra::core::ModelObject const* root);

private:
    // The converter misses of the node already reported (only the first rise is).
    bool mMissesReported = false;
};

// The nearest ancestor of object (its parent first) that is a root generic module, or the root module of
// the nearest enclosing device; null when there is none.
RootGenericModule* doFindRootForObject(pindra::core::ModelObject const* object);

} // namespace mvr::core
