// The frame and delay atoms: the buffer, delay-compensation, fixed-delay, placeholder and transport
// classes (members in wire order, defaults, what a change sends), the FFT atoms' messages, orders and
// nodes, the FFT and IFFT processing (against numpy), the delay processors with the lines their messages
// carry, the placeholders' latency reports and the transport component's signals, run chunk by chunk on
// the test thread as the audio thread.
#include "model-gen/mavro_common_atoms/BoolDelayCompensationAtomClass.h"
#include "model-gen/mavro_common_atoms/BufferReaderAtomClass.h"
#include "model-gen/mavro_common_atoms/BufferWriterAtomClass.h"
#include "model-gen/mavro_common_atoms/DelayCompensationAtomClass.h"
#include "model-gen/mavro_common_atoms/FftAtomClass.h"
#include "model-gen/mavro_common_atoms/FixedDelayAtomClass.h"
#include "model-gen/mavro_common_atoms/IfftAtomClass.h"
#include "model-gen/mavro_common_atoms/IntDelayCompensationAtomClass.h"
#include "model-gen/mavro_common_atoms/InterpolationMode.h"
#include "model-gen/mavro_common_atoms/NoteDelayCompensationAtomClass.h"
#include "model-gen/mavro_common_atoms/NoteProcessingDelayPlaceholderComponentClass.h"
#include "model-gen/mavro_common_atoms/PlaceholderDelayUnit.h"
#include "model-gen/mavro_common_atoms/ProcessingDelayPlaceholderComponentClass.h"
#include "model-gen/mavro_common_atoms/TransportComponentClass.h"
#include "model-gen/mavro_common_atoms/UserConfigurableProcessingDelayPlaceholderComponentClass.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/WindowFunction.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/Model.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/fft/FftAtom.h"
#include "src/main/model-cpp/atoms/fft/FftAtomNode.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/fft/IfftAtom.h"
#include "src/main/model-cpp/atoms/fft/IfftAtomNode.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/atoms/frames-delays/BoolDelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/FixedDelayAtomProcessor.h"
#include "src/main/model-cpp/atoms/frames-delays/IntDelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/NoteDelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/NoteProcessingDelayPlaceholderComponent.h"
#include "src/main/model-cpp/atoms/frames-delays/ProcessingDelayPlaceholderComponent.h"
#include "src/main/model-cpp/atoms/frames-delays/ProcessingDelayPlaceholderComponentNode.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponent.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponentNode.h"
#include "src/main/model-cpp/atoms/frames-delays/UserConfigurableProcessingDelayPlaceholderComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::atomWith;
using atomtest::madeFor;
using atomtest::memberIds;
using base::core::SmartPtr;
using componenttest::Journal;
using pindra::core::ClassDefinition;

// Port type numbers as the port lists take them. The same numbers come back from the nodes: the
// audio placeholder below answers 1 and 13 for its first two inputs, which are STEREO and INTS
// here.
constexpr engine::PortType MONO = 0;
constexpr engine::PortType STEREO = 1;
constexpr engine::PortType NOTES = 12;
constexpr engine::PortType INTS = 13;
constexpr engine::PortType BOOLS = 25;

// The four members of "component" and its ancestors, then `own`.
std::vector<int32_t> componentWith(std::vector<int32_t> const& own) {
    // The inherited ids must stay in front and in this order, because the lists are compared
    // element by element. A change to the inherited members shows up in each component row at
    // once.
    std::vector<int32_t> ids{14, 228, 229, 6194};
    ids.insert(ids.end(), own.begin(), own.end());
    return ids;
}

// A journal line of message 0 with the pointer slot as "null" or "writer"; the message's ring set is handed
// back as the reader's own node does.
class PointerNode : public mvr::core::AbstractAtomNode {
public:
    PointerNode(mvr::core::Atom const* atom, Journal* journal) : AbstractAtomNode(atom), mJournal(journal) {}
    // A pointer's value differs from run to run, so a message with a single pointer is written
    // down only as null or not null. The other messages go through describeMessage, which gives
    // each argument's type code and value.
    void onMessage(unsigned int id, engine::Arguments const* arguments) override {
        if (arguments != nullptr && arguments->getCount() == 1 &&
            arguments->getSlotType(0) == engine::Arguments::POINTER)
            mJournal->push_back(std::to_string(id) + (arguments->getPointer(0) ? " writer" : " null"));
        else
            mJournal->push_back(componenttest::describeMessage(id, arguments));
        // Only the buffer message may be cast this way, since the cast from an untyped pointer is
        // unchecked. Setting the buffer to null carries no ring set, so there is nothing to hand
        // over. This node keeps no rings, so it retires the set at once.
        if (id == BufferReaderAtom::SET_BUFFER_MESSAGE && arguments != nullptr && arguments->getCount() > 0)
            if (auto* rings = static_cast<SharedAudioBufferSet*>(arguments->getPointer(0)))
                mvr::core::NodeManager::retire(rings);
    }

private:
    Journal* mJournal;
};

class RecordedReader : public BufferReaderAtom {
public:
    // The node gets the address of the journal inside the atom, so the atom has to live longer
    // than its node. The tests declare the atom first and finish the node before the atom goes.
    mvr::core::EngineObjectNode* doCreateNode() override { return new PointerNode(this, &sent); }
    Journal sent;
};

// A delay-compensation atom whose node (the real one) writes down the messages it is sent.
class JournalingDelayNode final : public DelayCompensationAtomNode {
public:
    JournalingDelayNode(mvr::core::Atom const* atom, Journal* journal)
        : DelayCompensationAtomNode(atom), mJournal(journal) {}
    void onMessage(unsigned int id, engine::Arguments const* arguments) override {
        // Written down before the real node handles the message, so the entry shows it as it
        // arrived, whatever the handling then does with the blocks it carries.
        mJournal->push_back(componenttest::describeMessage(id, arguments));
        DelayCompensationAtomNode::onMessage(id, arguments);
    }

private:
    Journal* mJournal;
};

// One journaling node serves the audio, note and boolean atoms alike, because it needs only a core
// Atom and a journal. The integer atom is not used with it: its new delay rebuilds the processors,
// and it has a test of its own.
template <typename A>
class RecordedDelay : public A {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingDelayNode(this, &sent); }
    Journal sent;
};

class JournalingTransportNode final : public TransportComponentNode {
public:
    // The precision is passed through to the real node, so that a component already set to double
    // precision starts with 64-bit outputs and needs no message first.
    JournalingTransportNode(TransportComponent const* component, bool doublePrecision, Journal* journal)
        : TransportComponentNode(component, doublePrecision), mJournal(journal) {}
    void onMessage(unsigned int id, engine::Arguments const* arguments) override {
        mJournal->push_back(componenttest::describeMessage(id, arguments));
        TransportComponentNode::onMessage(id, arguments);
    }

private:
    Journal* mJournal;
};

class RecordedTransport : public TransportComponent {
public:
    mvr::core::EngineObjectNode* doCreateNode() override {
        // Reads the component's setting at the moment the node is made. A later change reaches the
        // node as a message instead, which the journal then shows.
        return new JournalingTransportNode(this, getUseDoublePrecisionBeattime(), &sent);
    }
    Journal sent;
};

class FrameAndDelayAtoms : public atomtest::AtomNodeFixture {
protected:
    // Makes the recording subclass directly with new, so the steps that follow an allocation are
    // done by hand: afterAllocation first, then the default value of each property that the atom's
    // definition lists.
    template <typename A>
    SmartPtr<A> recordedDelay() {
        SmartPtr<A> atom(new A);
        atom->afterAllocation();
        for (auto* property : atom->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(atom.get());
        return atom;
    }

    TestEngine engine{64};
};

} // namespace

// --- Classes ---

