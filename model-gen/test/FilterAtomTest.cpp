// The filter atoms name their processors; the biquad coefficient atom's mode values are the value ids of
// its filter type enumeration. The panel-only component's node has only inports and does nothing.
#include "model-gen/mavro_common_atoms/BiquadCoefficientAtomClass.h"
#include "model-gen/mavro_common_atoms/MoogLpfAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/MoogFilterProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/values/PanelOnlyComponent.h"
#include "src/main/model-cpp/atoms/values/PanelOnlyComponentDummyNode.h"
#include "src/main/model-cpp/filter/BiquadCoefficientAtom.h"
#include "src/main/model-cpp/filter/BiquadCoefficientAtomProcessor.h"
#include "src/main/model-cpp/filter/MoogLpfAtom.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::BiquadCoeffProcessor;
using namespace mvr::common_atoms;

// Adds nothing to the processor but its inherited constructors, so a test can build one from a
// specification and an environment and call filterTypeForMode directly.
class ModeMapping : public BiquadCoefficientAtomProcessor {
public:
    using BiquadCoefficientAtomProcessor::BiquadCoefficientAtomProcessor;
};

} // namespace

TEST(FilterAtoms, ModeValuesAreTheFilterTypeValueIds) {
    modeltest::registeredModel();
    auto atom = componenttest::make<BiquadCoefficientAtom>(BiquadCoefficientAtomClass::getInstance());
    EXPECT_NE(atom->getProcessorCreator().getSingleton(), nullptr);
    // Declared ahead of the specification and the processor, so it is destroyed after both.
    engine::test::TestEngine engine(64);
    engine::ProcessorSpecification spec(engine::processorCreator<ModeMapping>(), engine::portList(24, 0, 0, 0),
                                        engine::portList(26), 0);
    ModeMapping mapping(spec, engine::ProcessorEnvironment());
    // The index is the mode value, so the order is the contract: mode 3 has to give PEAK and mode
    // 7 ALLPASS. The loop streams the mode into the failure text, which names the entry that
    // moved.
    BiquadCoeffProcessor::FilterType const expected[8] = {
        BiquadCoeffProcessor::LOWPASS, BiquadCoeffProcessor::HIGHPASS, BiquadCoeffProcessor::BANDPASS,
        BiquadCoeffProcessor::PEAK,    BiquadCoeffProcessor::NOTCH,    BiquadCoeffProcessor::LOSHELF,
        BiquadCoeffProcessor::HISHELF, BiquadCoeffProcessor::ALLPASS};
    for (int32_t mode = 0; mode < 8; ++mode)
        EXPECT_EQ(mapping.filterTypeForMode(mode), expected[mode]) << mode;
    // 8 is the first value past the table. The death test runs the call in a child process and
    // matches its standard error, so the abort does not end this test.
    EXPECT_DEATH(mapping.filterTypeForMode(8), "Not implemented");
}

TEST(FilterAtoms, MoogAtomRunsTheLadderLowPass) {
    modeltest::registeredModel();
    auto atom = componenttest::make<MoogLpfAtom>(MoogLpfAtomClass::getInstance());
    // The creators are compared through their singletons: the same pointer means that the atom
    // names the same processor class.
    EXPECT_EQ(atom->getProcessorCreator().getSingleton(),
              engine::processorCreator<engine::MoogFilterProcessor>().getSingleton());
}

TEST(PanelOnly, TheDummyNodeHasInportsOfType30AndNoProcessing) {
    PanelOnlyComponentDummyNode node(nullptr, 3);
    EXPECT_EQ(node.getNumInPorts(), 3u);
    // With three inports, index 2 is the last valid one; index 3 has to answer NO_PORT_TYPE rather
    // than fail.
    EXPECT_EQ(node.getInPortType(2), 30u);
    EXPECT_EQ(node.getInPortType(3), mvr::core::ComponentNode::NO_PORT_TYPE);
    EXPECT_EQ(node.getNumOutPorts(), 0u);
    // There are no outports, so index 0 is already out of range.
    EXPECT_EQ(node.getOutPortType(0), mvr::core::ComponentNode::NO_PORT_TYPE);
    EXPECT_FALSE(node.areInputsPolyphonic());
    engine::EventOutport source(12, 4);
    node.connectInport(0, &source);
    // Asked after an inport has been connected: a connection must not give the node anything to
    // run.
    EXPECT_FALSE(node.chooseProcessFunc(nullptr).hasFunction());
}
