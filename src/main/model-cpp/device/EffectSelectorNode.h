// The node of an effect selector: plays one of its chains on the selector's audio input. A change of the
// selected chain does not cut: the old chain fades out and the new one fades in over 5 ms (raised cosine),
// both from the sample of the change, and a faded-out chain keeps running until it goes idle, so that its
// tail rings out. Each running chain reads its faded input from its container buffer port. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/device/ChainSelectorNode.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

class alignas(64) EffectSelectorNode : public ChainSelectorNode {
public:
    explicit EffectSelectorNode(MultiNestedDeviceChainContainer const* selector);

    // The fade for a sample rate: floor(5 ms) entries rising from 0 to 1 on a raised cosine.
    static std::vector<float> makeFadeTable(double sampleRate);

    void init() override;
    bool shouldAutoConnectChainsInputs(unsigned int port) const override { return port != 0; }
    void onAddChain(size_t index) override;
    void onRemoveChain(size_t index) override;
    void onRemoveAllChains() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    int getSelectedIndex() const { return mSelected; }
    std::vector<float> const& getFadeTable() const { return mFade; }
    // The chain's place on the fade (0 silent .. table size - 1 full), or -1 for no such chain.
    int getFadePosition(size_t chain) const { return chain < mStates.size() ? mStates[chain].position : -1; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    struct ChainState {
        int32_t fadeInStart = -1;
        int32_t fadeOutStart = -1;
        int32_t position = 0;
    };

    // Applies the block's selection events; fades start at their samples while the input is not quiet.
    void applySelection(unsigned frames, bool quiet);
    // Writes the chain's gains into its input port and multiplies the selector's input in; false when the
    // chain is silent (its input carries nothing this block).
    bool feedChain(int index, unsigned frames);
    void wakeIfDisabled();
    float fadeIn(int32_t& position) const;
    float fadeOut(int32_t& position) const;

    std::vector<float> mFade;
    std::vector<ChainState> mStates;
    int32_t mSelected = -1;
};

} // namespace mvr::core
