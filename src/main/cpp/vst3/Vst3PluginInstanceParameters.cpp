// Vst3PluginInstance: the parameter listing, the MIDI mappings, values and texts, the hand-over of
// processor values to the controller, note expressions and programs.
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include <algorithm>
#include <cstring>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using namespace Steinberg;

namespace {

String text128(Vst::String128 const& text) {
    Vst::TChar terminated[129];
    std::memcpy(terminated, text, sizeof(Vst::String128));
    terminated[128] = 0;
    return String(reinterpret_cast<unsigned short const*>(terminated));
}

String unsignedText(uint32_t value) {
    return String(std::to_string(value).c_str());
}

} // namespace

bool Vst3PluginInstance::getParameterInfo(int index, Vst::ParameterInfo& info) {
    if (mController == nullptr)
        return false;
    std::memset(&info, 0, sizeof info);
    tresult result = mController->getParameterInfo(index, info);
    if (result == kResultOk)
        return true;
    pluginMisbehaving(String(StringBuilder("IEditController::getParameterInfo(") + String::fromInt(index) +
                             ") failed with error code: " + String::fromInt(result)));
    return false;
}

int Vst3PluginInstance::getPluginParamIndex(Vst::ParamID id) const {
    auto found = mIndexById.find(id);
    return found != mIndexById.end() ? found->second : -1;
}

bool Vst3PluginInstance::getMidiCCParamId(int channel, int controller, Vst::ParamID& id) const {
    auto found = mCcMap.find(static_cast<uint16_t>(((channel & 0xFF) << 8) | (controller & 0xFF)));
    if (found == mCcMap.end())
        return false;
    id = found->second;
    return true;
}

bool Vst3PluginInstance::getMidiChannelPressureParamId(int channel, Vst::ParamID& id) const {
    auto found = mChannelPressureMap.find(static_cast<uint8_t>(channel & 0xFF));
    if (found == mChannelPressureMap.end())
        return false;
    id = found->second;
    return true;
}

bool Vst3PluginInstance::getMidiPitchBendParamId(int channel, Vst::ParamID& id) const {
    auto found = mPitchBendMap.find(static_cast<uint8_t>(channel & 0xFF));
    if (found == mPitchBendMap.end())
        return false;
    id = found->second;
    return true;
}

bool Vst3PluginInstance::getMidiControllerAssignment(int bus, int channel, int controller, Vst::ParamID& id) {
    return mMidiMapping != nullptr &&
           mMidiMapping->getMidiControllerAssignment(bus, static_cast<int16>(channel),
                                                     static_cast<Vst::CtrlNumber>(controller), id) == kResultOk;
}

bool Vst3PluginInstance::isMidiPitchBend(Vst::ParamID id) const {
    for (uint8_t channel = 0; channel < 16; ++channel) {
        auto found = mPitchBendMap.find(channel);
        if (found != mPitchBendMap.end() && found->second == id)
            return true;
    }
    return false;
}

void Vst3PluginInstance::removeMidiParameter(Vst::ParamID id) {
    std::erase_if(mCcMap, [id](auto const& entry) { return entry.second == id; });
    std::erase_if(mChannelPressureMap, [id](auto const& entry) { return entry.second == id; });
    std::erase_if(mPitchBendMap, [id](auto const& entry) { return entry.second == id; });
}

void Vst3PluginInstance::initMidiParameters(std::set<Vst::ParamID>& midiMapped) {
    midiMapped.clear();
    mCcMap.clear();
    mChannelPressureMap.clear();
    mPitchBendMap.clear();
    if (mMidiMapping != nullptr) {
        int32 buses = getBusCount(Vst::kEvent, Vst::kInput);
        for (int32 bus = 0; bus < buses; ++bus) {
            for (int channel = 0; channel < 16; ++channel) {
                for (int number = 0; number <= Vst::kPitchBend; ++number) {
                    Vst::ParamID id = 0;
                    if (!getMidiControllerAssignment(bus, channel, number, id))
                        continue;
                    midiMapped.insert(id);
                    if (bus != 0)
                        continue;
                    if (number < Vst::kAfterTouch)
                        mCcMap[static_cast<uint16_t>((channel << 8) | number)] = id;
                    else if (number == Vst::kAfterTouch)
                        mChannelPressureMap[static_cast<uint8_t>(channel)] = id;
                    else
                        mPitchBendMap[static_cast<uint8_t>(channel)] = id;
                }
            }
        }
    }
    mHideMappedAutomatable = false;
    if (mPitchBendMap.empty() || mController == nullptr)
        return;
    int32 count = mController->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info;
        if (getParameterInfo(i, info) && (info.flags & Vst::ParameterInfo::kCanAutomate) != 0 &&
            isMidiPitchBend(info.id)) {
            mHideMappedAutomatable = true;
            break;
        }
    }
}

