// Rendering tasks, their sub tasks, bounce options and bounce operations: member order and ids, the
// initial values, what the engine's setters and operations queue for the application, and the
// application's changes.
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_core/AudioRenderingSubTaskBase.h"
#include "model-gen/mavro_core/AudioRenderingSubTaskClass.h"
#include "model-gen/mavro_core/BounceOperationBase.h"
#include "model-gen/mavro_core/BounceOperationClass.h"
#include "model-gen/mavro_core/BounceOptionsBase.h"
#include "model-gen/mavro_core/BounceOptionsClass.h"
#include "model-gen/mavro_core/BouncePoint.h"
#include "model-gen/mavro_core/EngineRecordedFileNameProviderBase.h"
#include "model-gen/mavro_core/EngineRecordedFileNameProviderClass.h"
#include "model-gen/mavro_core/FractionBase.h"
#include "model-gen/mavro_core/FractionClass.h"
#include "model-gen/mavro_core/RenderingSubTaskBase.h"
#include "model-gen/mavro_core/RenderingSubTaskClass.h"
#include "model-gen/mavro_core/RenderingTaskBase.h"
#include "model-gen/mavro_core/RenderingTaskClass.h"
#include "model-gen/mavro_core/SampleBitDepth.h"
#include "model-gen/pindra_protocol/InvokeOperationRequestBase.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/model-cpp/values/ProtocolValue.h"
#include "stretch/RenderingSubTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using modeltest::withDefaults;

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;
using Members = std::vector<std::pair<int, std::string>>;

// Pairs each member's id with its name in the order the definition lists them. Comparing the
// result as a whole vector therefore catches a missing, extra, renamed, renumbered or moved member
// in one check.
std::vector<std::pair<int, std::string>> membersOf(ClassDefinition const* definition) {
    Members members;
    for (auto const& member : definition->getMemberDefinitions())
        members.emplace_back(member->getId(), modeltest::text(member->getName()));
    return members;
}


// The requests the reduction buffer would send, an invocation followed by one line per argument.
std::vector<std::string> sentBy(ModelObject* root, std::function<void()> const& act) {
    // The client that the support function passes in is dropped here, so callers can hand over a
    // plain action without parameters.
    std::vector<std::string> lines = documenttest::sentBy(root, [&](pindra::client::Client*) { act(); });
    return lines;
}

// Adds the request's own description first and then, for an invocation, the arguments in index
// order, indented by two spaces. A call with 4.0 and 2.0 adds the invocation line, then "
// double_protocol_value value=4.0", then "  double_protocol_value value=2.0". Lines are appended,
// so what earlier requests left in out stays.
void describeWithArguments(ModelObject* request, std::vector<std::string>& out) {
    documenttest::describe(request, out);
    // The cast yields null for a request of another kind, which then keeps just the lines that
    // describe wrote for it.
    if (auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequestBase*>(request))
        for (uint64_t i = 0; i < invocation->getArgumentCount(); ++i) {
            // An argument is described into a vector of its own, because describe appends
            // unindented lines. Collecting them first lets the loop below indent them all, even
            // when one argument takes several lines.
            std::vector<std::string> argument;
            documenttest::describe(invocation->getArgumentAt(i), argument);
            for (std::string const& line : argument)
                out.push_back("  " + line);
        }
}

// Runs the action against a client that holds root and its tree, then empties the reduction buffer
// itself and turns what it finds into text. Action and emptying share one job on the manager
// thread, so the buffer is read right after the calls that filled it.
std::vector<std::string> invocationsBy(ModelObject* root, std::function<void()> const& act) {
    // The returned instance is not used; the call is made just for what obtaining it sets up,
    // before a client exists.
    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(root);
    // The job captures this vector by reference and the function returns it afterwards, so the
    // code depends on onManagerThread having finished the job when it returns.
    std::vector<std::string> sent;
    client->onManagerThread([&] {
        act();
        // The buffer hands over its content as one object, which is either a composite of several
        // requests or a lone request. The smart pointer holds it while the lines are written.
        SmartPtr<ModelObject> all = client->getReductionBuffer()->empty(nullptr);
        // A composite is unpacked in index order, so callers see the same flat list of lines
        // whether one or several requests were queued.
        if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(all.get()))
            for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
                describeWithArguments(composite->getRequestAt(i), sent);
        else
            describeWithArguments(all.get(), sent);
    });
    // By now the result consists of plain strings, so nothing returned to the caller depends on
    // the client that is stopped here.
    client->getObjectManager()->stop();
    return sent;
}

