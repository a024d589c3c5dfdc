#include "src/main/model-cpp/component/ComponentNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/Component.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/ComponentSettingsNode.h"

namespace mvr::core {

namespace {

// The failed checks of a component without ports name this source and these lines wherever the code
// happens to live, so that reports from the field stay comparable.
constexpr char const* CHECK_SOURCE = "src/main/model-cpp/component/Component";
constexpr int OUTPORT_CHECK_LINE = 91;
constexpr int VOICE_INPORT_CHECK_LINE = 102;
constexpr int INPORT_CHECK_LINE = 107;

void notImplemented(char const* what, int line) {
    if (base::core::ARE_ASSERTIONS_ENABLED)
        base::core::releaseCheckFailed(base::core::String("false"),
                                       base::core::String(base::core::StringBuilder("Not implemented: ") + what),
                                       CHECK_SOURCE, line);
}

} // namespace

ComponentNode::ComponentNode(EngineObject const* object) : EngineObjectNode(object) {}

ComponentNode::~ComponentNode() = default;

Component const* ComponentNode::getComponent() const {
    return dynamic_cast<Component const*>(getModelObject());
}

void ComponentNode::initPolyphony() {
    Component const* component = getComponent();
    setNumVoices(component ? component->getEffeciveNumVoices() : 1);
}

engine::Outport* ComponentNode::getVoiceOutport(unsigned int port, unsigned int /*voice*/) {
    return getOutport(port);
}

void ComponentNode::connectVoiceInport(unsigned int /*port*/, unsigned int /*voice*/,
                                       engine::Outport const* /*outport*/) {
    notImplemented("This component has no ports!", VOICE_INPORT_CHECK_LINE);
}

ComponentNode** ComponentNode::getPrerequisites(int& count) const {
    count = 0;
    return nullptr;
}

void ComponentNode::init() {
    initPolyphony();
}

void ComponentNode::afterInit() {
    Component const* component = getComponent();
    ComponentSettings* settings = component ? component->getSettings() : nullptr;
    EngineObjectNode* const existing = settings != nullptr ? settings->getNode() : nullptr;
    if (existing != nullptr && existing == mSettingsNode.get())
        return;
    // The settings' own node is taken from them, so that they cannot retire it under this node.
    mSettingsNode.reset(existing);
    if (settings == nullptr || mSettingsNode.isHeld())
        return;
    // None yet, or a member of an earlier node on its way back: built in place, owned here.
    EngineObjectNode* made = settings->doCreateNode();
    if (made != nullptr)
        EngineObject::assignNodeCreatedInPlace(settings, made);
    mSettingsNode.reset(made, true);
}

void ComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_VOICE_COUNT_MESSAGE && arguments != nullptr && arguments->getCount() >= 1)
        setNumVoices(arguments->getInt(0));
}

engine::Outport* ComponentNode::getOutport(unsigned int /*port*/) {
    notImplemented("This component has no overridden outport!", OUTPORT_CHECK_LINE);
    return nullptr;
}

void ComponentNode::connectInport(unsigned int /*port*/, engine::Outport const* /*outport*/) {
    notImplemented("This component has no ports!", INPORT_CHECK_LINE);
}

bool ComponentNode::shouldBeEffectivelyPolyphonic() const {
    auto const* settings = dynamic_cast<ComponentSettingsNode const*>(mSettingsNode.get());
    return settings != nullptr && settings->isEffectivelyPolyphonic();
}

} // namespace mvr::core