void Vst3PluginInstance::initProgramData() {
    mProgramListId = -1;
    mProgramParameter = nullptr;
    if (mController == nullptr || mUnitInfo == nullptr || mUnitInfo->getUnitCount() <= 0)
        return;
    Vst::UnitInfo unit;
    std::memset(&unit, 0, sizeof unit);
    if (mUnitInfo->getUnitInfo(0, unit) == kResultOk)
        mProgramListId = unit.programListId;
}

void Vst3PluginInstance::listParameters() {
    mIndexById.clear();
    mNotAutomatable.clear();
    mParameterIds.clear();
    int32 count = mController != nullptr ? mController->getParameterCount() : 0;
    if (count < 0) {
        base::core::getError()->writeLine(String(StringBuilder("Plugin ") + getProductName() +
                                                 " reported invalid parameter count: " + String::fromInt(count)));
        count = 0;
    } else if (count > MAX_PARAMETER_COUNT) {
        base::core::getError()->writeLine(String(
            StringBuilder("Plugin ") + getProductName() + " reports more parameter than Quenda can manage: " +
            String::fromInt(count) + ". Shrinking the parameter count to: " + String::fromInt(MAX_PARAMETER_COUNT)));
        count = MAX_PARAMETER_COUNT;
    }
    mParameterIds.assign(static_cast<size_t>(count), 0);
    mLastNotAutomatableValues.assign(static_cast<size_t>(count), 0.0f);
    std::set<Vst::ParamID> midiMapped;
    initMidiParameters(midiMapped);
    initProgramData();
    std::set<Vst::ParamID> duplicates;
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info;
        if (!getParameterInfo(i, info))
            continue;
        Vst::ParamID const id = info.id;
        bool const duplicate = mIndexById.contains(id);
        if (duplicate)
            duplicates.insert(id);
        else
            mIndexById[id] = i;
        mParameterIds[static_cast<size_t>(i)] = id;
        bool const mapped = midiMapped.contains(id);
        bool const bypass = (info.flags & Vst::ParameterInfo::kIsBypass) != 0;
        if (mProgramListId != -1 && info.unitId == Vst::kRootUnitId &&
            (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0) {
            if (mapped)
                continue;
            if (!bypass && mProgramParameter == nullptr)
                mProgramParameter = createParameter(i, id);
            mNotAutomatable.emplace_back(i, id);
            continue;
        }
        if ((info.flags & Vst::ParameterInfo::kCanAutomate) == 0 ||
            (info.flags & Vst::ParameterInfo::kIsReadOnly) != 0) {
            if (!mapped)
                mNotAutomatable.emplace_back(i, id);
            continue;
        }
        if (mapped) {
            if (mHideMappedAutomatable)
                continue;
            if (!mReportedAutomatableAsMidi) {
                mReportedAutomatableAsMidi = true;
                pluginMisbehaving(
                    String(StringBuilder("Listed an automatable parameter as a MIDI parameter: ParamID = ") +
                           String::fromInt(static_cast<int>(id)) + " index = " + String::fromInt(i)));
            }
            midiMapped.erase(id);
            removeMidiParameter(id);
        }
        if (bypass) {
            mNotAutomatable.emplace_back(i, id);
            continue;
        }
        if (getParameterWithId(id) != nullptr)
            continue;
        SmartPtr<PluginParameterInfo> parameter = createParameter(i, id);
        addParameter(parameter.get());
        if (duplicate) {
            mIndexById[id] = i;
            removeMidiParameter(id);
            auto first = std::find_if(mNotAutomatable.begin(), mNotAutomatable.end(),
                                      [id](auto const& entry) { return entry.second == id; });
            if (first != mNotAutomatable.end())
                mNotAutomatable.erase(first);
        }
    }
    ProcessorToEditorParamUpdateQueueFactory::reset(mProcessorToEditorQueue, static_cast<int>(mParameterIds.size()));
    PluginHost* host = getPluginHost();
    if (host != nullptr && host->isTracing())
        base::core::getOut()->writeLine(String(StringBuilder("Parameter count: ") +
                                               String::fromInt(getParameterCount()) +
                                               " Plugin parameter count: " + String::fromInt(count)));
    reportParamIdMultipleDefinitions(duplicates);
}

