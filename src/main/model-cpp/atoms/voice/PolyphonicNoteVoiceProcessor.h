// The one processor of the polyphonic note voice atom: the engine's note voice expander, with its voice
// host answered by the module's voice mask (a woken voice is Awake with stamp 0, a stopped one Releasing
// with minus its release position as stamp). Settings arrive as messages at the start of a chunk; the
// glide-time parameter is computed before the voices. Built on the object-manager thread (settings
// copied from the atom); audio thread afterwards.
#pragma once

#include "src/main/cpp/processor/NoteVoiceExpanderProcessor.h"

namespace mvr::core {
class GenericModuleNodeVoiceMask;
} // namespace mvr::core

namespace mvr::common_atoms {

class PolyphonicNoteVoiceNode;

class PolyphonicNoteVoiceProcessor : public engine::NoteVoiceExpanderProcessor {
public:
    // The shortest glide; a glide time at or below it does not glide.
    static constexpr float MIN_GLIDE_TIME = 0.001f;

    PolyphonicNoteVoiceProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    void setNode(PolyphonicNoteVoiceNode* node) { mNode = node; }
    PolyphonicNoteVoiceNode* getNode() const { return mNode; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);
    // The voices that sounded in the last chunk.
    int getVoicesInUse() const { return mVoicesInUse; }
    float getLastGlideRate() const { return mLastGlideRate; }

protected:
    void voiceWasActivated(int voice) override;
    void stopVoice(engine::time_fx1616 time, int voice) override;
    bool isVoiceStopping(int voice) override;
    bool isVoiceAwake(int voice) override;
    bool isVoicePlaying(int voice) override;

private:
    mvr::core::GenericModuleNodeVoiceMask* mask() const;
    void trueMonoWakeUp();

    PolyphonicNoteVoiceNode* mNode = nullptr;
    int mVoicesInUse = 0;
    float mLastGlideRate = 0;
};

} // namespace mvr::common_atoms
