// The document root's class: its member list in wire order with the ids, the defaults a new document
// takes, the ranges and flags of the definitions, and the operations with their parameters.
#include "base/core/BoxedValues.h"
#include "model-gen/mavro_core/ClipLauncherPostRecordingAction.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/SynthDocumentClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/StringType.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using mvr::core::MavroDocument;
using mvr::core::MavroDocumentClass;
using pindra::core::MemberDefinition;

// Expected id and name of each member, compared as a whole vector, so position counts as much as
// content: swapping two rows fails just as a wrong id does. The ids are not in numeric order, for
// example 6194 stands before 922, so sorting the table would break it. A member added to the model
// needs its row at the matching position, and the non-transient list further down if it is a
// property that is not transient.
std::vector<std::pair<int, std::string>> const DOCUMENT_MEMBERS = {
    {14, "managed_object_ID"},
    {228, "in_ports"},
    {229, "out_ports"},
    {6194, "settings"},
    {922, "project_dir_path"},
    {3033, "transport"},
    {401, "metronome"},
    {6962, "midi_clock_master_components"},
    {6963, "midi_timecode_component"},
    {10753, "hardware_controllers"},
    {10675, "direct_midi_input_mappings"},
    {3602, "engine_shared_memory_helper"},
    {4122, "is_processing_rendering_queue"},
    {4123, "is_rendering_possible"},
    {4124, "is_playback_possible"},
    {3388, "media_manager"},
    {3389, "preview_media_manager"},
    {5913, "popup_browser_media_manager"},
    {2745, "cue_audio_destination"},
    {4896, "solo_as_cue"},
    {2859, "preview_audio_destination"},
    {4489, "monitoring_router"},
    {10660, "post_fader_cue"},
    {10661, "cue_mix"},
    {10662, "cue_level"},
    {4473, "engine_hardware_audio_sources"},
    {4474, "engine_hardware_audio_destinations"},
    {4502, "direct_midi_note_destinations"},
    {82, "MIDI_OMNI_source"},
    {1367, "computer_keyboard_source"},
    {5634, "onscreen_keyboard_source"},
    {1245, "track_group"},
    {92, "control_script_note_sources"},
    {7092, "direct_midi_note_sources"},
    {1283, "logged_in_users"},
    {2747, "per_user_engine_settings"},
    {2721, "record_on_scene_launch"},
    {3020, "total_processing_delay"},
    {4941, "compensate_latency_for_audio_recording"},
    {3035, "launch_quantization"},
    {6159, "clip_launcher_post_recording_action_time"},
    {6160, "clip_launcher_post_recording_action"},
    {4085, "queued_rendering_tasks"},
    {4331, "document_state"},
    {4452, "preview_document_state"},
    {4717, "recorded_file_name_providers"},
    {4867, "cpu_load_buffer"},
    {5340, "is_assigning_preset"},
    {5342, "is_assigning_plugin_preset"},
    {6465, "port_observers"},
    {7403, "engine_shared_memory_name"},
    {7405, "engine_shared_memory_block_size"},
    {7406, "engine_shared_memory_num_initial_blocks"},
    {9719, "elastique_track_count"},
    {9720, "elastique_eco_track_count"},
    {9721, "elastique_pro_track_count"},
    {9722, "elastique_solo_track_count"},
    {97, "engine_connected"},
    {4092, "ask_engine_to_process_render_queue"},
    {99, "ask_engine_to_render_for_test"},
    {100, "engine_finished_test_rendering"},
    {2919, "ask_engine_to_hide_plugin_windows"},
    {2921, "ask_engine_to_show_plugin_windows"},
    {2937, "application_has_become_active"},
    {2939, "application_will_become_inactive"},
    {4856, "crash_engine_audio_thread"},
    {5140, "ask_engine_to_clear_all_buffers"},
    {5968, "device_stopped_responding"},
};

// Flattens a definition into pairs of the table's shape, keeping the order in which the definition
// holds its members. Vector equality then checks the count, the order, the ids and the names in
// one comparison. Names pass through modeltest::text because the pairs hold std::string.
std::vector<std::pair<int, std::string>> membersOf(pindra::core::ClassDefinition const* definition) {
    std::vector<std::pair<int, std::string>> members;
    for (auto const& member : definition->getMemberDefinitions())
        members.emplace_back(member->getId(), modeltest::text(member->getName()));
    return members;
}