void Vst3PluginInstance::reportParamIdMultipleDefinitions(std::set<Vst::ParamID> const& duplicates) {
    if (mReportedDuplicateIds || duplicates.empty())
        return;
    mReportedDuplicateIds = true;
    StringBuilder message(
        "Multiple definitions of parameters with the same parameter id were found for the following parameter ids: ");
    bool first = true;
    for (Vst::ParamID id : duplicates) {
        if (!first)
            message.append(", ");
        message.append(unsignedText(id));
        first = false;
    }
    pluginMisbehaving(String(message));
}

void Vst3PluginInstance::updateParameterMetadata(PluginParameterInfo* parameter) {
    Vst::ParameterInfo info;
    if (!getParameterInfo(parameter->getIndex(), info))
        return;
    bool const readOnly = (info.flags & Vst::ParameterInfo::kIsReadOnly) != 0;
    setParameterMetadata(parameter, text128(info.title), text128(info.shortTitle), String(""), text128(info.units),
                         readOnly, (info.flags & Vst::ParameterInfo::kCanAutomate) != 0 && !readOnly,
                         info.stepCount == 1, info.stepCount > 1, 0, info.stepCount, info.defaultNormalizedValue);
}

// ---- values and texts

String Vst3PluginInstance::getParameterDisplay(PluginParameterInfo* parameter) {
    if (mController == nullptr)
        return String("");
    Vst::ParamValue value = mController->getParamNormalized(parameter->getId());
    return getParameterTextFromNormalizedValue(parameter, value);
}

String Vst3PluginInstance::getParameterTextFromNormalizedValue(PluginParameterInfo* parameter, double value) {
    if (mController == nullptr)
        return String("");
    Vst::String128 text{};
    if (mController->getParamStringByValue(parameter->getId(), value, text) != kResultOk)
        return String("");
    return text128(text);
}

double Vst3PluginInstance::getParameterNormalizedValueFromText(PluginParameterInfo* parameter, String const& text) {
    if (mController == nullptr)
        throw PluginException(
            String("VST 3 plug-in does not have an edit controller so cannot determine parameter value from text"));
    std::u16string utf16 = text.getUTF16LEString();
    Vst::ParamValue value = 0.0;
    if (mController->getParamValueByString(parameter->getId(), reinterpret_cast<Vst::TChar*>(utf16.data()), value) !=
        kResultOk)
        throw PluginException(String("Could not get parameter value from string"));
    if (!(value >= 0.0 && value <= 1.0))
        throw PluginException(String("Plug-in normalized value from text is not in the range 0...1"));
    return value;
}

double Vst3PluginInstance::getParameterNormalizedValue(int, unsigned id) {
    if (mController == nullptr)
        return 0.0;
    double value = mController->getParamNormalized(id);
    if (!(value >= 0.0 && value <= 1.0)) {
        StringBuilder message("IEditController::getParamNormalized(");
        message.append(String::fromInt(static_cast<int>(id)));
        message.append(") returned ");
        message.append(String::fromDouble(value));
        message.append(" which is not normalized (must be between 0 and 1)");
        pluginMisbehaving(String(message));
        return 0.0;
    }
    return value;
}

NotAutomatableParameterValues* Vst3PluginInstance::getNotAutomatableParameterValues() {
    // Handed over without a reference, as the base expects.
    NotAutomatableParameterValues* values = nullptr;
    for (auto const& [index, id] : mNotAutomatable) {
        float value = static_cast<float>(getParameterNormalizedValue(index, id));
        float& last = mLastNotAutomatableValues[static_cast<size_t>(index)];
        if (value == last)
            continue;
        if (values == nullptr)
            values = new NotAutomatableParameterValues;
        values->add(index, value);
        last = value;
    }
    return values;
}

void Vst3PluginInstance::pluginChangedNormalizedValueOnMainThread(int index, unsigned id, double value) {
    if (getParameterWithPluginParamIndex(index) != nullptr) {
        PluginInstance::pluginChangedNormalizedValueOnMainThread(index, id, value);
        return;
    }
    sendNotification(new UpdateNotAutomatableParameterValueNotification(index, static_cast<float>(value)));
}

// ---- from the processor to the controller

