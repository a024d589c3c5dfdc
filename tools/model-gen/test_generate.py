#!/usr/bin/env python3
"""Tests of the model generator's naming, schema checks and output; run by tools/model-gen/check."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate  # noqa: E402

MODULE = {"module": {"name": "m", "namespace": "n", "moduleClass": "MModule", "outputDir": "model-gen/m"}}


def write_schema(directory, files):
    for name, data in files.items():
        with open(os.path.join(directory, name), "w", encoding="utf-8") as handle:
            json.dump(data, handle)


def int32(name, member_id):
    return {"name": name, "id": member_id, "type": "int32", "min": -2147483648, "max": 2147483647}


class NamingTest(unittest.TestCase):
    def test_class_and_parameter_names(self):
        cases = [
            ("login_request", "LoginRequest", "loginRequest"),
            ("UUID_value_change_request", "UUIDValueChangeRequest", "uuidValueChangeRequest"),
            ("insert_item_from_JSON_data_change_request", "InsertItemFromJSONDataChangeRequest",
             "insertItemFromJSONDataChangeRequest"),
            ("response_queue_capacity_semaphore_name", "ResponseQueueCapacitySemaphoreName",
             "responseQueueCapacitySemaphoreName"),
            ("UUID", "UUID", "uuid"),
            ("value", "Value", "value"),
        ]
        for name, cpp, parameter in cases:
            with self.subTest(name=name):
                self.assertEqual(generate.camel(name), cpp)
                self.assertEqual(generate.lower_camel(name), parameter)


class SchemaTest(unittest.TestCase):
    def schema(self, classes, **files):
        directory = tempfile.mkdtemp()
        all_files = {"a_module.json": MODULE, "b_classes.json": {"area": "x", "classes": classes}}
        all_files.update(files)
        write_schema(directory, all_files)
        return generate.Schema(directory)

    def test_bad_schemas_are_refused_with_the_place(self):
        cases = [
            ("unknown class key", [{"name": "a", "id": 1, "colour": 1}], "a: unknown keys"),
            ("duplicate class id", [{"name": "a", "id": 1}, {"name": "b", "id": 1}], "duplicate class id 1"),
            ("core class id", [{"name": "a", "id": 10}], "duplicate class id 10"),
            ("unknown parent", [{"name": "a", "id": 1, "parent": "b"}], "unknown parent"),
            ("parent cycle", [{"name": "a", "id": 1, "parent": "b"}, {"name": "b", "id": 2, "parent": "a"}],
             "cycle"),
            ("member id inherited twice",
             [{"name": "a", "id": 1, "members": [int32("x", 5)]},
              {"name": "b", "id": 2, "parent": "a", "members": [int32("y", 5)]}], "b: member 'y' or id 5"),
            ("the object id", [{"name": "a", "id": 1, "members": [int32("x", 14)]}], "id 14"),
            ("unknown type", [{"name": "a", "id": 1, "members": [{"name": "x", "id": 2, "type": "money"}]}],
             "unknown type"),
            ("enumeration attribute", [{"name": "a", "id": 1, "members": [{"name": "x", "id": 2, "type": "enum"}]}],
             "not supported yet"),
            ("narrow string", [{"name": "a", "id": 1,
                                "members": [{"name": "x", "id": 2, "type": "string", "storage": "int8"}]}],
             "only narrows int32"),
            ("unknown target", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "kind": "relationship", "type": "one_to_one", "target": "zz",
                 "ownership": "SHARED"}]}], "unknown target"),
            ("strong list", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "kind": "relationship", "type": "one_to_many", "target": "a",
                 "ownership": "STRONG"}]}], "only SHARED lists"),
            ("no area", [{"name": "a", "id": 1, "area": ""}], "no area"),
        ]
        for what, classes, message in cases:
            with self.subTest(what):
                with self.assertRaises(generate.SchemaError) as caught:
                    self.schema(classes)
                self.assertIn(message, str(caught.exception))

    def test_member_order_and_listing_follow_the_parent_chain_and_class_ids(self):
        schema = self.schema([
            {"name": "child", "id": 2, "parent": "root", "members": [int32("own", 7)]},
            {"name": "root", "id": 1, "kind": "abstract", "members": [int32("base", 6)]},
        ])
        child = schema.by_name["child"]
        self.assertEqual([m.name for m in child.all_members()], ["base", "own"])
        listing = generate.Generator(schema).registry().splitlines()
        self.assertEqual(listing[0], "class 1 m.root parent=core.object abstract=true newInstance=false")
        self.assertEqual(listing[3], "class 2 m.child parent=m.root abstract=false newInstance=false")
        self.assertEqual([line.split()[2] for line in listing[4:]], ["managed_object_ID", "base", "own"])

    def test_output_is_the_same_on_every_run_and_carries_the_header(self):
        classes = [{"name": "root", "id": 1, "members": [
            {"name": "items", "id": 2, "kind": "relationship", "type": "one_to_many", "target": "root",
             "ownership": "SHARED", "role": "item"},
            {"name": "label", "id": 3, "type": "string", "default": "a \"b\""}]}]
        first = generate.Generator(self.schema(classes)).files()
        second = generate.Generator(self.schema(classes)).files()
        self.assertEqual(first, second)
        self.assertEqual(sorted(first), ["MModule.cpp", "MModule.h", "RootBase.cpp", "RootBase.h", "RootClass.cpp",
                                         "RootClass.h"])
        for name, text in first.items():
            self.assertTrue(text.startswith("// Generated by tools/model-gen from model-schema/m; do not edit.\n"),
                            name)
        self.assertIn('"label", 3, false, true, base::core::String("a \\"b\\"")', first["RootClass.cpp"])
        self.assertIn("virtual void doAddItem(Root* item, uint64_t index);", first["RootBase.h"])


DOCUMENT = {"module": {"name": "d", "namespace": "n::d", "moduleClass": "DModule", "outputDir": "model-gen/d",
                       "style": "document", "dependencies": ["core"]}}


def enumeration(name, enum_id, *values, **keys):
    data = {"name": name, "id": enum_id, "values": [{"name": n, "ordinal": o} for n, o in values]}
    data.update(keys)
    return data


class DocumentSchemaTest(unittest.TestCase):
    def schema(self, classes, enumerations=(), other=None):
        root = tempfile.mkdtemp()
        directory = os.path.join(root, "d")
        os.makedirs(directory)
        module = json.loads(json.dumps(DOCUMENT))
        if other:
            module["module"]["dependencies"] = ["e"]
            os.makedirs(os.path.join(root, "e"))
            write_schema(os.path.join(root, "e"), other)
        write_schema(directory, {"a_module.json": module,
                                 "b_classes.json": {"classes": classes, "enumerations": list(enumerations)}})
        return generate.Schema(directory)

    def test_bad_schemas_are_refused_with_the_place(self):
        rel = {"name": "p", "id": 3, "kind": "relationship", "type": "one_to_one", "target": "t",
               "ownership": "SHARED", "nullable": True}
        narrowed = dict(rel, target="t2", redefines=True)
        cases = [
            ("position twice", [{"name": "a", "id": 1, "position": 2}, {"name": "b", "id": 2, "position": 2}],
             (), "positions"),
            ("position 0", [{"name": "a", "id": 1, "position": 0}], (), "positions"),
            ("redefined attribute that changes more than its transient flag", [
                {"name": "a", "id": 4, "members": [{"name": "n", "id": 3, "type": "int32", "default": 1}]},
                {"name": "b", "id": 5, "parent": "a", "members": [
                    {"name": "n", "id": 3, "type": "int32", "default": 2, "transient": True, "redefines": True}]}],
             (), "changes only its transient flag"),
            ("redefined attribute that keeps its transient flag", [
                {"name": "a", "id": 4, "members": [{"name": "n", "id": 3, "type": "int32"}]},
                {"name": "b", "id": 5, "parent": "a", "members": [
                    {"name": "n", "id": 3, "type": "int32", "redefines": True}]}],
             (), "changes only its transient flag"),
            ("positions on some only", [{"name": "a", "id": 1, "position": 1}, {"name": "b", "id": 2}], (),
             "positions"),
            ("class id 0", [{"name": "a", "id": 0}], (), "duplicate class id 0"),
            ("enumeration with a class's id", [{"name": "a", "id": 7}], [enumeration("e", 7, ("x", 0))],
             "id 7 used twice"),
            ("enumeration with a class's name", [{"name": "a", "id": 1}], [enumeration("a", 7, ("x", 0))],
             "duplicate enumeration name"),
            ("ordinal twice", [], [enumeration("e", 7, ("x", 0), ("y", 0))], "ordinal 0 used twice"),
            ("value name that is no C++ name", [], [enumeration("e", 7, ("4x", 0))], "no C++ name"),
            ("no values", [], [enumeration("e", 7)], "has no values"),
            ("unknown enumeration", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "enum", "enum": "nope"}]}], (), "unknown enumeration"),
            ("default that is no ordinal", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "enum", "enum": "e", "default": 5}]}],
             [enumeration("e", 7, ("x", 0))], "no value with the ordinal 5"),
            ("engine operation without a hand-written class", [{"name": "a", "id": 1, "members": [
                {"name": "o", "id": 2, "kind": "operation", "handledBy": "engine"}]}], (),
             "needs a hand-written class"),
            ("synchronous operation of the engine", [{"name": "a", "id": 1, "area": "x", "members": [
                {"name": "o", "id": 2, "kind": "operation", "handledBy": "engine", "sync": True}]}], (),
             "synchronously"),
            ("narrowing that changes the ownership", [
                {"name": "t", "id": 1}, {"name": "t2", "id": 2, "parent": "t"},
                {"name": "a", "id": 4, "members": [rel]},
                {"name": "b", "id": 5, "parent": "a", "members": [dict(narrowed, ownership="WEAK")]}], (),
             "keeps its id, kind, ownership"),
            ("narrowing of a member that is not inherited", [
                {"name": "t", "id": 1}, {"name": "t2", "id": 2, "parent": "t"},
                {"name": "b", "id": 5, "members": [narrowed]}], (), "only an inherited relationship"),
            ("fixed relationship", [{"name": "a", "id": 1, "members": [dict(rel, target="a", fixed=True)]}], (),
             "only an attribute is fixed"),
            ("peer-settable relationship that is settable", [{"name": "a", "id": 1, "members": [
                dict(rel, target="a", peerSettable=True)]}], (), "peerSettable"),
            ("fixed items of a one-to-one relationship", [{"name": "a", "id": 1, "members": [
                dict(rel, target="a", fixedItems=True)]}], (), "fixedItems is for a one-to-many"),
            ("fixed attribute stored on answer", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "int32", "fixed": True, "storeOnAnswer": True}]}], (),
             "storeOnAnswer"),
            ("engine-settable attribute that is settable", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "int32", "engineSettable": True}]}], (), "engineSettable"),
            ("stop-reducing operation that is not reducible", [{"name": "a", "id": 1, "members": [
                {"name": "extend", "id": 2, "kind": "operation"},
                {"name": "stop", "id": 3, "kind": "operation", "stopReducing": "extend"}]}], (),
             "stopReducing names no reducible operation"),
            ("stop-reducing operation that does not exist", [{"name": "a", "id": 1, "members": [
                {"name": "stop", "id": 3, "kind": "operation", "stopReducing": "nope"}]}], (),
             "stopReducing names no reducible operation"),
            ("default of an array without one", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "int32_array", "default": []}]}], (), "int32_array takes no default"),
            ("byte array default that is not bytes", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "byte_array", "default": [1, 256]}]}], (), "list of bytes"),
            ("byte array default that is text", [{"name": "a", "id": 1, "members": [
                {"name": "x", "id": 2, "type": "byte_array", "default": ""}]}], (), "list of bytes"),
        ] + [("forwarded %s" % what, [{"name": "a", "id": 1, "members": [dict({"name": "x", "id": 2}, **member)]}],
              (), "forwarded is for")
             for what, member in [
                 ("int32", {"type": "int32", "forwarded": True}),
                 ("float", {"type": "float", "forwarded": True}),
                 ("string", {"type": "string", "forwarded": True}),
                 ("fixed bool", {"type": "bool", "fixed": True, "forwarded": True}),
                 ("local double", {"type": "double", "local": True, "forwarded": True}),
                 ("relationship", dict(rel, target="a", forwarded=True))]]
        for what, classes, enumerations, message in cases:
            with self.subTest(what):
                with self.assertRaises(generate.SchemaError) as caught:
                    self.schema(classes, enumerations)
                self.assertIn(message, str(caught.exception))

    def test_positions_may_leave_gaps(self):
        schema = self.schema([{"name": "a", "id": 1, "position": 7}, {"name": "b", "id": 2, "position": 3}])
        self.assertEqual([c.name for c in schema.classes], ["b", "a"])

    def test_a_redefined_attribute_only_answers_its_transient_flag(self):
        schema = self.schema([
            {"name": "a", "id": 4, "kind": "concrete",
             "members": [{"name": "n", "id": 3, "type": "int32", "default": 1, "min": 0, "max": 9}]},
            {"name": "b", "id": 5, "parent": "a", "kind": "concrete", "members": [
                {"name": "n", "id": 3, "type": "int32", "default": 1, "min": 0, "max": 9, "transient": True,
                 "redefines": True}]}])
        files = generate.generator_for(schema).files()
        self.assertIn("class BClass::NAttributeDefinition : public AClass::NAttributeDefinition {\npublic:\n"
                      "    bool isTransient() const override { return true; }\n};", files["BClass.h"])
        self.assertIn("AClass::NAttributeDefinition* BClass::createNDefinition() const {\n"
                      "    return new NAttributeDefinition;\n}", files["BClass.cpp"])
        self.assertNotIn("mN", files["BBase.h"])
        listing = generate.generator_for(schema).registry()
        self.assertIn("class 5 ", listing)
        self.assertEqual(listing.count("member 3 n int32 transient"), 1)

    def test_a_narrowed_relationship_may_travel_unlike_its_parents(self):
        rel = {"name": "p", "id": 3, "kind": "relationship", "type": "one_to_one", "target": "t",
               "ownership": "STRONG", "settable": False}
        schema = self.schema([
            {"name": "t", "id": 1}, {"name": "t2", "id": 2, "parent": "t"},
            {"name": "a", "id": 4, "members": [rel]},
            {"name": "b", "id": 5, "parent": "a", "members": [dict(rel, target="t2", transient=True, redefines=True)]},
            {"name": "c", "id": 6, "parent": "a", "members": [dict(rel, target="t2", redefines=True)]}])
        files = generate.generator_for(schema).files()
        self.assertIn("class BClass::PRelationshipDefinition : public AClass::PRelationshipDefinition {\npublic:\n"
                      "    pindra::core::ClassDefinition* getToClass() const override;\n"
                      "    bool isTransient() const override { return true; }\n};", files["BClass.h"])
        self.assertNotIn("isTransient", files["CClass.h"])
        listing = generate.generator_for(schema).registry()
        self.assertIn("member 3 p one_to_one transient target=d.t2", listing)

    def test_a_weak_list_holds_plain_pointers(self):
        schema = self.schema([{"name": "a", "id": 4, "kind": "concrete", "members": [
            {"name": "seen", "id": 3, "kind": "relationship", "type": "one_to_many", "target": "a",
             "ownership": "WEAK", "role": "sighting"}]}])
        files = generate.generator_for(schema).files()
        self.assertIn("    std::vector<pindra::core::ModelObject*> mSeen;\n", files["ABase.h"])
        self.assertIn("return index < items.size() ? items[index] : nullptr;", files["AClass.cpp"])
        self.assertNotIn("setParentRelationship", files["ABase.cpp"])

    def test_an_engine_settable_attribute_sends_through_its_definition_and_refuses_the_application(self):
        schema = self.schema([{"name": "a", "id": 4, "kind": "concrete", "members": [
            {"name": "n", "id": 3, "type": "int32", "settable": False, "engineSettable": True}]}])
        files = generate.generator_for(schema).files()
        self.assertIn("    bool isSettable() const override { return false; }\n", files["AClass.h"])
        self.assertIn("void AClass::NAttributeDefinition::setInt32Value(pindra::core::ModelObject* object, int32_t value) "
                      "const {\n    static_cast<ABase*>(object)->setN(value);\n}", files["AClass.cpp"])
        self.assertIn("Refused a change from the application: The value of the n attribute cannot be changed",
                      files["AClass.cpp"])
        # The storage keeps the engine's setter and the hook.
        self.assertIn("void setN(int32_t n);", files["ABase.h"])
        self.assertIn("void doSetN(int32_t n);", files["ABase.h"])

    def test_a_byte_array_gets_its_declared_default_and_one_without_stays_required(self):
        schema = self.schema([{"name": "a", "id": 4, "kind": "concrete", "members": [
            {"name": "empty", "id": 2, "type": "byte_array", "default": [], "fixed": True},
            {"name": "some", "id": 3, "type": "byte_array", "default": [0, 7, 255], "fixed": True},
            {"name": "none", "id": 5, "type": "byte_array", "fixed": True}]}])
        generator = generate.generator_for(schema)
        source = generator.files()["AClass.cpp"]
        self.assertIn('ByteArrayAttributeDefinition("empty", 2, false, std::vector<unsigned char>{})', source)
        self.assertIn('ByteArrayAttributeDefinition("some", 3, false, std::vector<unsigned char>{0, 7, 255})', source)
        self.assertIn('ByteArrayAttributeDefinition("none", 5, false)', source)
        listing = generator.registry().splitlines()
        self.assertIn("default=[]", next(line for line in listing if " empty " in line))
        self.assertIn("default=[0,7,255]", next(line for line in listing if " some " in line))
        self.assertNotIn("default", next(line for line in listing if " none " in line))

    def test_a_local_member_sets_through_its_hook_and_sends_nothing(self):
        schema = self.schema([{"name": "a", "id": 4, "kind": "concrete+newInstance", "members": [
            {"name": "gain", "id": 3, "type": "double", "local": True},
            {"name": "child", "id": 5, "kind": "relationship", "type": "one_to_one", "target": "a",
             "ownership": "STRONG", "nullable": True, "local": True},
            {"name": "items", "id": 6, "kind": "relationship", "type": "one_to_many", "target": "a",
             "ownership": "SHARED", "role": "item", "local": True}]}])
        files = generate.generator_for(schema).files()
        self.assertIn("void ABase::setGain(double gain) {\n    doSetGain(gain);\n}", files["ABase.cpp"])
        self.assertIn("void ABase::setChild(ABase* child) {\n    doSetChild(child);\n}", files["ABase.cpp"])
        self.assertIn("if (gain < mGain || gain > mGain)", files["ABase.cpp"])
        self.assertNotIn("Client", files["ABase.cpp"])
        # Its lists are cleared locally as they are edited.
        self.assertIn("void ABase::clearItems() {\n    doClearItems();\n}", files["ABase.cpp"])
        # A new instance starts with every member at its default.
        self.assertIn("    object->afterAllocation();\n"
                      "    // Every member starts at its default, as after reading an object that carries none.\n"
                      "    for (pindra::core::PropertyDefinition* property : getPropertyDefinitions())\n"
                      "        property->initWithDefaultInitialValue(object.get());\n"
                      "    object->afterConstruction();\n", files["AClass.cpp"])
        with self.assertRaisesRegex(generate.SchemaError, "a.gain: a local member is neither fixed"):
            self.schema([{"name": "a", "id": 4, "kind": "concrete", "members": [
                {"name": "gain", "id": 3, "type": "double", "local": True, "fixed": True}]}])

    def test_positions_order_registration_and_dependencies_resolve_by_module_name(self):
        other = {"m.json": {"module": {"name": "e", "namespace": "n::e", "moduleClass": "EModule",
                                       "outputDir": "model-gen/e", "style": "document"}},
                 "c.json": {"classes": [{"name": "base", "id": 50}],
                            "enumerations": [enumeration("shade", 60, ("dark", -1), ("light", 4))]}}
        schema = self.schema([{"name": "late", "id": 1, "position": 2, "parent": "e.base"},
                              {"name": "early", "id": 2, "position": 1, "members": [
                                  {"name": "s", "id": 3, "type": "enum", "enum": "e.shade", "default": 4}]}],
                             other=other)
        self.assertEqual([c.name for c in schema.classes], ["early", "late"])
        self.assertEqual(schema.by_name["late"].parent.module.name, "e")
        files = generate.generator_for(schema).files()
        self.assertIn("setParentClass(n::e::EModule::getInstance()->getBaseClass());", files["LateClass.cpp"])
        self.assertIn("class LateBase : public n::e::BaseBase {", files["LateBase.h"])
        self.assertIn("n::e::Shade* getS() const { return mS; }", files["EarlyBase.h"])
        self.assertIn("getValueDefinitionWithId(4)", files["EarlyClass.cpp"])
        self.assertIn("n::e::EModule::registerModule(model);", files["DModule.cpp"])
        enum_files = generate.generator_for(schema.deps[0]).files()
        self.assertIn('Shade Shade::DARK_VALUE __attribute__((init_priority(1000)))(base::core::String("dark"), -1);',
                      enum_files["Shade.cpp"])
        self.assertIn("static Shade* const LIGHT;", enum_files["Shade.h"])


    def test_a_module_may_build_its_enumeration_values_at_a_later_start_up_step(self):
        def files(step):
            other = {"m.json": {"module": dict({"name": "e", "namespace": "n::e", "moduleClass": "EModule",
                                                "outputDir": "model-gen/e", "style": "document"}, **step)},
                     "c.json": {"enumerations": [enumeration("shade", 60, ("dark", 1))]}}
            schema = self.schema([{"name": "a", "id": 1}], other=other)
            return generate.generator_for(schema.deps[0]).files()["Shade.cpp"]
        for step, priority in (({}, 1000), ({"processStartStep": 16}, 1000), ({"processStartStep": 25}, 1450)):
            self.assertIn("Shade Shade::DARK_VALUE __attribute__((init_priority(%d)))" % priority, files(step))
        for bad in (15, 36, "25", True):
            with self.assertRaisesRegex(generate.SchemaError, "processStartStep"):
                files({"processStartStep": bad})

    def test_storage_derives_from_the_nearest_hand_written_ancestor(self):
        schema = self.schema([{"name": "top", "id": 1, "kind": "abstract", "area": "x"},
                              {"name": "middle", "id": 2, "parent": "top", "kind": "abstract"},
                              {"name": "leaf", "id": 3, "parent": "middle"}])
        files = generate.generator_for(schema).files()
        self.assertIn("class MiddleBase : public Top {", files["MiddleBase.h"])
        self.assertIn('#include "src/main/model-cpp/x/Top.h"', files["MiddleBase.h"])
        self.assertIn("    Top::afterAllocation();", files["MiddleBase.cpp"])
        self.assertIn("class LeafBase : public MiddleBase {", files["LeafBase.h"])
        self.assertIn("return new LeafBase;", files["LeafClass.cpp"])

class NarrowFieldTest(unittest.TestCase):
    """An int32 attribute is held in the narrowest signed field of its declared range; only the field changes,
    not what travels or what the accessors take."""

    RANGES = [
        ((-100, 100), "int8_t"), ((1, 64), "int8_t"), ((-128, 127), "int8_t"), ((0, 15), "int8_t"),
        ((0, 128), "int16_t"), ((-129, 0), "int16_t"), ((1, 512), "int16_t"), ((1, 10000), "int16_t"),
        ((-32768, 32767), "int16_t"), ((0, 32768), "int32_t"), ((-2147483648, 2147483647), "int32_t"),
        ((0, None), "int32_t"), ((None, 10), "int32_t"), ((None, None), "int32_t"),
    ]

    def member(self, low, high, **keys):
        data = {"name": "n", "id": 3, "type": "int32", "default": 0}
        if low is not None:
            data["min"] = low
        if high is not None:
            data["max"] = high
        data.update(keys)
        return data

    def files(self, style, member):
        if style == "plain":
            return generate.Generator(SchemaTest().schema([{"name": "root", "id": 1, "kind": "concrete",
                                                            "members": [member]}])).files()
        return generate.generator_for(DocumentSchemaTest().schema([{"name": "root", "id": 4, "kind": "concrete",
                                                                   "members": [member]}])).files()

    def test_the_field_is_the_narrowest_that_holds_the_declared_range_in_both_styles(self):
        for style in ("plain", "document"):
            for (low, high), field in self.RANGES:
                with self.subTest(style=style, low=low, high=high):
                    files = self.files(style, self.member(low, high))
                    self.assertIn("    %s mN" % field, files["RootBase.h"])
                    self.assertIn("    int32_t getN() const { return mN; }\n", files["RootBase.h"])
                    # The definition, and with it the wire type, stays int32.
                    self.assertIn("public pindra::core::Int32AttributeDefinition", files["RootClass.h"])
                    narrow = field != "int32_t"
                    self.assertEqual("static_cast<%s>(value)" % field in files["RootClass.cpp"], narrow)

    def test_an_application_change_outside_a_narrow_range_is_refused_and_a_wide_field_takes_any(self):
        for (low, high), field in self.RANGES:
            with self.subTest(low=low, high=high):
                source = self.files("document", self.member(low, high))["RootBase.cpp"]
                refusal = ("    if (n < %s || n > %s) {\n" % (low, high) +
                           "        base::core::getError()->writeLine(base::core::String(\n"
                           "            (\"Refused a change from the application: \" + std::to_string(n) +\n"
                           "             \" is outside the range %s to %s of n\").c_str()));\n" % (low, high))
                if field == "int32_t":
                    self.assertNotIn("Refused", source)
                else:
                    self.assertIn(refusal, source)

    def test_an_explicit_storage_must_name_the_field_the_range_gives(self):
        for style in ("plain", "document"):
            with self.subTest(style=style):
                self.assertEqual(self.files(style, self.member(1, 64, storage="int8")),
                                 self.files(style, self.member(1, 64)))
                self.assertEqual(self.files(style, self.member(1, 100000, storage="int32")),
                                 self.files(style, self.member(1, 100000)))
        cases = [
            ("narrower than the range", self.member(1, 512, storage="int8"), "not the narrowest field"),
            ("wider than the range", self.member(1, 64, storage="int16"), "not the narrowest field"),
            ("narrow without a range", self.member(None, None, storage="int8"), "not the narrowest field"),
            ("unknown field", self.member(1, 64, storage="uint8"), "only narrows int32"),
            ("int64", dict(self.member(1, 64), type="int64", storage="int8"), "only narrows int32"),
            ("enumeration", {"name": "n", "id": 3, "type": "enum", "enum": "e", "storage": "int8"},
             "only narrows int32"),
        ]
        for what, member, message in cases:
            with self.subTest(what):
                with self.assertRaises(generate.SchemaError) as caught:
                    DocumentSchemaTest().schema([{"name": "root", "id": 4, "members": [member]}],
                                                [enumeration("e", 7, ("x", 0))])
                self.assertIn(message, str(caught.exception))


class StringValueTest(unittest.TestCase):
    def test_a_string_attribute_moves_a_read_value_into_its_field_in_both_styles(self):
        members = [{"name": "label", "id": 3, "type": "string"}, int32("count", 4)]
        plain = SchemaTest()
        document = DocumentSchemaTest()
        cases = [
            ("plain", generate.Generator(plain.schema([{"name": "root", "id": 1, "kind": "concrete",
                                                        "members": members}])).files(),
             "static_cast<RootBase*>(object)->mLabel = std::move(value);"),
            ("document", generate.generator_for(document.schema([{"name": "root", "id": 4, "kind": "concrete",
                                                                  "members": members}])).files(),
             "->mLabel = std::move(value);"),
        ]
        for style, files, store in cases:
            with self.subTest(style):
                header, source = files["RootClass.h"], files["RootClass.cpp"]
                self.assertEqual(header.count("moveInitValue("), 1)
                self.assertIn("void moveInitValue(pindra::core::ModelObject* object, base::core::String&& value) "
                              "const override;", header)
                self.assertIn("void RootClass::LabelAttributeDefinition::moveInitValue(", source)
                self.assertIn(store, source)
                self.assertIn("#include <utility>", source)


class WrapTest(unittest.TestCase):
    def test_long_lines_are_wrapped_within_the_limit_and_short_ones_kept(self):
        short = "    int x = f(a, b);"
        self.assertEqual(generate.wrap_line(short), [short])
        long_call = "    return function(" + ", ".join("argument%d" % i for i in range(20)) + ");"
        wrapped = generate.wrap_line(long_call)
        self.assertGreater(len(wrapped), 1)
        self.assertTrue(all(len(line) <= generate.COLUMN_LIMIT for line in wrapped))
        self.assertEqual("".join(line.strip() for line in wrapped).replace(" ", ""),
                         long_call.strip().replace(" ", ""))


if __name__ == "__main__":
    unittest.main()
