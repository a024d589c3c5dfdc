// Decimal value types forward every setting to their value atom's node; indexed value types find items by
// id; the shared window tables and their addressing; the spectral atoms' processors as they are built.
#include "model-gen/mavro_common_atoms/FftAtomClass.h"
#include "model-gen/mavro_common_atoms/IfftAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/ValueOriginMode.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/fft/FftAtom.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/fft/IfftAtom.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"
#include "src/main/model-cpp/atoms/values/IndexedValueType.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::WindowFunctionEnum;
using namespace mvr::common_atoms;

// One message as the node received it. Integer arguments are widened to double, so one list can
// hold both kinds in the order of arrival.
struct Received {
    unsigned int message;
    double value;
};

// Writes each message to the log and does not call the base class, so the message ends here.
class RecordingNode : public mvr::core::EngineObjectNode {
public:
    RecordingNode(mvr::core::EngineObject const* object, std::vector<Received>* log)
        : EngineObjectNode(object), mLog(log) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // The argument has to be read as the type it was sent with: messages 3, 4 and 8 carry a
        // double, the others in this test an integer id. A new message with a double argument must
        // be added to this list.
        bool isDouble = message == 3 || message == 4 || message == 8;
        mLog->push_back({message, isDouble ? arguments->getDouble(0) : double(arguments->getInt(0))});
    }

private:
    // Borrowed from the fixture, which has to outlive the node.
    std::vector<Received>* mLog;
};

// Puts the recording node in place of the atom's usual one by overriding the creation hook, so the
// test sees what the value type sends to its atom.
class RecordingValueAtom : public mvr::core::DecimalValueAtom {
public:
    explicit RecordingValueAtom(std::vector<Received>* log) : mLog(log) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new RecordingNode(this, mLog); }

private:
    std::vector<Received>* mLog;
};

// Links a decimal value type to a recording atom but creates no node. Each test decides whether
// there is one, since that decides whether messages are sent.
class DecimalValueTypes : public componenttest::NodeChangeFixture {
protected:
    std::vector<Received> log;
    SmartPtr<RecordingValueAtom> atom;
    SmartPtr<mvr::core::DecimalValueType> type;
    std::unique_ptr<mvr::core::EngineObjectNode> node;

    void SetUp() override {
        NodeChangeFixture::SetUp();
        atom = componenttest::makeJournaling<RecordingValueAtom>(&log);
        type = componenttest::make<mvr::core::DecimalValueType>(mvr::core::DecimalValueTypeClass::getInstance());
        // Makes the atom the type's parent, which is how the type later finds the node to send to.
        mvr::core::DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(),
                                                                                                         type.get());
    }
    void TearDown() override {
        // The node was built with a raw pointer to the atom, so it goes before the atom does.
        node.reset();
        type = nullptr;
        atom = nullptr;
        NodeChangeFixture::TearDown();
    }
};

} // namespace

