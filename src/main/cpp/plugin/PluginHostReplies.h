// The replies of the plug-in host protocol. On the asynchronous pipe a reply body follows the request id
// and the success byte; most kinds take their instance id (and path) from the request they answer, so
// the engine builds them from that request and the body. The reply type never goes on the wire: the
// engine uses it to recognise a create reply. Built on the host's main thread, read on the engine's
// reply thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"

#include <cstdint>

// Base of the replies: it carries the instance id and an empty default body. A kind that does not
// override write sends no data of its own, so whatever else it holds must be known to the reader
// from the request.
class PluginHostReply : public base::core::Object {
public:
    // An unscoped enum inside the class lets the subclasses return the names unqualified, and they
    // convert to the uint8_t of getType.
    enum Type : uint8_t {
        CREATE_PLUGIN_INSTANCE = 0,
        SAVE_PRESET = 1,
        LOAD_PRESET = 2,
        READY_TO_RESTART_PROCESSING = 3,
        COMPUTE_PARAMETER_TEXT_FROM_NORMALIZED_VALUE = 4,
        COMPUTE_PARAMETER_NORMALIZED_VALUE_FROM_TEXT = 5,
        PLUGIN_UNLOADED = 6,
    };

    virtual uint8_t getType() const = 0;
    // The reply body.
    virtual void write(base::core::OutputStream*) const {}

    int32_t getInstanceId() const noexcept { return mInstanceId; }

protected:
    // The id is fixed here, and there is no setter: a reply belongs to one instance for its whole
    // life.
    explicit PluginHostReply(int32_t instanceId) : mInstanceId(instanceId) {}

private:
    int32_t mInstanceId;
};

// The one reply whose body includes the instance id, which is why its read needs nothing but the
// stream.
class CreatePluginInstanceReply : public PluginHostReply {
public:
    // The raw pointers become counted references here, so a caller may pass a state it has just
    // made, or drop its own reference afterwards.
    CreatePluginInstanceReply(int32_t instanceId, int32_t latency, bool hasGUI, PluginInstanceState* state,
                              PluginIOState* ioState)
        : PluginHostReply(instanceId), mLatency(latency), mHasGUI(hasGUI), mState(state), mIOState(ioState) {}
    // Returns a bare new object; the caller takes the first reference to it.
    static CreatePluginInstanceReply* read(base::core::InputStream* in);
    uint8_t getType() const override { return CREATE_PLUGIN_INSTANCE; }
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override { return base::core::String("CreatePluginInstanceReply"); }

    // Samples, as the plug-in reports it.
    int32_t getLatency() const noexcept { return mLatency; }
    bool hasGUI() const noexcept { return mHasGUI; }
    // Borrowed: valid as long as the reply lives. Whoever needs the state for longer takes a
    // reference of its own.
    PluginInstanceState* getState() const noexcept { return mState.get(); }
    PluginIOState* getIOState() const noexcept { return mIOState.get(); }

private:
    int32_t mLatency;
    bool mHasGUI;
    // write calls through both pointers without a test, so neither may be null in a reply that is
    // written.
    base::core::SmartPtr<PluginInstanceState> mState;
    base::core::SmartPtr<PluginIOState> mIOState;
};

// Inherits the empty body, so the path held here is not written; the reading side has to take it
// from its own request.
class SavePresetReply : public PluginHostReply {
public:
    SavePresetReply(int32_t instanceId, base::core::String path)
        : PluginHostReply(instanceId), mPath(std::move(path)) {}
    uint8_t getType() const override { return SAVE_PRESET; }
    base::core::String asString() const override { return base::core::String("SavePresetReply"); }
    base::core::String const& getPath() const noexcept { return mPath; }

private:
    base::core::String mPath;
};

// Has the same shape as the save reply and also writes no body; only getType and the text form
// tell the two apart.
class LoadPresetReply : public PluginHostReply {
public:
    LoadPresetReply(int32_t instanceId, base::core::String path)
        : PluginHostReply(instanceId), mPath(std::move(path)) {}
    uint8_t getType() const override { return LOAD_PRESET; }
    base::core::String asString() const override { return base::core::String("LoadPresetReply"); }
    base::core::String const& getPath() const noexcept { return mPath; }

private:
    base::core::String mPath;
};

// Carries the IO state, plus an instance state only when the plug-in reported a change during the
// restart.
class ReadyToRestartProcessingReply : public PluginHostReply {
public:
    // The instance state may be absent; the IO state never is.
    ReadyToRestartProcessingReply(int32_t instanceId, PluginInstanceState* state, PluginIOState* ioState)
        : PluginHostReply(instanceId), mState(state), mIOState(ioState) {}
    // The id is a parameter because the body does not contain it; the caller knows it from the
    // request being answered.
    static ReadyToRestartProcessingReply* read(int32_t instanceId, base::core::InputStream* in);
    uint8_t getType() const override { return READY_TO_RESTART_PROCESSING; }
    void write(base::core::OutputStream* out) const override;
    base::core::String asString() const override { return base::core::String("ReadyToRestartProcessing"); }