TEST(FrameAndDelayAtomClasses, MembersComeInWireOrderAfterTheInheritedOnes) {
    // Called for its effect only, the registered model itself is not used here. It comes before
    // the class definitions are asked for their members.
    modeltest::registeredModel();
    // Each row names only the ids the class adds, and the helpers put the inherited ones in front.
    // The ids are not sorted: the reader has 852 after 9822 and the user placeholder 5332 after
    // 5335, so sorting either side would hide a wrong wire order.
    struct Case {
        ClassDefinition const* definition;
        std::vector<int32_t> ids;
    } const cases[] = {
        {BufferWriterAtomClass::getInstance(), atomWith({752, 753, 754, 10558})},
        {BufferReaderAtomClass::getInstance(), atomWith({732, 733, 9822, 852, 10557})},
        {DelayCompensationAtomClass::getInstance(), atomWith({5141})},
        {NoteDelayCompensationAtomClass::getInstance(), atomWith({5141})},
        {BoolDelayCompensationAtomClass::getInstance(), atomWith({7225})},
        {IntDelayCompensationAtomClass::getInstance(), atomWith({7224})},
        {FixedDelayAtomClass::getInstance(), atomWith({2071})},
        {ProcessingDelayPlaceholderComponentClass::getInstance(), componentWith({5331, 5333, 6435, 5334, 7158, 7159})},
        {NoteProcessingDelayPlaceholderComponentClass::getInstance(),
         componentWith({5331, 5333, 6435, 5334, 7158, 7159})},
        {UserConfigurableProcessingDelayPlaceholderComponentClass::getInstance(),
         componentWith({5331, 5333, 6435, 5334, 7158, 7159, 5335, 5332, 5336})},
        {TransportComponentClass::getInstance(), componentWith({6550, 10070})},
        {FftAtomClass::getInstance(), atomWith({6564, 6569, 6570})},
        {IfftAtomClass::getInstance(), atomWith({6564, 6569})},
    };
    for (Case const& c : cases)
        EXPECT_EQ(memberIds(c.definition), c.ids) << modeltest::text(c.definition->getName());
    // The delay members are transient, the placeholder's operation cannot be reduced.
    EXPECT_TRUE(DelayCompensationAtomClass::getInstance()->getCompensationDelayAttributeDefinition()->isTransient());
    // Of the transport's two members only the delay is transient. The precision is a setting that
    // a file keeps, which is why the next check expects the opposite.
    EXPECT_TRUE(TransportComponentClass::getInstance()->getAbsoluteDelayAttributeDefinition()->isTransient());
    EXPECT_FALSE(
        TransportComponentClass::getInstance()->getUseDoublePrecisionBeattimeAttributeDefinition()->isTransient());
    // Equal latency reports may not be merged into one invocation.
    // EveryLatencyReportBecomesOneInvocation shows the effect with three reports of the same
    // value.
    EXPECT_FALSE(ProcessingDelayPlaceholderComponentClass::getInstance()
                     ->getSetLatencyFromEngineOperationDefinition()
                     ->canBeReduced());
}

TEST(FrameAndDelayAtomClasses, NewObjectsHoldTheDefaults) {
    auto reader = modeltest::withDefaults<BufferReaderAtom>(BufferReaderAtomClass::getInstance());
    auto writer = modeltest::withDefaults<BufferWriterAtom>(BufferWriterAtomClass::getInstance());
    EXPECT_EQ(reader->getBuffer(), nullptr);
    // The defaults matter to the message tests too: a setter that skips equal values sends
    // something only when the new value differs, so those tests set LINEAR and true, not FIR and
    // false.
    EXPECT_EQ(reader->getInterpolationMode(), InterpolationMode::FIR);
    EXPECT_TRUE(reader->getTimeIsScalar());
    EXPECT_FALSE(reader->getOversample());
    EXPECT_EQ(writer->getName(), base::core::String("Unnamed Buffer"));
    EXPECT_EQ(writer->getBufferLength(), 1.0);
    EXPECT_FALSE(writer->getOversample());

    // The user placeholder starts with a delay of 0, which lies inside its own default limits of 0
    // to 1024 samples.
    auto user = modeltest::withDefaults<UserConfigurableProcessingDelayPlaceholderComponent>(
        UserConfigurableProcessingDelayPlaceholderComponentClass::getInstance());
    EXPECT_EQ(user->getDelayInSamples(), 0);
    EXPECT_EQ(user->getPlaceholderDelayUnit(), PlaceholderDelayUnit::SAMPLES);
    EXPECT_FALSE(user->getIncludeInputLatency());
    EXPECT_FALSE(user->getIncludeOutputLatency());
    EXPECT_FALSE(user->getIncludeBlockSize());
    EXPECT_EQ(user->getMinDelayInSamples(), 0);
    EXPECT_EQ(user->getMaxDelayInSamples(), 1024);
    EXPECT_EQ(user->getDelayLabel(), base::core::String("Round-trip latency"));

    auto fixed = modeltest::withDefaults<FixedDelayAtom>(FixedDelayAtomClass::getInstance());
    EXPECT_EQ(fixed->getLengthInSamplesAt44khz(), 32);
    auto transport = modeltest::withDefaults<TransportComponent>(TransportComponentClass::getInstance());
    EXPECT_EQ(transport->getAbsoluteDelay(), 0);
    EXPECT_FALSE(transport->getUseDoublePrecisionBeattime());
}

