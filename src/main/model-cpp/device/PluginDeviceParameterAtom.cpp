#include "src/main/model-cpp/device/PluginDeviceParameterAtom.h"

#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomProcessor.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/hardware/HardwareControl.h"

#include <cmath>

namespace mvr::core {

PluginDeviceParameterAtom::~PluginDeviceParameterAtom() = default;

void PluginDeviceParameterAtom::doSetPluginParamIndex(int32_t pluginParamIndex) {
    PluginDeviceParameterAtomBase::doSetPluginParamIndex(pluginParamIndex);
    sendMessage(SET_PLUGIN_PARAM_INDEX, engine::Arguments::createWithInt(pluginParamIndex));
}

void PluginDeviceParameterAtom::doSetIsObsolete(bool isObsolete) {
    PluginDeviceParameterAtomBase::doSetIsObsolete(isObsolete);
    sendMessage(SET_IS_OBSOLETE, engine::Arguments::createWithBool(isObsolete));
}

void PluginDeviceParameterAtom::doSetGuiValue(double guiValue) {
    applyGuiValue(guiValue, false);
}

void PluginDeviceParameterAtom::applyGuiValue(double value, bool fromPlugin) {
    if (std::isnan(value))
        return;
    // Stores and sends the member message (GUI_VALUE_CHANGED) when the value changed. The plug-in's own
    // message goes every time: the node's value may have moved away from the stored one meanwhile (an
    // automation or a hardware control), and the value set here must win again.
    double const stored = getGuiValue();
    if (value < stored || value > stored)
        PluginDeviceParameterAtomBase::doSetGuiValue(value);
    // The plug-in's own value outside an edit in its editor is taken like a preset's: never recorded.
    bool const preset = fromPlugin && !mEditingInPluginGUI ? true : MavroDocument::isAssigningPresetToAPluginDevice();
    sendMessage(SET_GUI_VALUE,
                engine::Arguments::createWithDouble(value)->addBool(preset)->addBool(preset || fromPlugin));
}

void PluginDeviceParameterAtom::beginEditInPluginGUI() {
    mEditingInPluginGUI = true;
    sendMessage(SET_EDITING_IN_PLUGIN_EDITOR, engine::Arguments::createWithBool(true));
}

void PluginDeviceParameterAtom::endEditInPluginGUI() {
    mEditingInPluginGUI = false;
    sendMessage(SET_EDITING_IN_PLUGIN_EDITOR, engine::Arguments::createWithBool(false));
}

void PluginDeviceParameterAtom::updateValueFromPlugin(double value) {
    applyGuiValue(value, true);
    PluginDeviceParameterAtomBase::updateValueFromPlugin(value);
}

PluginDeviceContents* PluginDeviceParameterAtom::getContents() const {
    return dynamic_cast<PluginDeviceContents*>(getParent());
}

void PluginDeviceParameterAtom::askEngineToComputeTextFromNormalizedValue(int32_t requestId, double normalizeValue) {
    if (PluginDeviceContents* contents = getContents())
        contents->computeTextFromNormalizedValue(this, requestId, normalizeValue);
}

void PluginDeviceParameterAtom::askEngineToComputeNormalizedValueFromText(int32_t requestId,
                                                                          base::core::String const& value) {
    if (PluginDeviceContents* contents = getContents())
        contents->computeNormalizedValueFromText(this, requestId, value);
}

engine::ProcessorCreator PluginDeviceParameterAtom::getProcessorCreator() const {
    return engine::processorCreator<PluginDeviceParameterAtomProcessor>();
}

base::core::SmartPtr<ContextMenuInfo>
PluginDeviceParameterAtom::readContextMenu(std::vector<unsigned char> const& data) {
    base::core::MemoryInputStream in(data.data(), data.size(), base::core::TextEncoding::getLatin1());
    try {
        return base::core::SmartPtr<ContextMenuInfo>(new ContextMenuInfo(&in));
    } catch (base::core::IOException const& e) {
        base::core::getError()->writeLine(base::core::String(
            base::core::StringBuilder("Could not read context menu info from application: ") + e.getMessage()));
        return base::core::SmartPtr<ContextMenuInfo>(new ContextMenuInfo);
    }
}

void PluginDeviceParameterAtom::createdContextMenu(std::vector<unsigned char> const& menuInfoData) {
    PluginDeviceContents* contents = getContents();
    if (contents == nullptr)
        return;
    base::core::SmartPtr<ContextMenuInfo> const menu = readContextMenu(menuInfoData);
    contents->createdContextMenu(menu.get());
}

void PluginDeviceParameterAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The reports carry a double first; anything else is not one of them.
    bool const hasValue =
        arguments != nullptr && arguments->getCount() >= 1 && arguments->getSlotType(0) == engine::Arguments::DOUBLE;
    switch (message) {
    case REPORT_AUTOMATION_VALUE:
        if (hasValue && !getIsObsolete())
            setValueFromAutomationPlayback(arguments->getDouble(0));
        break;
    case REPORT_DOCUMENT_VALUE:
        if (hasValue) {
            double const value = arguments->getDouble(0);
            setDocumentValueFromEngine(value, getReportingController(arguments));
            PluginDeviceParameterAtomBase::doSetGuiValue(value);
        }
        break;
    default:
        PluginDeviceParameterAtomBase::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