    // Null when the body's leading flag was false, so callers must test it.
    PluginInstanceState* getState() const noexcept { return mState.get(); }
    PluginIOState* getIOState() const noexcept { return mIOState.get(); }

private:
    base::core::SmartPtr<PluginInstanceState> mState;
    base::core::SmartPtr<PluginIOState> mIOState;
};

// The two conversions: the parameter's three numbers (the plug-in's index, the list position, the id)
// and the converted value.
class ParameterRelatedReply : public PluginHostReply {
public:
    // Writes only the three numbers. An override calls this first and then adds its value, because
    // the stream constructors read in that order.
    void write(base::core::OutputStream* out) const override;
    // Stands before the opening parenthesis in asString, which puts the whole text together for
    // both subclasses.
    virtual char const* getOperationName() const = 0;
    // ", " and the value.
    virtual void appendValue(base::core::StringBuilder& text) const = 0;
    base::core::String asString() const override;

    // The host looks a parameter up by this index alone, then fills all three numbers from the
    // parameter it found and not from the request.
    int32_t getParameterIndex() const noexcept { return mParameterIndex; }
    int32_t getListPosition() const noexcept { return mListPosition; }
    int32_t getParameterId() const noexcept { return mParameterId; }

protected:
    // For the side that already has the numbers, as the host does when it answers.
    ParameterRelatedReply(int32_t instanceId, int32_t parameterIndex, int32_t listPosition, int32_t parameterId)
        : PluginHostReply(instanceId), mParameterIndex(parameterIndex), mListPosition(listPosition),
          mParameterId(parameterId) {}
    // The three numbers from a stream, for the subclasses' readers.
    ParameterRelatedReply(int32_t instanceId, base::core::InputStream* in);

private:
    int32_t mParameterIndex;
    int32_t mListPosition;
    int32_t mParameterId;
};

// The answer to a value-to-text query. Its text is either the conversion of the value sent or,
// when the request asked for no particular value, the parameter's current display.
class ComputeParameterTextFromNormalizedValueReply : public ParameterRelatedReply {
public:
    ComputeParameterTextFromNormalizedValueReply(int32_t instanceId, int32_t parameterIndex, int32_t listPosition,
                                                 int32_t parameterId, base::core::String text)
        : ParameterRelatedReply(instanceId, parameterIndex, listPosition, parameterId), mText(std::move(text)) {}
    // A base is constructed before the members, so the three integers are off the stream before
    // the text is read, just as write puts them on.
    ComputeParameterTextFromNormalizedValueReply(int32_t instanceId, base::core::InputStream* in)
        : ParameterRelatedReply(instanceId, in), mText(in->readBinaryString()) {}
    uint8_t getType() const override { return COMPUTE_PARAMETER_TEXT_FROM_NORMALIZED_VALUE; }
    void write(base::core::OutputStream* out) const override;
    char const* getOperationName() const override { return "ComputeParameterTextFromNormalizedValue"; }
    void appendValue(base::core::StringBuilder& text) const override;
    base::core::String const& getText() const noexcept { return mText; }

private:
    base::core::String mText;
};

// The answer to a text-to-value query; text that the plug-in fails to parse is answered by an
// error message instead of this reply.
class ComputeParameterNormalizedValueFromTextReply : public ParameterRelatedReply {
public:
    ComputeParameterNormalizedValueFromTextReply(int32_t instanceId, int32_t parameterIndex, int32_t listPosition,
                                                 int32_t parameterId, double normalizedValue)
        : ParameterRelatedReply(instanceId, parameterIndex, listPosition, parameterId),
          mNormalizedValue(normalizedValue) {}
    // Relies on the same order: the base takes its three integers first, then the double is read.
    ComputeParameterNormalizedValueFromTextReply(int32_t instanceId, base::core::InputStream* in)
        : ParameterRelatedReply(instanceId, in), mNormalizedValue(in->readDouble()) {}
    uint8_t getType() const override { return COMPUTE_PARAMETER_NORMALIZED_VALUE_FROM_TEXT; }
    void write(base::core::OutputStream* out) const override;
    char const* getOperationName() const override { return "ComputeParameterNormalizedValueFromText"; }
    void appendValue(base::core::StringBuilder& text) const override;
    // Passed on as the plug-in returned it; no range is enforced here.
    double getNormalizedValue() const noexcept { return mNormalizedValue; }

private:
    double mNormalizedValue;
};

// Sent once the instance has already been destroyed, so it holds the bare id and no pointer to the
// instance.
class PluginUnloadedReply : public PluginHostReply {
public:
    explicit PluginUnloadedReply(int32_t instanceId) : PluginHostReply(instanceId) {}
    uint8_t getType() const override { return PLUGIN_UNLOADED; }
    base::core::String asString() const override { return base::core::String("PluginUnloaded"); }
};