// Builds a document from its class definition alone: allocate, afterAllocation, then a default for
// each property. No other values are set, so what a test reads back from it comes from these
// steps.
SmartPtr<MavroDocument> newDocument() {
    // The model is registered before the first getInstance call. Every test here does this itself
    // or through this helper, so a test can also run alone under a filter.
    modeltest::registeredModel();
    SmartPtr<pindra::core::ModelObject> object(MavroDocumentClass::getInstance()->allocate());
    auto* document = dynamic_cast<MavroDocument*>(object.get());
    EXPECT_NE(document, nullptr);
    document->afterAllocation();
    // The loop writes defaults through the property definitions, so operations play no part in it.
    // It runs after afterAllocation, and the getters checked in the defaults test are read only
    // once it has finished.
    for (pindra::core::PropertyDefinition* property : MavroDocumentClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(document);
    // The returned pointer is made from the raw pointer while the local one still holds the
    // object, so the document keeps an owner when the local goes out of scope.
    return SmartPtr<MavroDocument>(document);
}

TEST(DocumentClassTest, MembersComeInWireOrderWithTheirIdsAfterThoseOfTheComponent) {
    modeltest::registeredModel();
    auto* definition = MavroDocumentClass::getInstance();
    EXPECT_EQ(definition->getId(), 46);
    EXPECT_EQ(modeltest::text(definition->getName()), "mavro_document");
    EXPECT_EQ(modeltest::text(definition->getParentClass()->getName()), "component");
    // The class is concrete, which fits newDocument allocating from it directly. The default
    // constructor flag is a separate answer and is false even so.
    EXPECT_FALSE(definition->isAbstract());
    EXPECT_FALSE(definition->hasDefaultConstructor());
    EXPECT_EQ(membersOf(definition), DOCUMENT_MEMBERS);
    // The synth document inherits the list unchanged.
    EXPECT_EQ(membersOf(mvr::core::SynthDocumentClass::getInstance()), DOCUMENT_MEMBERS);
}

TEST(DocumentClassTest, TheOmniSourceIsFoundByNameAndById) {
    modeltest::registeredModel();
    auto* definition = MavroDocumentClass::getInstance();
    // Looks the member up by name, by id and through the typed accessor, and expects the same
    // definition object each time. The pointers are compared, so an equal copy would not pass.
    MemberDefinition* byName = definition->getMemberDefinition(String("MIDI_OMNI_source"));
    // Stops the test on a null result. Otherwise null pointers from the lookups would compare
    // equal to each other and the checks below would prove nothing.
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, definition->getMemberDefinition(82));
    EXPECT_EQ(byName, definition->getMIDIOMNISourceRelationshipDefinition());
    // The lookup returns the general member type, so the cast also checks the kind: it yields null
    // for anything but a one-to-one relationship.
    auto* relationship = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(byName);
    ASSERT_NE(relationship, nullptr);
    EXPECT_EQ(modeltest::text(relationship->getToClass()->getName()), "omni_note_source");
    // These flags agree with the later tests: a transient member is missing from the non-transient
    // list, and this name is not among the settable one-to-one relationships.
    EXPECT_TRUE(relationship->isTransient());
    EXPECT_TRUE(relationship->isRequired());
    EXPECT_FALSE(relationship->isSettable());
}

TEST(DocumentClassTest, ANewDocumentHoldsTheSchemaDefaults) {
    SmartPtr<MavroDocument> document = newDocument();
    ASSERT_NE(document->getLaunchQuantization(), nullptr);
    // Enumeration values are compared by address, so the document must hold the shared BAR_VALUE
    // object itself. The id on the next line pins the number of that value as well.
    EXPECT_EQ(document->getLaunchQuantization(), &mvr::core::LaunchQuantization::BAR_VALUE);
    EXPECT_EQ(document->getLaunchQuantization()->getId(), 5);
    EXPECT_EQ(document->getClipLauncherPostRecordingAction(), &mvr::core::ClipLauncherPostRecordingAction::OFF_VALUE);
    EXPECT_EQ(document->getClipLauncherPostRecordingActionTime(), 4.0);
    EXPECT_TRUE(document->getCompensateLatencyForAudioRecording());
    // The flags that start out false. Latency compensation is left out because it starts out true
    // and is checked above.
    for (bool flag : {document->getIsProcessingRenderingQueue(), document->getIsRenderingPossible(),
                      document->getIsPlaybackPossible(), document->getSoloAsCue(), document->getPostFaderCue(),
                      document->getRecordOnSceneLaunch(), document->getIsAssigningPreset(),
                      document->getIsAssigningPluginPreset()})
        EXPECT_FALSE(flag);
    // A braced list in a range loop deduces a single element type, so the 32-bit getters are
    // gathered here apart from the bool getters above.
    for (int32_t value : {document->getTotalProcessingDelay(), document->getEngineSharedMemoryBlockSize(),
                          document->getEngineSharedMemoryNumInitialBlocks(), document->getElastiqueTrackCount(),
                          document->getElastiqueEcoTrackCount(), document->getElastiqueProTrackCount(),
                          document->getElastiqueSoloTrackCount()})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(document->getProjectDirPath(), String());
    EXPECT_EQ(document->getEngineSharedMemoryName(), String());
    // Default initialisation leaves the transport null although its relationship is marked as
    // required, as the flags test shows. A test that needs a transport has to set one itself.
    EXPECT_EQ(document->getTransport(), nullptr);
    EXPECT_EQ(document->getLoggedInUserCount(), 0u);
}

