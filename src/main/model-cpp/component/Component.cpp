/*
 * Derives a component's voice count from its settings and its enclosing root module, and sends it
 * to the node; a new node also makes the root module send its converters.
 */
#include "src/main/model-cpp/component/Component.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/RootGenericModule.h"

namespace mvr::core {

Component::~Component() = default;

// Sends on every call, without comparing against an earlier count as Atom's override does.
void Component::sendPolyphonySettingsToNode() {
    sendMessage(ComponentNode::SET_VOICE_COUNT_MESSAGE, engine::Arguments::createWithInt(getEffeciveNumVoices()));
}

void Component::afterCreateNode(EngineObjectNode* node) {
    ComponentBase::afterCreateNode(node);
    if (RootGenericModule* root = doFindRootForObject(this))
        root->sendConverterStockFor(this);
}

engine::PortType Component::getPlannedOutPortType(unsigned int index, ComponentNode const& node) const {
    return node.getOutPortType(index);
}

bool Component::isEffectivelyPolyphonic() const {
    ComponentSettings const* settings = getSettings();
    return settings != nullptr && settings->getIsEffectivelyPolyphonic();
}

// With a root module of 8 voices the result is 8 if the settings say polyphonic, and 1 if they do
// not or are missing.
int Component::getEffeciveNumVoices() const {
    if (getSettings() == nullptr)
        return 1;
    // Only a component inside a root module plays more than one voice, and only when its settings say so.
    RootGenericModule const* root = doFindRootForObject(this);
    return root != nullptr && isEffectivelyPolyphonic() ? root->getEffectiveVoices() : 1;
}

} // namespace mvr::core