// Files leave the transient delays out, so an object read from one starts with 0; the connection
// carries them.
TEST(FrameAndDelayAtomClasses, AFileReadsTheDelaysAsZeroAndTheConnectionCarriesThem) {
    pindra::core::Model* model = modeltest::registeredModel();
    // The member is taken from each class's own definition and used through the generic attribute
    // interface, so one loop can set and read the delay of five unrelated classes.
    struct Case {
        ClassDefinition* definition;
        pindra::core::AttributeDefinition* member;
    } const cases[] = {
        {DelayCompensationAtomClass::getInstance(),
         DelayCompensationAtomClass::getInstance()->getCompensationDelayAttributeDefinition()},
        {NoteDelayCompensationAtomClass::getInstance(),
         NoteDelayCompensationAtomClass::getInstance()->getCompensationDelayAttributeDefinition()},
        {BoolDelayCompensationAtomClass::getInstance(),
         BoolDelayCompensationAtomClass::getInstance()->getCompensationDelayAttributeDefinition()},
        {IntDelayCompensationAtomClass::getInstance(),
         IntDelayCompensationAtomClass::getInstance()->getCompensationDelayAttributeDefinition()},
        {TransportComponentClass::getInstance(),
         TransportComponentClass::getInstance()->getAbsoluteDelayAttributeDefinition()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        auto object = modeltest::withDefaults<pindra::core::ModelObject>(c.definition, 9);
        // 77 differs from the default of 0, so a delay that was dropped and one that was carried
        // cannot be mistaken for each other.
        SmartPtr<base::core::Object> value(new base::core::Int32(77));
        c.member->setValue(object.get(), value.get());
        // The first way stands for a file: the transient member is not written, and the object
        // read back holds 0. The second writes and reads all properties, as the connection does,
        // and gives 77 again. Write and read options have to be used in these pairs.
        struct Way {
            pindra::core::WriteOptions* write;
            pindra::core::ReadOptions* read;
            int32_t expected;
        } const ways[] = {{pindra::core::WriteOptions::DEFAULT, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES, 0},
                          {pindra::core::WriteOptions::ALL_PROPERTIES, pindra::core::ReadOptions::ALL_PROPERTIES, 77}};
        for (Way const& way : ways) {
            std::vector<unsigned char> bytes;
            object->asByteArray(bytes, way.write);
            auto read = model->readObject(bytes, way.read);
            ASSERT_NE(read.get(), nullptr);
            // The value comes back as a general object, so it is compared as text: "77" or "0".
            SmartPtr<base::core::Object> got(c.member->getValue(read.get()));
            EXPECT_EQ(modeltest::text(got->asString()), std::to_string(way.expected));
        }
    }
}

// --- Changes from the application ---

TEST_F(FrameAndDelayAtoms, TheBufferAtomsSendWhatTheirMembersAsk) {
    auto writer = recorded<BufferWriterAtom>();
    // The reader needs PointerNode, because its buffer message carries a pointer that has no
    // stable text. It is therefore built by hand, while the writer can use the common recording
    // helper.
    SmartPtr<RecordedReader> reader(new RecordedReader);
    reader->afterAllocation();
    for (auto* property : reader->getDefinition()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(reader.get());
    auto writerNode = nodeOf(writer.get());
    auto readerNode = nodeOf(reader.get());
    // The setters are called twice with the same value to tell two kinds of member apart: those
    // that send on every call and those that send only on a real change.
    change([&] {
        reader->doSetBuffer(writer.get());
        reader->doSetBuffer(writer.get());
        reader->doSetBuffer(nullptr);
        reader->doSetInterpolationMode(InterpolationMode::LINEAR);
        reader->doSetInterpolationMode(InterpolationMode::LINEAR);
        reader->doSetOversample(true);
        reader->doSetOversample(true);
        reader->doSetTimeIsScalar(false);
        writer->doSetOversample(true);
        writer->doSetOversample(true);
        writer->doSetBufferLength(700.0);
    });
    // The three buffer calls give three entries, the repeated one included. The second LINEAR and
    // the second true add nothing. The time flag does change, from true to false, but appears in
    // no entry, so it is checked through its getter below.
    EXPECT_EQ(reader->sent,
              (Journal{"0 writer", "0 writer", "0 null", "1073742676 code 2 1", "1073752381 code 3 true"}));
    // Only the first oversample call is here. The new length of 700 sends no message either,
    // though it differs from the default of 1.
    EXPECT_EQ(writer->sent, (Journal{"1073752382 code 3 true"}));
    EXPECT_EQ(reader->getBuffer(), nullptr);
    EXPECT_FALSE(reader->getTimeIsScalar());
    EXPECT_EQ(writer->getBufferLength(), 700.0) << "stored as received";
    // The processors are made with the atoms' settings and choose no function yet.
    TestEngine engine{64};
    // The processors are made after the changes and read the settings from the atoms, so they
    // match without having been sent a message. LINEAR arrives as 1, the same number the reader's
    // journal shows.
    auto writing = madeFor<BufferWriterAtomProcessor>(writer.get(), engine::portList(STEREO), engine::portList());
    auto reading = madeFor<BufferReaderAtomProcessor>(reader.get(), engine::portList(MONO), engine::portList(STEREO));
    EXPECT_TRUE(writing->isOversampled());
    EXPECT_EQ(writing->numOutports(), 0u);
    EXPECT_EQ(reading->getInterpolationMode(), 1);
    EXPECT_TRUE(reading->isOversampled());
    EXPECT_FALSE(reading->isTimeScalar());
    EXPECT_EQ(audioOf(reading.get())->channels, 2u);
    // Nothing has been connected to this processor and it has received no buffer message, so there
    // is nothing to run yet. A test that processes audio must connect the inputs first.
    EXPECT_FALSE(reading->chooseProcessFunc(nullptr).hasFunction());
    // Both nodes end while the atoms still exist, since they write into journals that the atoms
    // own.
    finish(readerNode);
    finish(writerNode);
}

TEST_F(FrameAndDelayAtoms, TheFftAtomsSendWindowAndOverlapAlsoWhenUnchanged) {
    auto fft = recorded<FftAtom>();
    auto ifft = recorded<IfftAtom>();
    auto fftNode = nodeOf(fft.get());
    auto ifftNode = nodeOf(ifft.get());
    // HANNING and 0.5 are each set twice, and 5.0 is far more than a whole frame. Neither the
    // repeat nor the size of the value keeps a message from being sent.
    change([&] {
        fft->doSetWindowFunction(mvr::core::WindowFunction::HANNING);
        fft->doSetWindowFunction(mvr::core::WindowFunction::HANNING);
        fft->doSetOverlap(0.5);
        fft->doSetOverlap(0.5);
        fft->doSetOverlap(5.0);
        ifft->doSetWindowFunction(mvr::core::WindowFunction::RECTANGULAR);
    });
    // An entry is the message id, then a type code and a value for each argument: "0 code 1 4" is
    // message 0 with the integer 4, and "1 code 5 0.500000" is message 1 with a floating-point
    // 0.5.
    EXPECT_EQ(fft->sent,
              (Journal{"0 code 1 4", "0 code 1 4", "1 code 5 0.500000", "1 code 5 0.500000", "1 code 5 5.000000"}));
    EXPECT_EQ(ifft->sent, (Journal{"0 code 1 0"}));
    EXPECT_EQ(fft->getOverlap(), 5.0) << "stored as received";
    finish(fftNode);
    finish(ifftNode);
}

TEST_F(FrameAndDelayAtoms, TheFftNodesKeepTheEffectiveOrderAndCarrySpectra) {
    // Declared before the module, which keeps its address, so that it is still there when the
    // module is destroyed.
    Journal journal;
    auto module = componenttest::makeJournaling<componenttest::JournalingGroup>("module", &journal);
    module->doSetFftOrder(mvr::core::FftOrder::K4096);
    // The expected value is the exponent of the frame length. PARENT takes the module's K4096 as
    // 12, since 2 to the 12th is 4096, and falls back to 10, a frame of 1024, when there is no
    // module. An order of the atom's own wins over the module's, so K2048 stays 11 inside it.
    struct Case {
        char const* name;
        mvr::core::FftOrder* order;
        bool inModule;
        int expected;
    } const cases[] = {
        {"parent, no module", mvr::core::FftOrder::PARENT, false, 10},
        {"k2048", mvr::core::FftOrder::K2048, false, 11},
        {"k2048 in a k4096 module", mvr::core::FftOrder::K2048, true, 11},
        {"parent in a k4096 module", mvr::core::FftOrder::PARENT, true, 12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto fft = modeltest::withDefaults<FftAtom>(FftAtomClass::getInstance());
        auto ifft = modeltest::withDefaults<IfftAtom>(IfftAtomClass::getInstance());
        fft->doSetFftOrder(c.order);
        ifft->doSetFftOrder(c.order);
        // The atoms join the module before their nodes are made. The nodes take the effective
        // order from the atom, and for PARENT that depends on where the atom sits at that moment.
        if (c.inModule) {
            module->doAddChildComponent(fft.get(), 0);
            module->doAddChildComponent(ifft.get(), 1);
        }
        EXPECT_EQ(fft->getEffectiveFFTOrder(), c.expected);
        // doCreateNode hands over a bare pointer, so the test takes ownership here. The cast holds
        // because each atom makes its own kind of node.
        std::unique_ptr<FftAtomNode> fftNode(static_cast<FftAtomNode*>(fft->doCreateNode()));
        std::unique_ptr<IfftAtomNode> ifftNode(static_cast<IfftAtomNode*>(ifft->doCreateNode()));
        EXPECT_EQ(fftNode->getOrder(), c.expected);
        EXPECT_EQ(ifftNode->getOrder(), c.expected);
        EXPECT_EQ(fftNode->getOutPortType(0), SPECTRUM_PORT_TYPE);
        EXPECT_EQ(fftNode->getOutPortType(3), SPECTRUM_PORT_TYPE);
        EXPECT_EQ(ifftNode->getInPortType(0), SPECTRUM_PORT_TYPE);
        // Takes this round's atoms out again, so the next ones can go in at positions 0 and 1 of
        // an empty module.
        if (c.inModule)
            module->doClearChildComponents();
    }
}

// --- FFT processing ---

namespace {

class SpectralProcessing : public ::testing::Test {
protected:
    // Done once for the whole suite, before the first test makes an atom from a class definition.
    static void SetUpTestSuite() { modeltest::registeredModel(); }

    // An FFT atom of the order, window and overlap, and its processor reading `source`.
    std::unique_ptr<FftAtomProcessor> fftOf(mvr::core::FftOrder* order, mvr::core::WindowFunction* window,
                                            double overlap) {
        // The atom is kept in the fixture, so it outlives the processor that the calling test
        // holds as a local. The next call replaces it.
        fftAtom = modeltest::withDefaults<FftAtom>(FftAtomClass::getInstance());
        // The qualified calls go straight to the base class's setters and skip what a subclass
        // adds, so the value is stored without a message. They come before madeFor because the
        // processor takes its order, window and overlap from the atom when it is made.
        fftAtom->FftAtomBase::doSetFftOrder(order);
        fftAtom->FftAtomBase::doSetWindowFunction(window);
        fftAtom->FftAtomBase::doSetOverlap(overlap);
        auto p = madeFor<FftAtomProcessor>(fftAtom.get(), engine::portList(MONO), engine::portList(SPECTRUM_PORT_TYPE));
        p->connect(&source, 0);
        return p;
    }
    // The events on the given outport carry the address of the FFT processor's own spectrum. That
    // processor must therefore stay alive while this one runs, and must run first in each chunk.
    std::unique_ptr<IfftAtomProcessor> ifftOf(mvr::core::FftOrder* order, engine::Outport* spectra) {
        ifftAtom = modeltest::withDefaults<IfftAtom>(IfftAtomClass::getInstance());
        ifftAtom->AbstractFftAtomBase::doSetFftOrder(order);
        auto p =
            madeFor<IfftAtomProcessor>(ifftAtom.get(), engine::portList(SPECTRUM_PORT_TYPE), engine::portList(MONO));
        p->connect(spectra, 0);
        return p;
    }
    // Puts len samples of the input, starting at from, into the start of the source. The range is
    // not checked, so from + len may not exceed the number of values.
    void fill(std::vector<float> const& values, size_t from, unsigned len) {
        setFull(source, len, [&](unsigned i, unsigned) { return values[from + i]; });
    }
    // Reads the raw event records of the FFT's output and returns the sample position of each. On
    // the way it checks that each event points at the processor's own spectrum buffer.
    static std::vector<int> eventSamples(FftAtomProcessor* p) {
        std::vector<int> samples;
        auto const* events = static_cast<engine::EventOutport*>(p->getOutport(0))->getEventBuffer();
        for (unsigned i = 0; i < events->getCount(); ++i) {
            engine::time_fx1616 time;
            void const* address;
            std::memcpy(&time, events->getRecord(i), sizeof time);
            // The address sits 4 bytes into the record, right behind the time. That place need not
            // be aligned for a pointer, so it is copied out with memcpy and not read through a
            // cast.
            std::memcpy(&address, static_cast<unsigned char const*>(events->getRecord(i)) + 4, sizeof address);
            EXPECT_EQ(address, p->getSpectrum());
            // Event times count 1/256 of a sample, so the shift by 8 gives whole samples: a time
            // of 1792 is sample 7.
            samples.push_back(time >> 8);
        }
        return samples;
    }

    // 1024 is the largest chunk these tests process. The tests with chunks of 16, 32 or 64 samples
    // use only the start of the source buffer.
    TestEngine engine{1024};
    engine::AudioOutport source{1024, 1};
    SmartPtr<FftAtom> fftAtom;
    SmartPtr<IfftAtom> ifftAtom;
};

// The seed is fixed, so a failing comparison can be repeated with the same samples. Tests use
// different seeds only to get different input.
std::vector<float> noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (float& v : values)
        v = uniform(random);
    return values;
}

} // namespace

TEST_F(SpectralProcessing, FramesAreSentEveryHopAfterTheFirstFrame) {
    // An event comes once a whole frame has been read, then after each hop. With K64 and an
    // overlap of 0.9 the processor keeps 57 samples and moves on by 64 - 57 = 7. The first event
    // is at sample 64, the start of chunk 2. The one after 64 + 28 = 92 is at 99, which is sample
    // 3 of chunk 3.
    struct Case {
        mvr::core::FftOrder* order;
        double overlap;
        unsigned chunk;
        int kept;
        std::vector<std::vector<int>> events; // per chunk
    } const cases[] = {
        {mvr::core::FftOrder::K1024, 0.0, 1024, 0, {{}, {0}, {0}}},
        {mvr::core::FftOrder::K1024, 0.5, 1024, 512, {{}, {0, 512}, {0, 512}}},
        // 57.6 truncated: a hop of 7.
        {mvr::core::FftOrder::K64, 0.9, 32, 57, {{}, {}, {0, 7, 14, 21, 28}, {3, 10, 17, 24, 31}}},
    };
    std::vector<float> input = noise(8192, 1);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.overlap);
        auto p = fftOf(c.order, mvr::core::WindowFunction::RECTANGULAR, c.overlap);
        EXPECT_EQ(p->getOverlapLength(), c.kept);
        engine::Context context = makeContext(c.chunk);
        // The events are read after every chunk, because the expected positions count from the
        // start of the chunk and not from the start of the stream.
        for (size_t k = 0; k < c.events.size(); ++k) {
            fill(input, k * c.chunk, c.chunk);
            p->processf(&context);
            EXPECT_EQ(eventSamples(p.get()), c.events[k]) << "chunk " << k;
        }
    }
}

