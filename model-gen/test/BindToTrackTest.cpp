// A nested chain's mixer bound to its track: once both mixers have nodes, the chain mixer's effective send
// mute also reads the track mixer's; without a track node nothing is bound. The walk to the enclosing
// track follows the model's parents.
#include "src/main/model-cpp/track/BindToTrackRunnable.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/DeviceChainMixerModuleClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/Inport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/track/DeviceChainMixerModule.h"
#include "src/main/model-cpp/track/DeviceChainMixerModuleNode.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"

#include <gtest/gtest.h>

namespace {

using mvr::core::BindToTrackRunnable;

// A track whose node is a bare component node: the binding only asks whether the track has one.
class BareTrack : public mvr::core::Track {
public:
    // The node is allocated here and disposed of in TearDown() through deleteEngineObjectNode().
    mvr::core::EngineObjectNode* doCreateNode() override { return new mvr::core::ComponentNode(this); }
};

// Prepares a track that owns a mixer, and a chain mixer beside it. Both mixers have nodes but the
// track does not, so a test chooses when the track gets one.
class BindToTrack : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The track is created with new, so the allocation hook and the default values of its
        // properties are run by hand.
        track = base::core::SmartPtr<BareTrack>(new BareTrack);
        track->afterAllocation();
        for (pindra::core::PropertyDefinition* property : track->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(track.get());
        trackMixer =
            modeltest::withDefaults<mvr::core::TrackMixerModule>(mvr::core::TrackMixerModuleClass::getInstance());
        // Set after the loop over the defaults, which could otherwise replace the mixer again.
        mvr::core::TrackClass::getInstance()->getMixerRelationshipDefinition()->initValue(track.get(), trackMixer.get());
        chainMixer = modeltest::withDefaults<mvr::core::DeviceChainMixerModule>(
            mvr::core::DeviceChainMixerModuleClass::getInstance());
        change([&] {
            trackMixer->createEngineObjectNodeHierarchy();
            chainMixer->createEngineObjectNodeHierarchy();
        });
    }
    void TearDown() override {
        // Nodes are deleted inside a change, and idle() follows before the base is torn down, so
        // pending deletions can finish while the fixture still stands.
        change([&] {
            chainMixer->deleteEngineObjectNode();
            trackMixer->deleteEngineObjectNode();
            track->deleteEngineObjectNode();
        });
        idle();
        NodeChangeFixture::TearDown();
    }
    // Returns the source an input of the chain mixer's send mute is connected to. Comparing these
    // pointers shows the wiring without processing audio.
    engine::Outport const* sendMuteInput(unsigned int index) const {
        auto* mute = static_cast<engine::Processor*>(
            static_cast<mvr::core::DeviceChainMixerModuleNode*>(chainMixer->getNode())->getEffectiveSendMute());
        return mute->getInport(index)->getConnected();
    }

    engine::test::TestEngine engine{256};
    base::core::SmartPtr<BareTrack> track;
    base::core::SmartPtr<mvr::core::TrackMixerModule> trackMixer;
    base::core::SmartPtr<mvr::core::DeviceChainMixerModule> chainMixer;
};

TEST_F(BindToTrack, TheChainMixersSendMuteReadsTheTracksOnceTheTrackHasANode) {
    ASSERT_NE(chainMixer->getNode(), nullptr);
    // The cast gives null for a missing node as well as for one of another type, so the assertion
    // below covers both.
    auto* trackMixerNode = dynamic_cast<mvr::core::MixerModuleNode*>(trackMixer->getNode());
    ASSERT_NE(trackMixerNode, nullptr);
    engine::Outport const* own = sendMuteInput(0);
    engine::Outport const* trackMute = trackMixerNode->getEffectiveSendMute()->getOutport(0);
    // The two sources must differ, or the comparisons that follow could not tell a bound mixer
    // from an unbound one.
    ASSERT_NE(own, trackMute);

    BindToTrackRunnable(chainMixer.get(), track.get())(); // the track has no node yet
    // While unbound, input 1 reads the same source as input 0, the chain mixer's own. Binding
    // replaces input 1 and leaves input 0 as it is.
    EXPECT_EQ(sendMuteInput(1), own);

    change([&] { track->createEngineObjectNodeHierarchy(); });
    // The attempt without a node is not made up for later, so the binding is run again now that
    // the track has one.
    BindToTrackRunnable(chainMixer.get(), track.get())();
    EXPECT_EQ(sendMuteInput(0), own);
    EXPECT_EQ(sendMuteInput(1), trackMute);
}

TEST_F(BindToTrack, TheEnclosingTrackIsTheNearestTrackAmongTheParents) {
    auto chain = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance());
    EXPECT_EQ(BindToTrackRunnable::enclosingTrackOf(chain.get()), nullptr);
    // Putting the chain into the track's relationship makes the track its parent; before that the
    // walk finds no parent and returns null.
    mvr::core::TrackClass::getInstance()->getDeviceChainRelationshipDefinition()->initValue(track.get(), chain.get());
    EXPECT_EQ(BindToTrackRunnable::enclosingTrackOf(chain.get()), track.get());
    // The walk begins at the parent, so a track without one has no enclosing track and does not
    // count as its own.
    EXPECT_EQ(BindToTrackRunnable::enclosingTrackOf(track.get()), nullptr);
}

} // namespace
