#include "src/main/model-cpp/component/Component.h"

#include "model-gen/mavro_core/ComponentSettingsBase.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/ClassDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

namespace {

// "is_effectively_polyphonic" of "component_settings". Read through its definition, so that the flag is
// seen as soon as the settings' storage carries it.
constexpr int32_t IS_EFFECTIVELY_POLYPHONIC_MEMBER_ID = 6673;

} // namespace

Component::~Component() = default;

void Component::sendPolyphonySettingsToNode() {
    sendMessage(ComponentNode::SET_VOICE_COUNT_MESSAGE, engine::Arguments::createWithInt(getEffeciveNumVoices()));
}

bool Component::isEffectivelyPolyphonic() const {
    ComponentSettingsBase* settings = getSettings();
    if (settings == nullptr)
        return false;
    auto* flag = dynamic_cast<pindra::core::BoolAttributeDefinition*>(
        settings->getDefinition()->getMemberDefinition(IS_EFFECTIVELY_POLYPHONIC_MEMBER_ID));
    return flag != nullptr && flag->getBoolValue(settings);
}

int Component::getEffeciveNumVoices() const {
    if (getSettings() == nullptr)
        return 1;
    // Only a component inside a root module plays more than one voice, and only when its settings say so.
    // No root module class takes part in the model yet, so no component finds one: one voice.
    return 1;
}

} // namespace mvr::core