TEST(DocumentClassTest, NumericDefinitionsReportTheirDefaultsAndRanges) {
    modeltest::registeredModel();
    auto* definition = MavroDocumentClass::getInstance();
    // The default of 4 lies inside the range of 0 to 4000. These values are whole numbers that a
    // double holds exactly, so plain equality is enough.
    auto* time = definition->getClipLauncherPostRecordingActionTimeAttributeDefinition();
    EXPECT_EQ(time->getDefaultValue()->getDoubleValue(), 4.0);
    EXPECT_EQ(time->getMinValue()->getDoubleValue(), 0.0);
    EXPECT_EQ(time->getMaxValue()->getDoubleValue(), 4000.0);
    // The element type is part of the check: an accessor that returned another attribute kind
    // would not compile here.
    pindra::core::Int32AttributeDefinition* counts[] = {
        definition->getTotalProcessingDelayAttributeDefinition(),
        definition->getEngineSharedMemoryBlockSizeAttributeDefinition(),
        definition->getEngineSharedMemoryNumInitialBlocksAttributeDefinition(),
        definition->getElastiqueTrackCountAttributeDefinition(),
        definition->getElastiqueEcoTrackCountAttributeDefinition(),
        definition->getElastiqueProTrackCountAttributeDefinition(),
        definition->getElastiqueSoloTrackCountAttributeDefinition()};
    for (auto* count : counts) {
        SCOPED_TRACE(modeltest::text(count->getName()));
        // The boxed number is cast by reference, so a value that is not an Integer throws
        // std::bad_cast and fails the test instead of being read as something else.
        auto value = [](base::core::Number* number) { return dynamic_cast<base::core::Integer&>(*number).getInt32Value(); };
        EXPECT_EQ(value(count->getDefaultValue()), 0);
        // The digits 2147483648 do not fit a 32-bit int, so the literal takes a wider signed type
        // before the minus applies. The int32 value is widened for the comparison, which stays
        // exact.
        EXPECT_EQ(value(count->getMinValue()), -2147483648);
        EXPECT_EQ(value(count->getMaxValue()), 2147483647);
    }
}