TEST_F(SpectralProcessing, ASpectrumIsTheWindowedFramesTransformDividedByN) {
    auto p = fftOf(mvr::core::FftOrder::K1024, mvr::core::WindowFunction::HANNING, 0.0);
    std::vector<float> input = noise(2048, 7);
    engine::Context context = makeContext(1024);
    fill(input, 0, 1024);
    // The first chunk only fills the frame. Its transform is made at sample 0 of the second chunk,
    // so two chunks are needed before there is a spectrum to compare.
    p->processf(&context);
    fill(input, 1024, 1024);
    p->processf(&context);
    // Exactly one event at 0 means that the spectrum still belongs to the first 1024 samples. A
    // second event in this chunk would have overwritten it with a later frame.
    ASSERT_EQ(eventSamples(p.get()), (std::vector<int>{0}));
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.valid());
    // numpy gets the engine's own window values, not a window it computes itself. The comparison
    // thus covers the windowing and the transform but not the window's formula. Order 10 selects
    // the table of 1024 values.
    float const* window = getWindowFunction(mvr::core::WindowFunctionEnum::HANNING, 10);
    writeRaw(directory.file("frame.f32"), std::vector<float>(input.begin(), input.begin() + 1024));
    writeRaw(directory.file("window.f32"), std::vector<float>(window, window + 1024));
    // rfft gives only bins 0 to 512. Bins 513 to 1023 are the conjugates of bins 511 down to 1,
    // because the input is real, so the script mirrors them to get all 1024. Real and imaginary
    // parts are then written in turn, in the layout of the engine's spectrum.
    std::string const script = "import numpy as np\n"
                               "x = np.fromfile('" +
                               directory.file("frame.f32") +
                               "', dtype=np.float32).astype(np.float64)\n"
                               "w = np.fromfile('" +
                               directory.file("window.f32") +
                               "', dtype=np.float32).astype(np.float64)\n"
                               "n = len(x)\n"
                               "half = np.fft.rfft(x * w) / n\n"
                               "full = np.concatenate([half, np.conj(half[1:n // 2][::-1])])\n"
                               "np.stack([full.real, full.imag], axis=1).astype(np.float64).tofile('" +
                               directory.file("spectrum.f64") + "')\n";
    writeRaw(directory.file("script.py"), std::vector<char>(script.begin(), script.end()));
    // Stops the test if Python or numpy fails, before a result that was never written is read.
    ASSERT_EQ(run(std::string(debianPython()) + " " + directory.file("script.py")), 0);
    std::vector<double> expected = readRaw<double>(directory.file("spectrum.f64"));
    // 1024 bins of two numbers each. The loop takes its length from this vector, so a short result
    // would otherwise pass with most bins unchecked.
    ASSERT_EQ(expected.size(), 2048u);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(p->getSpectrum()[i], expected[i], 1e-5) << "bin " << i / 2 << (i % 2 ? " im" : " re");
}

TEST_F(SpectralProcessing, AConstantInputFillsTheFrameWithItsValue) {
    auto p = fftOf(mvr::core::FftOrder::K64, mvr::core::WindowFunction::RECTANGULAR, 0.0);
    // The source holds one value that stands for the whole chunk. The processor must spread it
    // over all the samples of its frame, and not copy just the first one.
    setCompressed(source, {0.25f});
    engine::Context context = makeContext(64);
    p->processf(&context);
    p->processf(&context);
    ASSERT_EQ(eventSamples(p.get()), (std::vector<int>{0}));
    // Bin 0 is the sum of the frame divided by its length: 64 times 0.25, divided by 64, is 0.25
    // again. A constant has nothing in the other bins, so the remaining 127 of the 128 floats are
    // close to 0.
    EXPECT_NEAR(p->getSpectrum()[0], 0.25f, 1e-7);
    for (int i = 1; i < 128; ++i)
        ASSERT_NEAR(p->getSpectrum()[i], 0.0f, 1e-7) << i;
}

TEST_F(SpectralProcessing, FftThenIfftGivesTheInputOneFrameLater) {
    auto fft = fftOf(mvr::core::FftOrder::K1024, mvr::core::WindowFunction::RECTANGULAR, 0.0);
    auto ifft = ifftOf(mvr::core::FftOrder::K1024, fft->getOutport(0));
    std::vector<float> input = noise(6 * 1024, 3);
    engine::Context context = makeContext(1024);
    for (size_t k = 0; k < 6; ++k) {
        fill(input, k * 1024, 1024);
        // The FFT runs before the IFFT in each chunk, since the IFFT reads the events the FFT has
        // just written. The other way round it would see those of the chunk before.
        fft->processf(&context);
        ifft->processf(&context);
        engine::AudioBuffer const* out = audioOf(ifft.get());
        ASSERT_EQ(out->state, 1);
        for (unsigned i = 0; i < 1024; ++i) {
            // Frame k is complete only at the end of chunk k and is sent at sample 0 of chunk k +
            // 1. Output chunk 3 therefore equals input chunk 2, and chunk 0 is silent.
            float const expected = k == 0 ? 0.0f : input[(k - 1) * 1024 + i];
            ASSERT_NEAR(out->data()[i], expected, 1e-5) << "chunk " << k << " sample " << i;
        }
    }
}