TEST(DocumentRenderingTest, MembersComeInTheirOrderWithTheirIds) {
    modeltest::registeredModel();
    // This member heads the list of each class below, so it is written once.
    std::pair<int, std::string> const objectId{14, "managed_object_ID"};
    struct Case {
        ClassDefinition* definition;
        int id;
        char const* parent;
        // Inherited members are expected too, ahead of the class's own: the audio sub task lists
        // 4079 and 4084 before its first own member, 4080.
        Members members;
    };
    // The order within a list is not the numeric order of the ids. In the rendering task 4342
    // comes after 7096, and 4343 after 7493, so sorting these entries by id would make the
    // comparison fail.
    Case const cases[] = {
        {core::RenderingTaskClass::getInstance(), 841, "object",
         {objectId, {4072, "sub_tasks"}, {4073, "start_beat_time"}, {4074, "end_beat_time"}, {4075, "bit_depth"},
          {4076, "dither"}, {4125, "is_currently_rendering"}, {4522, "engine_shared_memory_helper"},
          {7096, "real_time"}, {4342, "started_rendering"}, {7493, "add_warp_marker"},
          {4343, "finished_rendering"}}},
        {core::RenderingSubTaskClass::getInstance(), 842, "object",
         {objectId, {4079, "source_object"}, {4084, "output_index"}}},
        {core::AudioRenderingSubTaskClass::getInstance(), 843, "rendering_sub_task",
         {objectId, {4079, "source_object"}, {4084, "output_index"}, {4080, "output_file"},
          {7317, "streamed_data_receiver_id"}, {4949, "output_latency"}, {9699, "error_simulation_mode"},
          {9700, "error_writing_audio_file"}}},
        {core::EngineRecordedFileNameProviderClass::getInstance(), 1148, "engine_object",
         {objectId, {4715, "base_name"}, {4716, "recording_number"}}},
        {core::BounceOptionsClass::getInstance(), 1194, "object",
         {objectId, {4772, "bounce_point"}, {7097, "real_time"}, {7113, "bit_depth"}, {7114, "dither"}}},
        {core::BounceOperationClass::getInstance(), 1210, "object", {objectId, {4789, "bounce_options"}}},
        {core::FractionClass::getInstance(), 137, "object", {objectId, {322, "numerator"}, {323, "denominator"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.definition->getId(), c.id);
        // The parent is dereferenced without a check, so a class added to the table must have one.
        // It is compared by name, which keeps the table free of parent definitions.
        EXPECT_EQ(modeltest::text(c.definition->getParentClass()->getName()), c.parent);
        EXPECT_FALSE(c.definition->isAbstract());
        EXPECT_EQ(membersOf(c.definition), c.members);
    }
    // The audio sub task holds definitions of its own for the inherited members.
    EXPECT_NE(core::AudioRenderingSubTaskClass::getInstance()->getSourceObjectRelationshipDefinition(),
              core::RenderingSubTaskClass::getInstance()->getSourceObjectRelationshipDefinition());
    EXPECT_NE(core::AudioRenderingSubTaskClass::getInstance()->getOutputIndexAttributeDefinition(),
              core::RenderingSubTaskClass::getInstance()->getOutputIndexAttributeDefinition());
}

// Pins the values an object holds before anyone sets it. The setter cases further down build on
// them, because setting a coalesced attribute to the value it already holds queues no request.
TEST(DocumentRenderingTest, NewObjectsHoldTheInitialValues) {
    modeltest::registeredModel();
    auto task = withDefaults<core::RenderingTaskBase>(core::RenderingTaskClass::getInstance(), 7);
    EXPECT_EQ(task->getStartBeatTime(), 0.0);
    EXPECT_EQ(task->getEndBeatTime(), 0.0);
    EXPECT_FALSE(task->getDither());
    EXPECT_FALSE(task->getRealTime());
    EXPECT_FALSE(task->getIsCurrentlyRendering());
    // Enumeration values are compared by address, so the getter has to return the shared constant
    // and not an equal copy.
    EXPECT_EQ(task->getBitDepth(), &core::SampleBitDepth::INT16_VALUE);
    EXPECT_EQ(task->getSubTaskCount(), 0u);

    auto audio = withDefaults<core::AudioRenderingSubTaskBase>(core::AudioRenderingSubTaskClass::getInstance(), 8);
    EXPECT_EQ(audio->getOutputFile(), String(""));
    EXPECT_EQ(audio->getStreamedDataReceiverId(), 0);
    EXPECT_EQ(audio->getOutputLatency(), 0);
    EXPECT_EQ(audio->getErrorSimulationMode(), 0);

    auto options = withDefaults<core::BounceOptionsBase>(core::BounceOptionsClass::getInstance(), 9);
    EXPECT_EQ(options->getBouncePoint(), &core::BouncePoint::PRE_FADER_VALUE);
    EXPECT_FALSE(options->getRealTime());
    // The defaults differ from those of the rendering task: 24 bit with dither on here, 16 bit
    // with dither off there. A change to one must not be carried over to the other.
    EXPECT_EQ(options->getBitDepth(), &core::SampleBitDepth::INT24_VALUE);
    EXPECT_TRUE(options->getDither());

    auto fraction = withDefaults<core::FractionBase>(core::FractionClass::getInstance(), 10);
    EXPECT_EQ(fraction->getNumerator(), 0);
    // A new fraction is 0/0, so it has no usable quotient until a denominator is set.
    EXPECT_EQ(fraction->getDenominator(), 0);
}

// Each case runs one action on freshly built objects and compares the complete list of queued
// requests, including their order. The object ids 7 to 10 in the expected lines are the ones given
// to withDefaults in the loop.
TEST(DocumentRenderingTest, EngineSettersCoalesceOnlyWhereTheyMay) {
    modeltest::registeredModel();
    struct Case {
        char const* name;
        // All actions receive the four objects, whichever they use, so that they fit one function
        // type. The lambdas leave the parameters they do not need unnamed.
        std::function<void(core::RenderingTaskBase*, core::RenderingSubTaskBase*, core::BounceOptionsBase*,
                           core::FractionBase*)>
            act;
        std::vector<std::string> sent;
        // An index into the roots array of the loop. Cases that leave it out get 0, which serves
        // the sub task as well, because it hangs below the task.
        int root = 0; // the task, the bounce options, the fraction
    };
    Case const cases[] = {
        {"the rendering state is never coalesced",
         [](auto* task, auto*, auto*, auto*) {
             // The second call repeats the stored value and still produces a request, so the
             // expected list holds the same line twice. Skipping equal values in this setter would
             // break the case.
             task->setIsCurrentlyRendering(true);
             task->setIsCurrentlyRendering(true);
             EXPECT_TRUE(task->getIsCurrentlyRendering());
         },
         {"bool_value_change_request object_id=7 property_id=4125 value=true",
          "bool_value_change_request object_id=7 property_id=4125 value=true"}},
        {"the output index coalesces, and its stored value queues nothing",
         [](auto*, auto* sub, auto*, auto*) {
             // The calls 0, 3, 3 end in a single request with value 3. The getter already reads 3
             // inside the action, without waiting for the application.
             sub->setOutputIndex(0);
             sub->setOutputIndex(3);
             sub->setOutputIndex(3);
             EXPECT_EQ(sub->getOutputIndex(), 3);
         },
         {"int32_value_change_request object_id=8 property_id=4084 value=3"}},
        // The connection's buffer sends every enumeration change in call order, ahead of coalesced values.
        {"the task's bit depth goes out on each set, also through its definition",
         [](auto* task, auto*, auto*, auto*) {
             // Two different values give two requests, with enum_value_id 1 and then 2, where a
             // coalescing attribute would have sent just the last. The second set goes through the
             // attribute definition and must act like the task's own setter.
             task->setBitDepth(&core::SampleBitDepth::INT24_VALUE);
             core::RenderingTaskClass::getInstance()->getBitDepthAttributeDefinition()->setValue(
                 task, &core::SampleBitDepth::FLOAT32_VALUE);
             EXPECT_EQ(task->getBitDepth(), &core::SampleBitDepth::FLOAT32_VALUE);
         },
         {"enum_value_change_request object_id=7 property_id=4075 enum_value_id=1",
          "enum_value_change_request object_id=7 property_id=4075 enum_value_id=2"}},
        {"a source object is only asked for",
         [](auto*, auto* sub, auto*, auto*) { sub->setSourceObject(nullptr); },
         {"set_pointer_value_to_null_change_request object_id=8 property_id=4079"}},
        {"bounce options coalesce and the initial dither queues nothing",
         [](auto*, auto*, auto* options, auto*) {
             // Dither starts as true, so the first call changes nothing. The second stores false
             // and queues a request, and the third repeats the stored value, which leaves one
             // request with value=false.
             options->setDither(true);
             options->setDither(false);
             options->setDither(false);
             core::BounceOptionsClass::getInstance()->getRealTimeAttributeDefinition()->setBoolValue(options, true);
             // Set last but expected first: an enumeration change goes out ahead of the coalesced
             // values. Dither and real time follow in the order in which they were first changed.
             options->setBouncePoint(&core::BouncePoint::POST_FADER_VALUE);
             EXPECT_FALSE(options->getDither());
             EXPECT_TRUE(options->getRealTime());
         },
         {"enum_value_change_request object_id=9 property_id=4772 enum_value_id=2",
          "bool_value_change_request object_id=9 property_id=7114 value=false",
          "bool_value_change_request object_id=9 property_id=7097 value=true"},
         1},
        {"a zero denominator is sent like any other value",
         [](auto*, auto*, auto*, auto* fraction) {
             // The denominator starts at 0, goes to 4 and returns to 0. The last call is compared
             // with the stored 4, not with the initial value, so a request with value=0 goes out
             // although the fraction ends where it began.
             fraction->setDenominator(4);
             fraction->setDenominator(0);
             EXPECT_EQ(fraction->getDenominator(), 0);
             // Set after the denominator and therefore sent after it; the ids 322 and 323 do not
             // decide the order.
             fraction->setNumerator(1);
         },
         {"int32_value_change_request object_id=10 property_id=323 value=0",
          "int32_value_change_request object_id=10 property_id=322 value=1"},
         2},
    };
    // The objects are built anew for each case, so stored values from one case cannot suppress or
    // add requests in the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // One tree: the task holds the sub task; the options and the fraction are roots of their own.
        auto task = withDefaults<core::RenderingTaskBase>(core::RenderingTaskClass::getInstance(), 7);
        auto sub = withDefaults<core::RenderingSubTaskBase>(core::RenderingSubTaskClass::getInstance(), 8);
        // The sub task is attached before sentBy starts, so the insertion is not among the
        // requests compared. Without it, the sub task's changes would not belong to the tree whose
        // root is given to the client.
        core::RenderingTaskClass::getInstance()->getSubTasksRelationshipDefinition()->doAddItem(task.get(), sub.get(), 0);
        auto options = withDefaults<core::BounceOptionsBase>(core::BounceOptionsClass::getInstance(), 9);
        auto fraction = withDefaults<core::FractionBase>(core::FractionClass::getInstance(), 10);
        ModelObject* roots[] = {task.get(), options.get(), fraction.get()};
        // Only the tree below the chosen root is handed over, so an action should change objects
        // of that tree, or the case needs another root index.
        std::vector<std::string> sent =
            sentBy(roots[c.root], [&] { c.act(task.get(), sub.get(), options.get(), fraction.get()); });
        EXPECT_EQ(sent, c.sent);
    }
}

// Five calls must give five invocations in call order, with no merging. The arguments stand
// directly below their own invocation, in parameter order.
TEST(DocumentRenderingTest, OperationsGoOutOneByOneWithTheirArgumentsInOrder) {
    modeltest::registeredModel();
    auto task = withDefaults<core::RenderingTaskBase>(core::RenderingTaskClass::getInstance(), 7);
    auto audio = withDefaults<core::AudioRenderingSubTaskBase>(core::AudioRenderingSubTaskClass::getInstance(), 8);
    // The client is given just the task as its root, so the audio sub task has to hang below it
    // for its own call, the one with object_id=8, to be collected.
    core::RenderingTaskClass::getInstance()->getSubTasksRelationshipDefinition()->doAddItem(task.get(), audio.get(), 0);
    std::vector<std::string> sent = invocationsBy(task.get(), [&] {
        task->startedRendering();
        // The same operation is called twice in a row on one object. Both calls have to survive
        // with their own arguments, unlike two sets of a coalesced attribute, where the last value
        // wins.
        task->addWarpMarker(4.0, 2.0);
        task->addWarpMarker(8.0, 3.5);
        audio->errorWritingAudioFile(String("disk full"));
        task->finishedRendering(false, String("x"));
    });
    // Twelve lines are expected: five invocations and seven arguments. The first operation takes
    // no argument, so its line is followed at once by the next invocation.
    EXPECT_EQ(sent, (std::vector<std::string>{"invoke_operation_request object_id=7 operation_id=4342",
                                              "invoke_operation_request object_id=7 operation_id=7493",
                                              "  double_protocol_value value=4.0",
                                              "  double_protocol_value value=2.0",
                                              "invoke_operation_request object_id=7 operation_id=7493",
                                              "  double_protocol_value value=8.0",
                                              "  double_protocol_value value=3.5",
                                              "invoke_operation_request object_id=8 operation_id=9700",
                                              "  string_protocol_value value=disk full",
                                              "invoke_operation_request object_id=7 operation_id=4343",
                                              "  bool_protocol_value value=false",
                                              "  string_protocol_value value=x"}));
}

// The doSetValue functions stand for changes arriving from the application, as opposed to the
// engine's setters. Some are applied, some are refused with a message, and an applied one must not
// be echoed back.
TEST(DocumentRenderingTest, ChangesFromTheApplication) {
    modeltest::registeredModel();
    auto task = withDefaults<core::RenderingTaskBase>(core::RenderingTaskClass::getInstance(), 7);
    auto* t = core::RenderingTaskClass::getInstance();
    t->getIsCurrentlyRenderingAttributeDefinition()->doSetValue(task.get(), true);
    EXPECT_TRUE(task->getIsCurrentlyRendering());
    // This attribute is not settable and yet took the application's value just above, while the
    // bit depth is not settable either and refuses it below. The flag therefore does not tell
    // whether doSetValue is accepted.
    EXPECT_FALSE(t->getIsCurrentlyRenderingAttributeDefinition()->isSettable());
    EXPECT_FALSE(t->getBitDepthAttributeDefinition()->isSettable());

    // The bit depth, the beat range and the flags are the application's to give only when it sends the task.
    testing::internal::CaptureStderr();
    // A refusal is written to the error stream and the call returns normally, so three refusals in
    // a row can be gathered in one capture.
    t->getBitDepthAttributeDefinition()->doSetValue(task.get(), &core::SampleBitDepth::FLOAT32_VALUE);
    t->getStartBeatTimeAttributeDefinition()->doSetValue(task.get(), 4.0);
    t->getDitherAttributeDefinition()->doSetValue(task.get(), true);
    // Reading the captured text also ends the capture. It is compared as a whole, so the three
    // messages must come in call order, with no other output on the error stream in between.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: The value of the bit_depth attribute cannot be changed\n"
              "Refused a change from the application: The value of the start_beat_time attribute cannot be changed\n"
              "Refused a change from the application: The value of the dither attribute cannot be changed\n");
    // The refused 4.0 left no trace: the start still has its initial value.
    EXPECT_EQ(task->getStartBeatTime(), 0.0);
    EXPECT_FALSE(task->getDither());

    auto sub = withDefaults<core::RenderingSubTaskBase>(core::RenderingSubTaskClass::getInstance(), 8);
    auto* s = core::RenderingSubTaskClass::getInstance();
    s->getOutputIndexAttributeDefinition()->doSetValue(sub.get(), 2);
    EXPECT_EQ(sub->getOutputIndex(), 2);
    // The application's change to the stored value sends nothing back.
    EXPECT_TRUE(sentBy(sub.get(), [&] { s->getOutputIndexAttributeDefinition()->doSetValue(sub.get(), 2); }).empty());

    // The source object is weak: the task keeps no reference on it.
    auto source = withDefaults<core::EngineRecordedFileNameProviderBase>(
        core::EngineRecordedFileNameProviderClass::getInstance(), 9);
    // The count is measured before the pointer is set and not assumed, so the check holds however
    // many references the test setup itself keeps.
    int before = source->getRefCount();
    s->getSourceObjectRelationshipDefinition()->doSetValue(sub.get(), source.get());
    EXPECT_EQ(sub->getSourceObject(), source.get());
    EXPECT_EQ(source->getRefCount(), before);
    // Having no parent shows that being a source object does not place the provider in the sub
    // task's tree.
    EXPECT_EQ(source->getParentRelationship(), nullptr);
}

