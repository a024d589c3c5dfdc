// The node of a vorta atom: its per-voice processors run one copy of the compiled component each. Copies
// are made on the object-manager thread (one clone(), a cloneVoice() of it for every further voice, so that
// the voices share one mono context) and arrive in message 0 as a VortaVoiceInterfaces block; the node
// swaps each voice's copy in and sends the block, now holding the replaced copies, back through the node
// manager's deletion ring, so the audio thread never frees a component. Voices of a component with shared
// state are never processed in parallel. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "app/vorta/src/main/cpp/ComponentInterface.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <vector>

namespace mvr::common_atoms {

class VortaAtom;

// One copy per voice, in voice order; a null entry makes that voice drop its component.
struct VortaVoiceInterfaces final : mvr::core::RetiredBlock {
    std::vector<base::core::SmartPtr<vorta::ComponentInterface>> voices;
    // Copies made in this block: clones and voice clones (for the tests).
    int clones = 0;
    int voiceClones = 0;

    // The copies for `count` voices of one component (none when it is null). Object-manager thread.
    static VortaVoiceInterfaces* copiesFor(vorta::ComponentInterface const* component, size_t count);
};

class VortaAtomNode : public mvr::core::AbstractAtomNode {
public:
    explicit VortaAtomNode(VortaAtom const* atom);
    ~VortaAtomNode() override;

    void init() override;
    // 0: a VortaVoiceInterfaces block, after which a modular root module parent rewires this node; 1 and 2
    // (begin and end recording): to every voice; others: the atom node's.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    bool canProcessVoicesInParallel() override { return !mSharedVoiceState; }
    void onAddProcessor(engine::Processor* processor) override;

    bool holdsInterface() const { return mHoldsInterface; }
    bool hasSharedVoiceState() const { return mSharedVoiceState; }
    // The component's verdict after a chunk: keep the modular root awake or let it sleep. Audio thread.
    void setStayAwake(bool awake) { setPreventsSleeping(awake); }

    // Swaps the block's copies into the voices (the block then holds what they had). Any thread that owns
    // the node at the time: the audio thread, or the object-manager thread while the node is built.
    void installVoiceInterfaces(VortaVoiceInterfaces* block);

private:
    bool mHoldsInterface = false;
    bool mSharedVoiceState = false;
};

} // namespace mvr::common_atoms