TEST_F(SpectralProcessing, AnIfftChunkWithoutEventsContinuesItsFrameThenGivesZeros) {
    auto fft = fftOf(mvr::core::FftOrder::K64, mvr::core::WindowFunction::RECTANGULAR, 0.0);
    auto ifft = ifftOf(mvr::core::FftOrder::K64, fft->getOutport(0));
    std::vector<float> input = noise(64, 5);
    engine::Context full = makeContext(64);
    fill(input, 0, 64);
    fft->processf(&full);
    fft->processf(&full); // the frame's event, at 0
    engine::Context quarter = makeContext(16);
    // The event at sample 0 is consumed here, in the first of the four chunks of 16 samples that
    // one frame of 64 lasts.
    ifft->processf(&quarter);
    auto* events = static_cast<engine::EventOutport*>(fft->getOutport(0))->getEventBuffer();
    // The FFT does not run again, so its event would stay in the buffer and start the same frame
    // anew in each quarter. Clearing it gives the IFFT chunks without events.
    events->clear();
    std::vector<float> got;
    // Round 0 only collects the output of the call made above, and the later rounds process first.
    // The five chunks give 80 samples: the 64 of the frame, then 16 zeros.
    for (int k = 0; k < 5; ++k) {
        if (k > 0)
            ifft->processf(&quarter);
        for (unsigned i = 0; i < 16; ++i)
            got.push_back(audioOf(ifft.get())->data()[i]);
    }
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], i < 64 ? input[i] : 0.0f, 1e-5) << i;
}

// --- Delay compensation ---

TEST_F(FrameAndDelayAtoms, ACompensationDelaySendsEveryTimeWithLinesForItsProcessors) {
    auto audio = recordedDelay<RecordedDelay<DelayCompensationAtom>>();
    auto notes = recordedDelay<RecordedDelay<NoteDelayCompensationAtom>>();
    auto bools = recordedDelay<RecordedDelay<BoolDelayCompensationAtom>>();
    auto audioNode = nodeOf(audio.get());
    auto notesNode = nodeOf(notes.get());
    auto boolsNode = nodeOf(bools.get());
    // Drops whatever was sent while the nodes were made, so the journals hold only the changes
    // below.
    audio->sent.clear();
    notes->sent.clear();
    bools->sent.clear();
    // The boolean atom is set to 0, the value it already has, and the others get 5 twice. An equal
    // value must still send, unlike with the integer atom.
    change([&] {
        for (int i = 0; i < 2; ++i) {
            audio->doSetCompensationDelay(5);
            notes->doSetCompensationDelay(5);
            bools->doSetCompensationDelay(0);
        }
    });
    // The second argument is the pointer to the delay lines, and its address is shown as a
    // question mark. Even a delay of 0 carries such a block, into which a processor can put the
    // line it no longer needs.
    Journal const twice5 = {"0 code 1 5 code 7 ?", "0 code 1 5 code 7 ?"};
    EXPECT_EQ(audio->sent, twice5);
    EXPECT_EQ(notes->sent, twice5);
    EXPECT_EQ(bools->sent, (Journal{"0 code 1 0 code 7 ?", "0 code 1 0 code 7 ?"}));
    EXPECT_EQ(audio->getCompensationDelay(), 5);
    // Each processor took its line and the blocks went back to this thread.
    auto* processor = static_cast<DelayCompensationProcessor*>(
        static_cast<mvr::core::AbstractAtomNode*>(audioNode.get())->getProcessors().at(0));
    EXPECT_EQ(processor->getDelay(), 5);
    EXPECT_TRUE(processor->hasDelayLine());
    // Lets this thread deal with the retired blocks while the nodes still exist. The check of the
    // pools at the end relies on it.
    idle();
    finish(audioNode);
    finish(notesNode);
    finish(boolsNode);
    // Without a node nothing is made or sent.
    auto alone = recordedDelay<RecordedDelay<DelayCompensationAtom>>();
    // The atom has no node, so the new delay is only stored. A node made later would start from
    // the stored value.
    change([&] { alone->doSetCompensationDelay(9); });
    EXPECT_TRUE(alone->sent.empty());
    EXPECT_EQ(alone->getCompensationDelay(), 9);
    // Comes last, after the nodes have finished and the blocks were given back, because anything
    // still held would count as missing.
    expectPoolsBack();
}

TEST_F(FrameAndDelayAtoms, TheCarriedLinesAreSwappedInWithoutAllocating) {
    auto atom = modeltest::withDefaults<DelayCompensationAtom>(DelayCompensationAtomClass::getInstance());
    auto first = madeFor<DelayCompensationProcessor>(atom.get(), engine::portList(STEREO), engine::portList(STEREO));
    auto second = madeFor<DelayCompensationProcessor>(atom.get(), engine::portList(STEREO), engine::portList(STEREO));
    DelayCompensationAtomNode node(atom.get());
    // The block carries a line for each of the two processors. The lines are made here, ahead of
    // time, so that the processors only have to swap pointers on the audio thread.
    std::unique_ptr<engine::Arguments> message(audioDelayMessage(48, 2, 2));
    // From here on the message no longer owns the block. The test frees it itself with delete
    // further down, as the node would otherwise do by retiring it.
    message->handOverOwnedPointers();
    // An untyped pointer must be cast back to the type it was stored as, here RetiredBlock, before
    // it is cast down to the derived block. Going directly to AudioDelayLines could give a wrong
    // address.
    auto* lines = static_cast<AudioDelayLines*>(static_cast<mvr::core::RetiredBlock*>(delayLinesIn(message.get())));
    // The addresses are saved now, because the processors empty these slots when they take their
    // lines.
    engine::SampleDelay const* carried[2] = {lines->lines[0].get(), lines->lines[1].get()};
    // The counting encloses the two message calls and nothing else. The checks come after it has
    // stopped, since the test library may allocate memory itself.
    enginetest::startCountingAllocationsOnThisThread();
    first->onMessage(0, message.get());
    second->onMessage(0, message.get());
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(first->getDelay(), 48);
    EXPECT_EQ(second->getDelay(), 48);
    // Both processors got the same message and each moved the count on by one, so they took
    // different lines: the first has slot 0, as the check against carried[0] below confirms.
    EXPECT_EQ(lines->taken, 2u);
    EXPECT_EQ(lines->lines[0], nullptr) << "no line before: none to give back";
    // Back to no delay: the lines leave in the block.
    std::unique_ptr<engine::Arguments> none(audioDelayMessage(0, 2, 2));
    none->handOverOwnedPointers();
    auto* emptied = static_cast<AudioDelayLines*>(static_cast<mvr::core::RetiredBlock*>(delayLinesIn(none.get())));
    first->onMessage(0, none.get());
    // The line the first processor took from the first message comes back in the second message's
    // block, and goes when that block is deleted. The second processor did not get this message
    // and keeps its line.
    EXPECT_EQ(emptied->lines[0].get(), carried[0]);
    EXPECT_FALSE(first->hasDelayLine());
    delete emptied;
    delete lines;
    // The node retires the block after its processors (none here).
    std::unique_ptr<engine::Arguments> notes(eventDelayMessage<engine::NotePdcDelayProcessor>(16, 1));
    notes->handOverOwnedPointers();
    // There is no processor to take the line, so the block is still full when the node retires it.
    // It must not be deleted here as the other two were: idle lets this thread release it.
    node.sendMessageToProcessors(0, notes.get());
    idle();
}

namespace {

// These tests run the processors directly, with no node and no messages, so a delay has to be set
// on the atom before its processor is made.
class DelayProcessing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { modeltest::registeredModel(); }
    TestEngine engine{64};
    engine::Context context = makeContext(64);
};

} // namespace