void Vst3PluginInstance::sendValueFromProcessorToEditController(int index, double value) {
    if (mProcessorToEditorQueue != nullptr && index >= 0 && index < static_cast<int>(mParameterIds.size()))
        mProcessorToEditorQueue->update(index, value);
}

void Vst3PluginInstance::idle() {
    PluginInstance::idle();
    updateParameterValuesFromProcessor();
}

void Vst3PluginInstance::updateParameterValuesFromProcessor() {
    if (mProcessorToEditorQueue == nullptr || mController == nullptr || !mProcessorToEditorQueue->isCommitted())
        return;
    mProcessorToEditorQueue->consume(this, [](void* context, int index, double value) {
        auto* self = static_cast<Vst3PluginInstance*>(context);
        if (index < 0 || index >= static_cast<int>(self->mParameterIds.size()))
            return;
        PluginParameterInfo* parameter = self->getParameterWithPluginParamIndex(index);
        if (parameter == nullptr) {
            (void)self->mController->setParamNormalized(self->mParameterIds[static_cast<size_t>(index)], value);
            return;
        }
        if (parameter->isBeingEdited() || parameter->isReadOnly())
            return;
        Vst::ParamID id = parameter->getId();
        if (self->mHostEditing != nullptr && !parameter->isAutomatable()) {
            (void)self->mHostEditing->beginEditFromHost(id);
            (void)self->mController->setParamNormalized(id, value);
            (void)self->mHostEditing->endEditFromHost(id);
        } else {
            (void)self->mController->setParamNormalized(id, value);
        }
    });
}

// ---- note expressions

bool Vst3PluginInstance::getNoteExpressionInfo(int bus, int channel, uint32 typeId, Vst::NoteExpressionTypeInfo& info) {
    if (mNoteExpressionController == nullptr)
        return false;
    int32 count = mNoteExpressionController->getNoteExpressionCount(bus, static_cast<int16>(channel));
    for (int32 i = 0; i < count; ++i) {
        std::memset(&info, 0, sizeof info);
        if (mNoteExpressionController->getNoteExpressionInfo(bus, static_cast<int16>(channel), i, info) == kResultOk &&
            info.typeId == typeId)
            return true;
    }
    return false;
}

bool Vst3PluginInstance::isNoteExpressionSupported(int bus, int channel, uint32 typeId) {
    Vst::NoteExpressionTypeInfo info;
    return getNoteExpressionInfo(bus, channel, typeId, info);
}

bool Vst3PluginInstance::supportsVST3NoteExpressions() {
    for (uint32 type : {Vst::kVolumeTypeID, Vst::kPanTypeID, Vst::kTuningTypeID, Vst::kBrightnessTypeID}) {
        if (isNoteExpressionSupported(0, 0, type))
            return true;
    }
    return false;
}

// ---- programs

int Vst3PluginInstance::getProgramCount() {
    return mProgramParameter != nullptr && mProgramListId != -1 ? mProgramParameter->getIntegerMaximum() + 1 : 0;
}

String Vst3PluginInstance::getProgramName(int program) {
    if (mProgramListId == -1)
        return String("");
    Vst::String128 name{};
    if (mUnitInfo != nullptr && mUnitInfo->getProgramName(mProgramListId, program, name) == kResultOk && name[0] != 0)
        return text128(name);
    return String(StringBuilder("Program ") + String::fromInt(program + 1));
}

void Vst3PluginInstance::setCurrentProgramOnMainThread(int program) {
    if (mProgramParameter == nullptr || program >= getProgramCount())
        return;
    mPendingProgram = program;
    mHasPendingProgram = true;
}

void Vst3PluginInstance::setCurrentProgramOnAudioThread(int program, int sampleOffset) {
    if (mProgramParameter == nullptr || program >= getProgramCount())
        return;
    int const steps = mProgramParameter->getIntegerMaximum();
    double value = steps == 0 ? 0.0 : static_cast<double>(program) / steps;
    value = std::clamp(value, 0.0, 1.0);
    int32 index = 0;
    Vst::ParamID const id = mProgramParameter->getId();
    if (Vst::IParamValueQueue* queue = mInputParameterChanges->addParameterData(id, index))
        (void)queue->addPoint(sampleOffset, value, index);
    sendValueFromProcessorToEditController(mProgramParameter->getIndex(), value);
    if (!isIgnoringUpdatesFromPlugin())
        parameterValuesChanged();
}
