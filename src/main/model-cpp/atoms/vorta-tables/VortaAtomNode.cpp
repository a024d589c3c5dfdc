/*
 * Puts the per-voice copies of one compiled component into the voices' processors, at build time
 * through init() and later through message 0. Both paths end in installVoiceInterfaces(), which
 * swaps instead of copying, so the block passed in comes out holding what the voices gave up. That
 * method also recomputes the two flags that describe the voices' components, one of which decides
 * whether voices may run in parallel.
 */
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomNode.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtom.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomProcessor.h"

#include <memory>

namespace mvr::common_atoms {

// The caller owns the returned block. A count of 4 gives one clone and three voice clones; a count
// of 0 still gives one entry, so voices[0] exists.
VortaVoiceInterfaces* VortaVoiceInterfaces::copiesFor(vorta::ComponentInterface const* component, size_t count) {
    auto block = std::make_unique<VortaVoiceInterfaces>();
    block->voices.resize(std::max<size_t>(count, 1));
    if (component != nullptr) {
        block->voices[0] = component->clone();
        ++block->clones;
        for (size_t v = 1; v < block->voices.size(); ++v) {
            // Cloned from the block's own first copy, so the voices share state with that copy and
            // not with the component passed in.
            block->voices[v] = block->voices[0]->cloneVoice();
            ++block->voiceClones;
        }
    }
    return block.release();
}

VortaAtomNode::VortaAtomNode(VortaAtom const* atom) : AbstractAtomNode(atom) {}

VortaAtomNode::~VortaAtomNode() = default;

void VortaAtomNode::onAddProcessor(engine::Processor* processor) {
    if (auto* voice = dynamic_cast<VortaAtomProcessor*>(processor))
        voice->setNode(this);
}

void VortaAtomNode::init() {
    AbstractAtomNode::init();
    for (engine::Processor* processor : getProcessors())
        onAddProcessor(processor);
    auto* atom = const_cast<VortaAtom*>(static_cast<VortaAtom const*>(getComponent()));
    if (atom == nullptr)
        return;
    vorta::JitPool::SearchResult result = atom->compileNow();
    // A pending compile delivers its component by message later.
    if (result.interface == nullptr)
        return;
    std::string refusal = atom->checkAgainstEngine(*result.interface);
    if (!refusal.empty()) {
        base::core::getError()->writeLine(base::core::StringBuilder("Failed to compile vorta atom: " + refusal));
        return;
    }
    // The block dies at the end of init(), together with whatever the voices held before.
    std::unique_ptr<VortaVoiceInterfaces> block(
        VortaVoiceInterfaces::copiesFor(result.interface.get(), getProcessors().size()));
    installVoiceInterfaces(block.get());
}

void VortaAtomNode::installVoiceInterfaces(VortaVoiceInterfaces* block) {
    auto const& processors = getProcessors();
    bool holds = false, shared = false;
    // With unequal counts the surplus voices keep their component and the surplus copies stay in
    // the block.
    for (size_t v = 0; v < processors.size() && v < block->voices.size(); ++v) {
        auto* voice = dynamic_cast<VortaAtomProcessor*>(processors[v]);
        if (voice == nullptr)
            continue;
        voice->swapComponentInterface(block->voices[v]);
        if (vorta::ComponentInterface* now = voice->getComponentInterface()) {
            holds = true;
            shared = shared || now->getMonoCtx() != nullptr;
        }
    }
    mHoldsInterface = holds;
    mSharedVoiceState = shared;
}

void VortaAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == VortaAtom::INTERFACE_MESSAGE) {
        auto* block = arguments && arguments->getCount() > 0
                          ? static_cast<VortaVoiceInterfaces*>(arguments->getPointer(0))
                          : nullptr;
        if (block == nullptr)
            return;
        // The swap has to come before retire(), which gives the block away.
        installVoiceInterfaces(block);
        // The replaced copies are destroyed on the object-manager thread.
        mvr::core::NodeManager::retire(block);
        // The module rewires what reads this node with its next block.
        updateConnections(true);
        return;
    }
    // The base node passes messages it does not handle itself on to each processor.
    AbstractAtomNode::onMessage(message, arguments);
}

} // namespace mvr::common_atoms