TEST_F(DelayProcessing, NoDelayKeepsTheProcessorsRunningAndPassesThrough) {
    auto audioAtom = modeltest::withDefaults<DelayCompensationAtom>(DelayCompensationAtomClass::getInstance());
    auto audio = madeFor<DelayCompensationProcessor>(audioAtom.get(), engine::portList(MONO), engine::portList(MONO));
    engine::AudioOutport in{64, 1};
    setFull(in, 64, [](unsigned i, unsigned) { return float(i + 1); });
    audio->connect(&in, 0);
    // The order is connect, configure, then process: the function is chosen from what is connected
    // at that moment.
    audio->configureProcessFunc();
    EXPECT_TRUE(audio->chooseProcessFunc(nullptr).hasFunction());
    audio->processf(&context);
    // Sample i holds i + 1, so sample 10 gives 11. A shift by even one sample would show up as a
    // different number.
    EXPECT_EQ(audioOf(audio.get())->data()[10], 11.0f);

    auto noteAtom = modeltest::withDefaults<NoteDelayCompensationAtom>(NoteDelayCompensationAtomClass::getInstance());
    auto notes =
        madeFor<NoteDelayCompensationAtomProcessor>(noteAtom.get(), engine::portList(NOTES), engine::portList(NOTES));
    EventSource<engine::NoteEvent, false> source(NOTES);
    notes->connect(source.port(), 0);
    engine::NoteEvent on;
    on.time = 5 * 256;
    on.type = 0;
    source.add(on);
    // The event is added after connecting, and processf is not called at all. It still appears at
    // the processor's output, because without a delay the output is the source's own events and
    // not a copy.
    EXPECT_EQ(eventsOf<engine::NoteEvent>(notes->getOutport(0)).size(), 1u) << "the input itself";
}

TEST_F(DelayProcessing, EachStreamIsDelayedByTheAtomsDelay) {
    // Audio: an impulse at sample 3 comes out at 3 + 40.
    auto audioAtom = modeltest::withDefaults<DelayCompensationAtom>(DelayCompensationAtomClass::getInstance());
    // The base class's setter only stores the value and sends nothing. The processor made on the
    // next line reads it.
    audioAtom->DelayCompensationAtomBase::doSetCompensationDelay(40);
    auto audio = madeFor<DelayCompensationProcessor>(audioAtom.get(), engine::portList(MONO), engine::portList(MONO));
    engine::AudioOutport in{64, 1};
    audio->connect(&in, 0);
    audio->configureProcessFunc();
    setFull(in, 64, [](unsigned i, unsigned) { return i == 3 ? 1.0f : 0.0f; });
    audio->processf(&context);
    // An impulse at 3 delayed by 40 lands on 43, still inside the same chunk of 64. The check of
    // sample 3 makes sure that the undelayed signal is not mixed in.
    EXPECT_EQ(audioOf(audio.get())->data()[43], 1.0f);
    EXPECT_EQ(audioOf(audio.get())->data()[3], 0.0f);

    // Integer events: the processor takes the delay when made.
    auto intAtom = modeltest::withDefaults<IntDelayCompensationAtom>(IntDelayCompensationAtomClass::getInstance());
    // 70 is more than the chunk of 64, so the event must be kept over a chunk border: 10 + 70 = 80
    // is sample 16 of the second chunk, and the first chunk must stay empty.
    intAtom->IntDelayCompensationAtomBase::doSetCompensationDelay(70);
    auto ints =
        madeFor<IntDelayCompensationAtomProcessor>(intAtom.get(), engine::portList(INTS), engine::portList(INTS));
    EventSource<engine::IntEvent, false> source(INTS);
    ints->connect(source.port(), 0);
    ints->configureProcessFunc();
    source.add({10 * 256, 42});
    ints->processf(&context);
    EXPECT_TRUE(eventsOf<engine::IntEvent>(ints->getOutport(0)).empty());
    source.nextChunk();
    ints->processf(&context);
    std::vector<engine::IntEvent> late = eventsOf<engine::IntEvent>(ints->getOutport(0));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].time, (10 + 70 - 64) * 256);
    EXPECT_EQ(late[0].value, 42);

    // Booleans.
    auto boolAtom = modeltest::withDefaults<BoolDelayCompensationAtom>(BoolDelayCompensationAtomClass::getInstance());
    // A short delay that stays within the chunk: the event at sample 2 comes out at sample 10 of
    // the same call. The list must match exactly, so an extra event for the starting state would
    // fail.
    boolAtom->BoolDelayCompensationAtomBase::doSetCompensationDelay(8);
    auto bools =
        madeFor<BoolDelayCompensationAtomProcessor>(boolAtom.get(), engine::portList(BOOLS), engine::portList(BOOLS));
    EventSource<engine::BoolEvent, false> flags(BOOLS);
    bools->connect(flags.port(), 0);
    bools->configureProcessFunc();
    flags.add(boolEventAt(2 * 256, true));
    bools->processf(&context);
    EXPECT_EQ(boolEvents(bools->getOutport(0)), (std::vector<std::pair<engine::time_fx1616, bool>>{{10 * 256, true}}));
}

TEST_F(FrameAndDelayAtoms, ANewIntegerDelayRebuildsTheProcessorsAndAnEqualOneSendsNothing) {
    auto atom = recorded<IntDelayCompensationAtom>();
    auto node = nodeOf(atom.get());
    atom->sent.clear();
    change([&] {
        atom->doSetCompensationDelay(32);
        atom->doSetCompensationDelay(32);
    });
    // Both entries come from the first call, and the second call with the same 32 adds none. The
    // audio, note and boolean atoms send on every call instead.
    ASSERT_EQ(atom->sent.size(), 2u);
    // rfind with position 0 tests whether the entry begins with this text. The rest of the entry
    // is left out of the comparison on purpose.
    EXPECT_EQ(atom->sent[0].rfind("268435456 code 1 1", 0), 0u) << atom->sent[0];
    EXPECT_EQ(atom->sent[1], "268435457 code 7 ? code 7 ?");
    // Fetched after the change, since the rebuild replaces the processors and a pointer taken
    // earlier would be stale. The new processor took the delay of 32 when it was made.
    auto const& processors = static_cast<mvr::core::AbstractAtomNode*>(node.get())->getProcessors();
    ASSERT_EQ(processors.size(), 1u);
    EXPECT_EQ(static_cast<IntDelayCompensationAtomProcessor*>(processors[0])->getDelay(), 32);
    finish(node);
}