// Eight setter calls must give eight messages in call order, including the repeated minimum and
// the NaN.
TEST_F(DecimalValueTypes, EverySettingReachesTheValueAtomNodeEvenWhenUnchanged) {
    ASSERT_EQ(type->getParent(), atom.get());
    node.reset(atom->createEngineObjectNodeHierarchy());
    auto* domain = mvr::core::NumericDomain::DECIBEL;
    auto* origin = mvr::core::ValueOriginMode::CENTER;
    change([&] {
        type->doSetMin(-2);
        type->doSetMin(-2);
        type->doSetMax(5);
        type->doSetDomain(domain);
        type->doSetEngineDomain(domain);
        type->doSetValueOrigin(origin);
        type->doSetDefaultValue(0.5);
        type->doSetMin(NAN);
    });
    // Pairs already have the equality that the comparison below needs, while Received defines
    // none.
    std::vector<std::pair<unsigned, double>> got;
    for (Received const& r : log)
        got.emplace_back(r.message, r.value);
    // The count has to hold before the list is indexed, up to got[7] for the NaN.
    ASSERT_EQ(got.size(), 8u);
    // The first two rows show that setting -2 again is sent again. Domain and origin travel as
    // their ids. The eighth message is left out because NaN compares unequal to itself, so it gets
    // its own check.
    std::vector<std::pair<unsigned, double>> expected = {{3, -2},
                                                         {3, -2},
                                                         {4, 5},
                                                         {5, double(domain->getId())},
                                                         {6, double(domain->getId())},
                                                         {7, double(origin->getId())},
                                                         {8, 0.5}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_TRUE(std::isnan(got[7].second));
    EXPECT_EQ(type->getMin(), -2); // a NaN is sent but not stored
    EXPECT_EQ(type->getMax(), 5);
    EXPECT_EQ(type->getDomain(), domain);
    EXPECT_EQ(type->getDefaultValue(), 0.5);
}

// No node is created here, so the setting must be stored without leaving a message.
TEST_F(DecimalValueTypes, AValueAtomWithoutANodeIsSentNothing) {
    change([&] { type->doSetMin(1); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(type->getMin(), 1);
}

TEST(IndexedValueTypes, TheFirstItemWithTheIdAnswers) {
    modeltest::registeredModel();
    auto type = componenttest::make<mvr::core::IndexedValueType>(mvr::core::IndexedValueTypeClass::getInstance());
    std::vector<SmartPtr<mvr::core::IndexedValueItemBase>> items;
    // The id 3 stands at positions 1 and 3, so the expected answer of 1 shows that the search
    // stops at the first match. The unused id 4 gives -1.
    for (int32_t id : {7, 3, 9, 3}) {
        items.push_back(
            componenttest::make<mvr::core::IndexedValueItemBase>(mvr::core::IndexedValueItemClass::getInstance()));
        items.back()->doSetId(id);
        // Inserting at the current count appends, which keeps the positions in the order of the id
        // list.
        type->doAddItem(items.back().get(), type->getItemCount());
    }
    EXPECT_EQ(type->getItemIndexWithId(7), 0);
    EXPECT_EQ(type->getItemIndexWithId(3), 1);
    EXPECT_EQ(type->getItemIndexWithId(9), 2);
    EXPECT_EQ(type->getItemIndexWithId(4), -1);
}

// A block holds one table for each order from 16 down to 2, the largest first. Order n has 2^n
// points and starts at 131072 - 2^(n+1): order 14 at 98304, order 2 at 131064. The last table has
// 4 points, so a block is 131068 floats long.
TEST(WindowTables, LayoutAndValues) {
    EXPECT_EQ(windowOffset(16), 0u);
    EXPECT_EQ(windowOffset(15), 65536u);
    EXPECT_EQ(windowOffset(14), 98304u);
    EXPECT_EQ(windowOffset(2), 131064u);
    EXPECT_EQ(WINDOW_BLOCK_FLOATS, 131068u);
    float const* hanning = getWindowFunction(WindowFunctionEnum::HANNING, 2);
    // Hanning lies behind four whole blocks, and 131064 is the place of order 2 inside its block.
    EXPECT_EQ(hanning, tables + 4 * WINDOW_BLOCK_FLOATS + 131064);
    // With four points the peak is at n = 2, half the length, and n = 3 mirrors n = 1. The tables
    // are periodic and do not return to the edge value at the end. For Welch, n = 1 gives 1 -
    // (1/2)^2 = 0.75.
    struct Case {
        WindowFunctionEnum window;
        float values[4];
    } const order2[] = {
        {WindowFunctionEnum::HANNING, {0, 0.5f, 1, 0.5f}},
        {WindowFunctionEnum::BARTLETT, {0, 0.5f, 1, 0.5f}},
        {WindowFunctionEnum::WELCH, {0, 0.75f, 1, 0.75f}},
        {WindowFunctionEnum::RECTANGULAR, {1, 1, 1, 1}},
    };
    for (Case const& c : order2) {
        float const* w = getWindowFunction(c.window, 2);
        for (int n = 0; n < 4; ++n)
            EXPECT_NEAR(w[n], c.values[n], 1e-7f) << int(c.window) << " " << n;
    }
    // Order 10 has 1024 points, so index 512 is the peak. The edge is 0.54 - 0.46 = 0.08, not
    // zero.
    float const* hamming = getWindowFunction(WindowFunctionEnum::HAMMING, 10);
    EXPECT_FLOAT_EQ(hamming[0], 0.08f);
    EXPECT_FLOAT_EQ(hamming[512], 1.0f);
    float const* nuttall = getWindowFunction(WindowFunctionEnum::NUTTALL3, 8);
    EXPECT_NEAR(nuttall[0], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(nuttall[128], 1.0f);
    // Index 32 is the middle of 64 points. This flat-top window is not scaled to a peak of 1, so
    // code that uses it has to expect values above 1.
    EXPECT_FLOAT_EQ(getWindowFunction(WindowFunctionEnum::HFT70, 6)[32], 4.16344f);
    float const* kaiser = getWindowFunction(WindowFunctionEnum::KASIER4, 12);
    EXPECT_FLOAT_EQ(kaiser[2048], 1.0f);
    // Sums the power series of the modified Bessel function I0 at 4 pi. Each term is the one
    // before times (z / 2m)^2, starting from 1. The Kaiser window is I0(0) / I0(4 pi) at its edge,
    // and I0(0) is 1.
    double i0 = 0, term = 1, z = 4 * M_PI;
    for (int m = 1; m < 200; ++m) {
        i0 += term;
        term *= (z / (2 * m)) * (z / (2 * m));
    }
    EXPECT_FLOAT_EQ(kaiser[0], float(1 / i0));
    // An order above 16 gets the table of order 16, so 20 returns the same pointer.
    EXPECT_EQ(getWindowFunction(WindowFunctionEnum::HANNING, 20), getWindowFunction(WindowFunctionEnum::HANNING, 16));
    // Order 16 starts at offset 0 of its block, so running on from this pointer for a block's
    // length covers the tables of the smaller orders too.
    float const* zero = getWindowFunction(WindowFunctionEnum(1), 16);
    for (size_t i = 0; i < WINDOW_BLOCK_FLOATS; ++i)
        ASSERT_EQ(zero[i], 0.0f) << i;
    // A window without a table is the zero window.
    EXPECT_EQ(getWindowFunction(WindowFunctionEnum(34), 9), getWindowFunction(WindowFunctionEnum(1), 9));
    float const* rectangular = getWindowFunction(WindowFunctionEnum::RECTANGULAR, 16);
    for (size_t i = 0; i < WINDOW_BLOCK_FLOATS; ++i)
        ASSERT_EQ(rectangular[i], 1.0f) << i;
}

namespace {

// Builds a processor straight from an atom's specification, with no module around it, so the tests
// can look at its state before any audio runs.
class SpectralAtoms : public componenttest::NodeChangeFixture {
protected:
    engine::test::TestEngine engine{256};

    // The cast is unchecked, so the caller must name the processor class that this atom really
    // creates.
    template <typename P>
    std::unique_ptr<P> processorOf(mvr::core::Atom* atom) {
        std::unique_ptr<engine::ProcessorSpecification> spec(atom->createProcessorSpecification(nullptr));
        // The fixture keeps the specification, so it outlives the processor, which is a local
        // variable of the test body.
        specs.push_back(std::move(spec));
        return std::unique_ptr<P>(static_cast<P*>(specs.back()->createInstance(engine::ProcessorEnvironment())));
    }
    std::vector<std::unique_ptr<engine::ProcessorSpecification>> specs;
};

} // namespace

// Without an order of its own or a module to ask, the atom's processor falls back to order 10,
// which is 2^10 = 1024 points. An overlap of 0.5 then means 512 samples.
TEST_F(SpectralAtoms, ParentOrderWithoutAModuleGives1024PointsAndTheAtomsWindowAndOverlap) {
    auto atom = componenttest::make<FftAtom>(FftAtomClass::getInstance());
    FftAtomClass::getInstance()->getOverlapAttributeDefinition()->initValue(atom.get(), 0.5);
    atom->doSetWindowFunction(mvr::core::WindowFunction::HANNING);
    auto p = processorOf<FftAtomProcessor>(atom.get());
    EXPECT_EQ(p->getOrder(), 10);
    EXPECT_EQ(p->getSize(), 1024u);
    EXPECT_EQ(p->getOverlapLength(), 512);
    EXPECT_EQ(p->getWindow(), getWindowFunction(WindowFunctionEnum::HANNING, 10));
    ASSERT_NE(p->getFft(), nullptr);
    EXPECT_EQ(p->getFft()->size(), 1024u);
    EXPECT_EQ(static_cast<engine::EventOutport*>(p->getOutport(0))->getEventBuffer()->getCapacity(), 32);
    EXPECT_EQ(p->getInport(1), nullptr);
    std::unique_ptr<engine::Arguments> overlap(engine::Arguments::createWithDouble(1.0));
    // A full overlap would be 1024 samples and leave nothing new for the next transform. The
    // length is held at 1023, so each step moves on by at least one sample.
    p->onMessage(FftAtomProcessor::SET_OVERLAP_MESSAGE, overlap.get());
    EXPECT_EQ(p->getOverlapLength(), 1023);
    std::unique_ptr<engine::Arguments> window(engine::Arguments::createWithInt(int(WindowFunctionEnum::HAMMING)));
    p->onMessage(FftAtomProcessor::SET_WINDOW_MESSAGE, window.get());
    EXPECT_EQ(p->getWindow(), getWindowFunction(WindowFunctionEnum::HAMMING, 10));
}

// The atom's own order must be set before the processor is built, since the processor is checked
// as it comes out of its creation.
TEST_F(SpectralAtoms, AnOwnOrderSetsTheSizeOfBothTransforms) {
    auto atom = componenttest::make<IfftAtom>(IfftAtomClass::getInstance());
    IfftAtomClass::getInstance()->getFftOrderAttributeDefinition()->initValue(atom.get(), mvr::core::FftOrder::K128);
    auto p = processorOf<IfftAtomProcessor>(atom.get());
    // The id of the enumeration value is the order itself, not the number of points.
    int order = int(mvr::core::FftOrder::K128->getId());
    EXPECT_EQ(p->getOrder(), order);
    // Both buffers must start out as zeros over the whole transform size, so that no leftover
    // memory is heard in the first output.
    for (int i = 0; i < 2; ++i)
        for (uint32_t n = 0; n < p->getSize(); ++n)
            ASSERT_EQ(p->getBuffer(i)[n], 0.0f);
    EXPECT_EQ(p->getWindow(), getWindowFunction(WindowFunctionEnum::RECTANGULAR, order));
    EXPECT_TRUE(p->chooseProcessFunc(nullptr).hasFunction());
}