// Records the framework's announcements of the list and pointer changes.
class RecordingTask : public core::RenderingTaskBase {
public:
    // The entry is recorded before the call is passed on to the base class, so the base handling
    // of the insertion still takes place. Only the index is kept, not the item.
    void aboutToInsertItem(pindra::core::OneToManyRelationship* r, ModelObject* item, unsigned long index) override {
        announced.push_back("insert " + std::to_string(index));
        RenderingTaskBase::aboutToInsertItem(r, item, index);
    }
    // Written once for a whole clear, however many items the list holds.
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* r) override {
        announced.push_back("clear");
        RenderingTaskBase::aboutToRemoveAllItems(r);
    }
    // Insertions and clears share one list, so their order relative to each other can be checked
    // as well.
    std::vector<std::string> announced;
};

// Follows one list through an empty clear, two insertions at the front and a real clear, then
// compares all announcements at the end.
TEST(DocumentRenderingTest, SubTasksKeepTheirOrderAndAnEmptyClearAnnouncesNothing) {
    modeltest::registeredModel();
    SmartPtr<RecordingTask> task(new RecordingTask);
    // The recording subclass is created directly with new and not through withDefaults, so this
    // step is called by hand before the task is used.
    task->afterAllocation();
    auto* list = core::RenderingTaskClass::getInstance()->getSubTasksRelationshipDefinition();
    // The list is still empty here. The clear must leave no entry, which the final comparison
    // shows by starting with an insertion.
    list->doRemoveAllItems(task.get());
    auto first = withDefaults<core::RenderingSubTaskBase>(core::RenderingSubTaskClass::getInstance(), 20);
    auto second = withDefaults<core::AudioRenderingSubTaskBase>(core::AudioRenderingSubTaskClass::getInstance(), 21);
    // Never added to the list; it serves the lookup of an item that is not there.
    auto stranger = withDefaults<core::RenderingSubTask>(core::RenderingSubTaskClass::getInstance(), 22);
    list->doAddItem(task.get(), first.get(), 0);
    // Inserting at 0 again pushes the first item to position 1, so the list reads second, first.
    list->doAddItem(task.get(), second.get(), 0);
    ASSERT_EQ(task->getSubTaskCount(), 2u);
    EXPECT_EQ(task->getSubTaskAt(0), second.get());
    // An item that is not in the list yields the item count, here 2, and not a negative number.
    // Callers have to compare the index with the count before using it.
    EXPECT_EQ(task->getSubTaskIndex(stranger.get()), 2u);
    EXPECT_EQ(first->getParentRelationship(), task->getSubTasksRelationship());
    list->doRemoveAllItems(task.get());
    EXPECT_EQ(task->getSubTaskCount(), 0u);
    // The removed item is still held by this test, and the clear has to detach it from its former
    // list.
    EXPECT_EQ(first->getParentRelationship(), nullptr);
    // Both insertions report index 0, and the clear of two items reports once. A second "clear"
    // would mean that the empty clear had been announced.
    EXPECT_EQ(task->announced, (std::vector<std::string>{"insert 0", "insert 0", "clear"}));
}

