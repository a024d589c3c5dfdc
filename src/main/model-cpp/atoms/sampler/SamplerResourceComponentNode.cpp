/*
 * Publishes the data of the component's current sampler resource as a pointer event. Both init and
 * onMessage just store the resource node and raise mChanged; the next processf turns that into one
 * event, so several changes between two chunks collapse into the last one.
 */
#include "src/main/model-cpp/atoms/sampler/SamplerResourceComponentNode.h"

#include "model-gen/mavro_core/SamplerResourceBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/sampler/SamplerResourceComponent.h"
#include "src/main/model-cpp/sampler/SamplerResourceNode.h"

namespace mvr::common_atoms {

SamplerResourceComponentNode::SamplerResourceComponentNode(SamplerResourceComponent const* component)
    : ComponentNode(component), mComponent(component), mOutport(RESOURCE_PORT_TYPE, CAPACITY) {}

SamplerResourceComponentNode::~SamplerResourceComponentNode() = default;

// Object-manager thread.
void SamplerResourceComponentNode::init() {
    ComponentNode::init();
    engine::PointerEvent<void> none;
    // The buffer holds a null record from the start, before any chunk has run.
    mOutport.getEventBuffer()->appendRecord(&none);
    if (mvr::core::SamplerResourceBase* resource = mComponent->getPlaybackResource())
        mResource = dynamic_cast<mvr::core::SamplerResourceNode*>(resource->createEngineObjectNode());
    // Raised without a resource too, so the first chunk sends an event either way.
    mChanged = true;
}

void SamplerResourceComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != SamplerResourceComponent::PLAYBACK_RESOURCE_MESSAGE) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    // A null node, or one of another type, leaves mResource null, which the next chunk sends on as
    // a null pointer.
    mResource = dynamic_cast<mvr::core::SamplerResourceNode*>(arguments->doGetNodePointer(0));
    mChanged = true;
}

engine::ProcessableAndProcessFunc SamplerResourceComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &SamplerResourceComponentNode::processf);
}

void SamplerResourceComponentNode::processf(engine::Context const*) {
    mOutport.clear();
    if (!mChanged)
        return;
    mChanged = false;
    engine::PointerEvent<void> event;
    // The data is asked for in the chunk that sends it, not when the message came.
    event.pointer = mResource ? mResource->getResourceData() : nullptr;
    mOutport.getEventBuffer()->appendRecord(&event);
}

} // namespace mvr::common_atoms
