#include "src/main/model-cpp/device/DeviceContents.h"

#include "base/core/StandardStreams.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/ProxyInPortComponent.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"
#include "src/main/model-cpp/device/DeviceContentsNode.h"

#include <string>

namespace mvr::core {

DeviceContents::~DeviceContents() = default;

EngineObjectNode* DeviceContents::doCreateNode() {
    return new DeviceContentsNode(this, getTrueMono());
}

int DeviceContents::getEffectiveVoices() const {
    return getAllocatedVoices();
}

void DeviceContents::doSetAllocatedVoices(int32_t allocatedVoices) {
    if (allocatedVoices < MIN_ALLOCATED_VOICES || allocatedVoices > MAX_ALLOCATED_VOICES) {
        base::core::getError()->writeLine(
            base::core::String(("Refused a change from the application: allocated_voices " +
                                std::to_string(allocatedVoices) + " is outside 1 to 666")
                                   .c_str()));
        return;
    }
    DeviceContentsBase::doSetAllocatedVoices(allocatedVoices);
    sendMessage(SET_ALLOCATED_VOICES_MESSAGE, engine::Arguments::createWithInt(allocatedVoices));
    base::core::SmartPtr<DeviceContents> self(this);
    auto resend = [self] { self->sendPolyphonySettingsToComponentNodes(); };
    if (pindra::core::ObjectManager* manager = pindra::core::ObjectManager::get(this))
        manager->runAtEndOfCurrentAction(resend);
    else
        resend();
}

void DeviceContents::doSetTrueMono(bool trueMono) {
    DeviceContentsBase::doSetTrueMono(trueMono);
    sendMessage(SET_TRUE_MONO_MESSAGE, engine::Arguments::createWithBool(trueMono));
}

void DeviceContents::aboutToRemoveDescendant(pindra::core::ModelObject* descendant, bool deleted) {
    DeviceContentsBase::aboutToRemoveDescendant(descendant, deleted);
    if (!deleted)
        return;
    if (isAtOrBelow(getAudioProxyInPort(), descendant))
        doSetAudioProxyInPort(nullptr);
    if (isAtOrBelow(getNoteProxyInPort(), descendant))
        doSetNoteProxyInPort(nullptr);
    if (isAtOrBelow(getAudioProxyOutPort(), descendant))
        doSetAudioProxyOutPort(nullptr);
    if (isAtOrBelow(getNoteProxyOutPort(), descendant))
        doSetNoteProxyOutPort(nullptr);
}

} // namespace mvr::core