// Unlike the weak source object of a sub task, the options are counted as a reference by the
// operation. The test follows that count through a replacement by the application and then lets
// the engine ask for null.
TEST(DocumentRenderingTest, ABounceOperationSharesItsOptionsAndOnlyAsksToReplaceThem) {
    modeltest::registeredModel();
    auto operation = withDefaults<core::BounceOperationBase>(core::BounceOperationClass::getInstance(), 7);
    auto options = withDefaults<core::BounceOptionsBase>(core::BounceOptionsClass::getInstance(), 8);
    auto other = withDefaults<core::BounceOptionsBase>(core::BounceOptionsClass::getInstance(), 9);
    auto* d = core::BounceOperationClass::getInstance()->getBounceOptionsRelationshipDefinition();
    EXPECT_FALSE(d->isSettable());
    // Taken before the options are attached, so the later checks measure just the reference that
    // the operation adds and gives back.
    int const alone = options->getRefCount();
    d->doSetValue(operation.get(), options.get());
    EXPECT_EQ(operation->getBounceOptions(), options.get());
    EXPECT_EQ(options->getRefCount(), alone + 1);
    // Replacing the options has to release the old object, which brings its count back to the
    // starting value. A forgotten release would show up here.
    d->doSetValue(operation.get(), other.get());
    EXPECT_EQ(options->getRefCount(), alone);
    EXPECT_EQ(operation->getBounceOptions(), other.get());
    EXPECT_EQ(sentBy(operation.get(), [&] { operation->setBounceOptions(nullptr); }),
              (std::vector<std::string>{"set_pointer_value_to_null_change_request object_id=7 property_id=4789"}));
    // The engine's call only queued a request. The operation still points to the earlier options,
    // so code that asks for a replacement must not expect the getter to show it at once.
    EXPECT_EQ(operation->getBounceOptions(), other.get());
}

} // namespace
