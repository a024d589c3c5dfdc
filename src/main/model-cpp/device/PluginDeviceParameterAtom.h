// A parameter of a hosted plug-in as a value atom: which plug-in parameter it stands for, the value the
// plug-in's own editor shows, the obsolete flag, the plug-in's conversions between value and text and
// its context menu. Changes reach the atom's node as messages; conversions go through the enclosing
// plug-in device contents. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PluginDeviceParameterAtomBase.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

#include <vector>

namespace mvr::core {

class PluginDeviceContents;

class PluginDeviceParameterAtom : public PluginDeviceParameterAtomBase {
public:
    // Model to node.
    enum Message : unsigned int {
        SET_GUI_VALUE = 2,                     // double, bool preset assignment, bool from the plug-in
        SET_IS_OBSOLETE = 25,                  // bool
        SET_PLUGIN_PARAM_INDEX = 26,           // int32
        SET_EDITING_IN_PLUGIN_EDITOR = 27,     // bool
        GUI_VALUE_CHANGED = GUI_VALUE_MESSAGE, // double; the generated member message of "gui_value"
    };
    // Node to model.
    enum Report : unsigned int {
        REPORT_AUTOMATION_VALUE = 0, // double
        REPORT_DOCUMENT_VALUE = 1,   // double, pointer: the hardware control or null
    };

    PluginDeviceParameterAtom() = default;
    ~PluginDeviceParameterAtom() override;

    // Whether the plug-in names its parameters by id (VST 3) rather than by position only (VST 2).
    virtual bool usesParameterIds() const = 0;

    void doSetPluginParamIndex(int32_t pluginParamIndex) override;
    void doSetIsObsolete(bool isObsolete) override;
    // NaN changes nothing and sends nothing. A changed value is stored and goes to the processors as the
    // member message; the node gets the value (message 2) every time, also an equal one.
    void doSetGuiValue(double guiValue) override;
    void updateValueFromPlugin(double value) override;
    // The plug-in's editor began or ended an edit of this parameter (message 27 with the flag).
    void beginEditInPluginGUI();
    void endEditInPluginGUI();
    bool isEditingInPluginGUI() const { return mEditingInPluginGUI; }
    void askEngineToComputeTextFromNormalizedValue(int32_t requestId, double normalizeValue) override;
    void askEngineToComputeNormalizedValueFromText(int32_t requestId, base::core::String const& value) override;
    // The application's menu for this parameter goes to the plug-in; menu data that cannot be read gives
    // the plug-in an empty menu, with the reason on standard error.
    void createdContextMenu(std::vector<unsigned char> const& menuInfoData) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Makes `PluginDeviceParameterAtomProcessor`s, though like every value atom it asks for none to be made.
    engine::ProcessorCreator getProcessorCreator() const override;

    // The application's menu data: an int32 item count, then per item its int32 kind code and the kind's
    // fields, big-endian with Latin-1 text. Data that ends early or holds an unknown kind gives an empty
    // menu and a line on standard error.
    static base::core::SmartPtr<ContextMenuInfo> readContextMenu(std::vector<unsigned char> const& data);

protected:
    PluginDeviceContents* getContents() const;

private:
    void applyGuiValue(double value, bool fromPlugin);

    bool mEditingInPluginGUI = false;
};

} // namespace mvr::core