TEST(DocumentClassTest, NoMemberIsObservableAndOnlyTheTwoPresetFlagsRefuseTheEnginesSet) {
    modeltest::registeredModel();
    auto* definition = MavroDocumentClass::getInstance();
    // Walks the members and picks the checks by the kind of definition, found by casting. A new
    // member is therefore tested against the rules of its kind without being listed here, and has
    // to be named below only if it is an exception.
    for (auto const& member : definition->getMemberDefinitions()) {
        std::string const name = modeltest::text(member->getName());
        SCOPED_TRACE(name);
        // The table's first four members are left out, so the rules below say nothing about them.
        if (name == "managed_object_ID" || name == "in_ports" || name == "out_ports" || name == "settings")
            continue;
        if (auto* attribute = dynamic_cast<pindra::core::AttributeDefinition*>(member.get())) {
            EXPECT_FALSE(attribute->isObservable());
            // One flag drives both expectations. For solo_as_cue it is false, so the attribute
            // must be settable and its changes reducible; for is_assigning_preset it is true, so
            // neither may hold.
            bool const presetFlag = name == "is_assigning_preset" || name == "is_assigning_plugin_preset";
            EXPECT_EQ(attribute->isSettable(), !presetFlag);
            EXPECT_EQ(attribute->canChangesBeReduced(), !presetFlag);
        } else if (auto* single = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(member.get())) {
            EXPECT_FALSE(single->isObservable());
            EXPECT_TRUE(single->isRequired());
            // The one-to-one relationships that accept a set; for the others the expected value is
            // false.
            bool const settable = name == "transport" || name == "cue_mix" || name == "cue_level" ||
                                  name == "cpu_load_buffer";
            EXPECT_EQ(single->isSettable(), settable);
            // The transport is the one relationship in this branch expected to be shared; the rest
            // are owned strongly by the document.
            EXPECT_EQ(single->getOwnership(),
                      name == "transport" ? pindra::core::Ownership::SHARED : pindra::core::Ownership::STRONG);
            EXPECT_EQ(single->getRole(), single->getName());
        } else if (auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(member.get())) {
            EXPECT_EQ(list->getOwnership(), pindra::core::Ownership::STRONG);
            // A list may be empty and has no upper bound.
            EXPECT_EQ(list->getMinCount(), 0u);
            EXPECT_FALSE(list->hasMaxCount());
        } else if (auto* operation = dynamic_cast<pindra::core::OperationDefinition*>(member.get())) {
            EXPECT_FALSE(operation->canBeReduced());
            // Only the test rendering takes parameters; their names and types are checked in the
            // last test.
            EXPECT_EQ(operation->getParameterDefinitionCount(), name == "ask_engine_to_render_for_test" ? 3u : 0u);
        }
    }
    // Roles that are not the list's name.
    EXPECT_EQ(modeltest::text(definition->getQueuedRenderingTasksRelationshipDefinition()->getRole()),
              "queued_rendering_task");
    EXPECT_EQ(modeltest::text(definition->getRecordedFileNameProvidersRelationshipDefinition()->getRole()),
              "recorded_file_name_provider");
}

TEST(DocumentClassTest, WhatTravelsWithoutTransientsIsTheTablesNonTransientMembers) {
    modeltest::registeredModel();
    std::vector<pindra::core::PropertyDefinition*> properties;
    // This overload appends to the vector the properties its predicate accepts. The expected names
    // follow the order of the member table, so moving a row there moves it here too.
    MavroDocumentClass::getInstance()->getPropertyDefinitions(
        properties, [](pindra::core::PropertyDefinition const* property) { return !property->isTransient(); });
    std::vector<std::string> names;
    for (auto* property : properties)
        names.push_back(modeltest::text(property->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"settings",
                                               "transport",
                                               "metronome",
                                               "post_fader_cue",
                                               "cue_mix",
                                               "cue_level",
                                               "track_group",
                                               "control_script_note_sources",
                                               "per_user_engine_settings",
                                               "record_on_scene_launch",
                                               "compensate_latency_for_audio_recording",
                                               "launch_quantization",
                                               "clip_launcher_post_recording_action_time",
                                               "clip_launcher_post_recording_action",
                                               "recorded_file_name_providers",
                                               "engine_shared_memory_name",
                                               "engine_shared_memory_block_size",
                                               "engine_shared_memory_num_initial_blocks",
                                               "elastique_track_count",
                                               "elastique_eco_track_count",
                                               "elastique_pro_track_count",
                                               "elastique_solo_track_count"}));
}

TEST(DocumentClassTest, TheTestRenderingTakesAPathAndTwoBeatTimes) {
    modeltest::registeredModel();
    auto* operation = MavroDocumentClass::getInstance()->getAskEngineToRenderForTestOperationDefinition();
    // Stops the test unless there are exactly three parameters, because the loop and the type
    // checks below index 0 to 2.
    ASSERT_EQ(operation->getParameterDefinitionCount(), 3u);
    std::vector<std::string> names;
    for (uint64_t i = 0; i < 3; ++i)
        names.push_back(modeltest::text(operation->getParameterDefinitionAt(i)->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"output_file", "start_beat_time", "end_beat_time"}));
    // Types are compared by identity with their shared instances. Position matters: the path comes
    // first, then the two doubles.
    EXPECT_EQ(operation->getParameterDefinitionAt(0)->getType(), pindra::core::StringType::INSTANCE.get());
    EXPECT_EQ(operation->getParameterDefinitionAt(1)->getType(), pindra::core::DoubleType::INSTANCE.get());
    EXPECT_EQ(operation->getParameterDefinitionAt(2)->getType(), pindra::core::DoubleType::INSTANCE.get());
}

} // namespace