TEST(FixedDelayAtomProcessing, TheLengthScalesWithTheRateAndAStartIsSilentForTheDelay) {
    modeltest::registeredModel();
    auto atom = modeltest::withDefaults<FixedDelayAtom>(FixedDelayAtomClass::getInstance());
    // The default length of 32 grows in whole steps and not exactly with the rate: 48000 still
    // gives 32, not 34, and 96000 gives 64. Oversampling is an exponent, so 44100 with 2 gives 32
    // times 4, which is 128.
    struct Case {
        double rate;
        int oversampling;
        unsigned delay;
    } const cases[] = {{48000, 0, 32}, {96000, 0, 64}, {192000, 0, 128}, {48000, 1, 64}, {44100, 2, 128}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        TestEngine engine{64, c.rate};
        engine::ProcessorSpecification spec(engine::processorCreator<FixedDelayAtomProcessor>(), engine::portList(MONO),
                                            engine::portList(MONO), c.oversampling);
        // The component is set before the instance is made, as the processor reads the length from
        // it.
        spec.setComponent(atom.get());
        std::unique_ptr<FixedDelayAtomProcessor> p(
            static_cast<FixedDelayAtomProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
        EXPECT_EQ(p->getDelay(), c.delay);
        // An oversampled processor handles more samples per chunk: 64 shifted by 2 is 256. The
        // input buffer and the context must both have this size.
        unsigned const frames = 64u << c.oversampling;
        engine::AudioOutport in{frames, 1};
        setCompressed(in, {1.0f});
        p->connect(&in, 0);
        p->configureProcessFunc();
        p->startProcessing();
        engine::Context context = makeContext(frames, c.rate);
        std::vector<float> out;
        // 256 samples cover the longest delay of 128 and as many samples after it. That takes four
        // chunks without oversampling and a single one with an oversampling of 2.
        while (out.size() < 256) {
            p->processf(&context);
            float const* chunk = audioOf(p.get())->data();
            out.insert(out.end(), chunk, chunk + frames);
        }
        // The input is 1 from the first sample on, so the zeros in the output are the empty delay
        // line after the start. Their number is the delay itself.
        for (unsigned i = 0; i < 256; ++i)
            ASSERT_EQ(out[i], i < c.delay ? 0.0f : 1.0f) << i;
    }
}

// --- Placeholders ---

TEST_F(FrameAndDelayAtoms, EveryLatencyReportBecomesOneInvocation) {
    auto placeholder = modeltest::withDefaults<ProcessingDelayPlaceholderComponent>(
        ProcessingDelayPlaceholderComponentClass::getInstance());
    placeholder->initId(71);
    std::unique_ptr<mvr::core::EngineObjectNode> node;
    change([&] { node.reset(placeholder->createEngineObjectNodeHierarchy()); });
    // Three reports of the same value are sent on purpose: each must arrive, so equal ones may not
    // be folded together on the way.
    for (int i = 0; i < 3; ++i)
        node->sendMessage(0, engine::Arguments::createWithInt(5));
    // The reports reach the component only when idle runs, so it is called inside the recording.
    // Each line is the member id, then the latency.
    EXPECT_EQ(documenttest::sentBy(
                  placeholder.get(), [&](pindra::client::Client*) { idle(); }, documenttest::describeInvocations),
              (std::vector<std::string>{"7159 5", "7159 5", "7159 5"}));
    finish(node);
}

TEST_F(FrameAndDelayAtoms, APlaceholderNodePassesItsSignalAndReportsLatenciesItCanTell) {
    struct Case {
        ClassDefinition* definition;
        char const* node;
    } const kinds[] = {
        {ProcessingDelayPlaceholderComponentClass::getInstance(),
         typeid(AudioProcessingDelayPlaceholderComponentNode).name()},
        {NoteProcessingDelayPlaceholderComponentClass::getInstance(),
         typeid(NoteProcessingDelayPlaceholderComponentNode).name()},
        {UserConfigurableProcessingDelayPlaceholderComponentClass::getInstance(),
         typeid(AudioProcessingDelayPlaceholderComponentNode).name()},
    };
    for (Case const& kind : kinds) {
        auto component = modeltest::withDefaults<ProcessingDelayPlaceholderComponent>(kind.definition);
        // All three kinds are held as the plain placeholder, and the virtual call picks the node.
        // Taking typeid of the dereferenced pointer gives the actual node class, and the names are
        // compared so that a failure prints both.
        std::unique_ptr<mvr::core::EngineObjectNode> node(component->doCreateNode());
        EXPECT_STREQ(typeid(*node).name(), kind.node);
    }

    auto component = modeltest::withDefaults<ProcessingDelayPlaceholderComponent>(
        ProcessingDelayPlaceholderComponentClass::getInstance());
    auto node = std::make_unique<AudioProcessingDelayPlaceholderComponentNode>(component.get());
    EXPECT_EQ(node->getInPortType(0), 1u);
    EXPECT_EQ(node->getInPortType(1), 13u);
    EXPECT_EQ(node->getInPortType(2), 29u);
    EXPECT_EQ(node->getOutPortType(0), 1u);
    engine::AudioOutport signal{64, 2};
    node->connectInport(0, &signal);
    // The output is the very buffer of the connected signal, so the signal passes without a copy
    // and without a process function.
    EXPECT_EQ(bufferOf(node->getOutport(0)), signal.getBuffer());
    EXPECT_FALSE(node->chooseProcessFunc(nullptr).hasFunction()) << "no latency source";

    EventSource<engine::IntEvent, false> latency(INTS);
    // Connecting the latency input is what gives the node something to do. Until then it has no
    // function, as checked just above.
    node->connectInport(1, latency.port());
    EXPECT_TRUE(node->chooseProcessFunc(nullptr).hasFunction());
    engine::Context context = makeContext(64);
    // Only the last value of a chunk counts, and only if it is in range. The pair 3, 70000 reports
    // nothing, because 70000 is too large and 3 is not used in its place. The pair 70000, 12
    // reports 12. A chunk with no event or with -1 reports nothing, and 65535 is still accepted.
    struct Chunk {
        std::vector<int32_t> values;
        std::vector<std::string> reported;
    } const chunks[] = {{{}, {}}, {{3, 70000}, {}}, {{70000, 12}, {"7159 12"}}, {{-1}, {}}, {{65535}, {"7159 65535"}}};
    component->initId(72);
    for (Chunk const& chunk : chunks) {
        latency.nextChunk();
        for (int32_t v : chunk.values)
            latency.add({0, v});
        EXPECT_EQ(documenttest::sentBy(
                      component.get(),
                      [&](pindra::client::Client*) {
                          // The node finds the latency while processing, and the invocation is
                          // made later by idle on the application's side. Both calls must be
                          // inside the recording, in this order.
                          node->processf(&context);
                          idle();
                      },
                      documenttest::describeInvocations),
                  chunk.reported);
    }
}

// --- Transport component ---

namespace {

// Per-sample histories as the transport node keeps them, written chunk by chunk.
class TransportHistories {
public:
    // All five histories get the same length, because the node reads them at one common delay. The
    // length limits that delay, see ADelayOutsideTheHistoryIsKeptInsideIt.
    explicit TransportHistories(int32_t length)
        : flags(length), beats(length), increments(length), steady(length), tempos(length) {}

    // One chunk of len samples: beats advance by `step` per sample while playing.
    void write(engine::Context& context, unsigned len, bool playing, bool started, bool stopped) {
        for (unsigned i = 0; i < len; ++i) {
            // Bit 1 marks a playing sample, 2 a start and 4 a stop, the last two on the chunk's
            // first sample only. A chunk that starts gives 3 and then 1. Started and stopped
            // without playing gives 6 and then 0.
            char f = playing ? 1 : 0;
            if (i == 0 && started)
                f = char(f | 2);
            if (i == 0 && stopped)
                f = char(f | 4);
            flags.write(f);
            beats.write(beat);
            increments.write(STEP);
            // Twice the beat position, so that a test can tell the output fed from this history
            // from the one fed by the plain beats.
            steady.write(beat * 2);
            tempos.write(120.0);
            // The position moves on after it has been written, so the first playing sample has the
            // starting position. While stopped, the position stays where it is.
            if (playing)
                beat += STEP;
        }
        // The context receives only the addresses, so this object has to live as long as the
        // context is processed with.
        context.setDelayedBufferPointers(&beats, &increments, &steady, &flags, &tempos);
    }

    // Positions count 2 to the 32nd units per beat, as the tests' division by 4294967296 shows. A
    // step of 2 to the 24th is then 1/256 beat per sample, or a quarter beat per chunk of 64.
    static constexpr engine::BeatTime STEP = engine::BeatTime(1) << 24;
    engine::BeatTime beat = 0;
    engine::TypedDelay<char> flags;
    engine::TypedDelay<engine::BeatTime> beats, increments, steady;
    engine::TypedDelay<double> tempos;
};

class TransportSignals : public ::testing::Test {
protected:
    static void SetUpTestSuite() { modeltest::registeredModel(); }

    std::unique_ptr<TransportComponentNode> nodeWith(int32_t delay, bool doublePrecision) {
        component = modeltest::withDefaults<TransportComponent>(TransportComponentClass::getInstance());
        // Stored without a message, before the node exists. The node takes the delay in init,
        // which is why init comes before the process function is configured.
        component->TransportComponentBase::doSetAbsoluteDelay(delay);
        component->TransportComponentBase::doSetUseDoublePrecisionBeattime(doublePrecision);
        std::unique_ptr<TransportComponentNode> node(static_cast<TransportComponentNode*>(component->doCreateNode()));
        node->init();
        node->configureProcessFunc();
        return node;
    }
    // Reads the raw buffer without converting it. T must match the port's current precision: float
    // for 4 bytes per sample, double for 8.
    template <typename T>
    static T valueAt(engine::Outport* port, unsigned i) {
        return reinterpret_cast<T const*>(bufferOf(port)->data())[i];
    }

    TestEngine engine{64};
    SmartPtr<TransportComponent> component;
};

} // namespace

TEST_F(TransportSignals, TheBeatPositionLagsByTheDelayAcrossChunks) {
    // No delay, a delay that ends inside a chunk and one of exactly four chunks, to cover the
    // arithmetic at the chunk borders.
    for (int32_t delay : {0, 100, 256}) {
        SCOPED_TRACE(delay);
        auto node = nodeWith(delay, false);
        EXPECT_EQ(node->getAbsoluteDelay(), delay);
        TransportHistories history(4096);
        engine::Context context = makeContext(64);
        std::vector<engine::BeatTime> written;
        for (int chunk = 0; chunk < 10; ++chunk) {
            // The expected positions are noted before write is called, because write moves the
            // beat on.
            for (unsigned i = 0; i < 64; ++i)
                written.push_back(history.beat + engine::BeatTime(i) * TransportHistories::STEP);
            history.write(context, 64, true, chunk == 0, false);
            node->processf<float>(&context);
            for (unsigned i = 0; i < 64; ++i) {
                // The position in the stream that this sample should show. With a delay of 100,
                // sample 40 of chunk 1 is 64 + 40 - 100 = 4, so 4/256 beat. The type is signed
                // because the result is negative until the delay has passed, and the outputs must
                // be 0 there.
                long const at = long(chunk) * 64 + long(i) - delay;
                double const expected = at < 0 ? 0.0 : double(written[size_t(at)]) / 4294967296.0;
                ASSERT_FLOAT_EQ(valueAt<float>(node->getOutport(1), i), float(expected)) << chunk << " " << i;
                ASSERT_FLOAT_EQ(valueAt<float>(node->getOutport(7), i), float(2 * expected));
                ASSERT_FLOAT_EQ(valueAt<float>(node->getOutport(4), i), at < 0 ? 0.0f : 120.0f);
            }
            // The start reaches port 0 `delay` samples late.
            std::vector<std::pair<engine::time_fx1616, bool>> playing = boolEvents(node->getOutport(0));
            // With a delay of 100 the start falls in chunk 100 / 64 = 1 at sample 36. Only the
            // last event is compared there, as one for the state before may precede it.
            long const startChunk = delay / 64;
            if (chunk == startChunk) {
                EXPECT_EQ(playing.back(), (std::pair<engine::time_fx1616, bool>{(delay % 64) * 256, true}));
            } else if (chunk > startChunk) {
                // A chunk without a change has a single event, at the lowest possible time. It
                // states what holds from before the chunk, here that the transport is playing.
                EXPECT_EQ(playing, (std::vector<std::pair<engine::time_fx1616, bool>>{{INT32_MIN, true}}));
            }
        }
    }
}

TEST_F(TransportSignals, AChunkThatStartsAndStopsGivesOnlyTheStart) {
    auto node = nodeWith(0, false);
    TransportHistories history(1024);
    engine::Context context = makeContext(64);
    // A first chunk that does not play, so that the next one has a known state before it. That
    // state is the false in the expected list.
    history.write(context, 64, false, false, false);
    node->processf<float>(&context);
    // Both flags on the chunk's first sample, as the transport writes them.
    history.write(context, 64, false, true, true);
    node->processf<float>(&context);
    // The first sample carries both flags, 2 and 4. The start becomes an event at time 0 and the
    // stop gives none, though no sample of the chunk is marked as playing.
    EXPECT_EQ(boolEvents(node->getOutport(0)),
              (std::vector<std::pair<engine::time_fx1616, bool>>{{INT32_MIN, false}, {0, true}}));
}

TEST_F(TransportSignals, BarLengthShuffleAndPrecision) {
    struct Case {
        // The bar length is counted in quarter notes: 6/8 is 6 times 4 / 8, which is 3. The
        // denominator is stored as an exponent, and 2 to the 3rd is 8.
        int32_t signature;
        double barLength;
    } const cases[] = {{engine::TimeSignature::DEFAULT_VALUE, 4.0},
                       // 6/8: sub-numerator 6, denominator exponent 3.
                       {int32_t((6u << 26) | (3u << 4)), 3.0}};
    for (Case const& c : cases) {
        auto node = nodeWith(0, false);
        TransportHistories history(1024);
        engine::Context context = makeContext(64);
        // One signature for each sample of the chunk. The context takes only the array's address,
        // so the vector has to stay until processing is done.
        std::vector<engine::TimeSignature> signatures(64, engine::TimeSignature(c.signature));
        context.setTimeSignatureArray(signatures.data());
        history.write(context, 64, true, true, false);
        node->processf<float>(&context);
        EXPECT_FLOAT_EQ(valueAt<float>(node->getOutport(9), 5), float(c.barLength));
        for (unsigned i = 0; i < 64; ++i)
            ASSERT_EQ(valueAt<float>(node->getOutport(6), i), valueAt<float>(node->getOutport(1), i)) << "no shuffle";
    }
    // Double precision from the start: 64-bit outputs; a message switches back to 32 bits.
    auto node = nodeWith(0, true);
    EXPECT_TRUE(node->isDoublePrecision());
    // The type of the beat position output changes with the precision, from 0 to 4. Output 2 keeps
    // type 0 in both cases.
    EXPECT_EQ(node->getOutPortType(1), 4u);
    EXPECT_EQ(node->getOutPortType(2), 0u);
    EXPECT_EQ(bufferOf(node->getOutport(1))->bytesPerSample, 8u);
    TransportHistories history(1024);
    // The value is 256 beats plus the smallest unit. It needs 41 significant bits, which a double
    // holds and a float does not, so a result that had gone through a float on its way would fail.
    history.beat = (engine::BeatTime(1) << 40) + 1;
    engine::Context context = makeContext(64);
    history.write(context, 64, true, true, false);
    node->processf<double>(&context);
    EXPECT_EQ(valueAt<double>(node->getOutport(1), 0), double((engine::BeatTime(1) << 40) + 1) / 4294967296.0);
    // The switch may change the buffer behind the port but not the port object itself. Connected
    // inputs hold its address, and a new object would cut them off.
    engine::Outport* before = node->getOutport(1);
    std::unique_ptr<engine::Arguments> single(engine::Arguments::createWithBool(false));
    node->onMessage(TransportComponentNode::SET_PRECISION_MESSAGE, single.get());
    EXPECT_EQ(node->getOutport(1), before) << "connections stay";
    EXPECT_EQ(bufferOf(node->getOutport(1))->bytesPerSample, 4u);
    EXPECT_EQ(node->getOutPortType(1), 0u);
}

TEST_F(TransportSignals, ADelayOutsideTheHistoryIsKeptInsideIt) {
    auto node = nodeWith(0, false);
    TransportHistories history(1024);
    engine::Context context = makeContext(64);
    history.write(context, 64, true, true, false);
    // A chunk of 64 must fit into the history of 1024 together with the delay, so the largest
    // usable delay is 1024 - 64 = 960. 960 itself is kept, 961 and anything larger become 960, and
    // a negative delay becomes 0.
    struct Case {
        int32_t delay;
        int32_t effective;
    } const cases[] = {{-5, 0}, {100, 100}, {960, 960}, {961, 960}, {INT32_MAX, 960}};
    for (Case const& c : cases) {
        std::unique_ptr<engine::Arguments> message(engine::Arguments::createWithInt(c.delay));
        node->onMessage(TransportComponentNode::SET_DELAY_MESSAGE, message.get());
        EXPECT_EQ(node->effectiveDelay(&context), c.effective) << c.delay;
        // Processes a chunk at each limit as well, so that reading at the edge of the history is
        // exercised, although no output is compared.
        node->processf<float>(&context);
    }
}

TEST_F(FrameAndDelayAtoms, TheTransportComponentSendsDelayAndPrecisionEveryTime) {
    auto component =
        modeltest::withDefaults<RecordedTransport>(new RecordedTransport, TransportComponentClass::getInstance());
    // Set through the base class before there is a node, so nothing is sent. The check after the
    // node is made shows that it took the 7 by itself.
    component->TransportComponentBase::doSetAbsoluteDelay(7);
    std::unique_ptr<mvr::core::EngineObjectNode> node;
    change([&] { node.reset(component->createEngineObjectNodeHierarchy()); });
    // Not an owner, only a view of the node with its real type. It is valid until finish is
    // called.
    auto* transport = static_cast<TransportComponentNode*>(node.get());
    EXPECT_EQ(transport->getAbsoluteDelay(), 7) << "taken when initialised";
    // 7 and false are the values already in force. They are sent all the same, so the journal has
    // four entries for four calls, and the last call of each kind decides the node's state.
    change([&] {
        component->doSetAbsoluteDelay(7);
        component->doSetAbsoluteDelay(12);
        component->doSetUseDoublePrecisionBeattime(false);
        component->doSetUseDoublePrecisionBeattime(true);
    });
    EXPECT_EQ(component->sent, (Journal{"0 code 1 7", "0 code 1 12", "1 code 3 false", "1 code 3 true"}));
    EXPECT_EQ(transport->getAbsoluteDelay(), 12);
    EXPECT_TRUE(transport->isDoublePrecision());
    EXPECT_TRUE(component->getUseDoublePrecisionBeattime());
    finish(node);
}
