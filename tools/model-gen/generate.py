#!/usr/bin/env python3
"""Model class generator: schema JSON in, the class-definition and storage layers out.

Usage:
  generate.py SCHEMA_DIR OUT_DIR            write the generated sources of one module into OUT_DIR
  generate.py --registry SCHEMA_DIR         print the registry listing (classes and members in order)
  generate.py --scaffold SCHEMA_DIR ROOT    write the minimal hand-written classes that do not exist yet

The schema format is described in tools/model-gen/README.md. Output is deterministic: the same schema
gives the same bytes, so tools/model-gen/check can diff a fresh run against the committed tree.
Standard library only.
"""

import json
import os
import sys

INT32_MIN = -2147483648
INT32_MAX = 2147483647
INT64_MIN = -9223372036854775808
INT64_MAX = 9223372036854775807

CORE = "pindra::core::"


class SchemaError(Exception):
    pass


# ---- names ----

def camel(name):
    """"insert_item_from_JSON_data" -> "InsertItemFromJSONData": each word's first letter raised."""
    return "".join(word[:1].upper() + word[1:] for word in name.split("_") if word)


def lower_camel(name):
    text = camel(name)
    # A leading acronym ("UUID") is lowered as a whole so that parameter names read naturally.
    i = 0
    while i < len(text) and text[i].isupper():
        i += 1
    if i > 1 and i < len(text):
        i -= 1
    return text[:i].lower() + text[i:] if i else text


# ---- attribute types ----

class AttrType:
    def __init__(self, key, definition, view, field, param, getter=None, array=False):
        self.key = key
        self.definition = definition  # framework definition class
        self.view = view  # framework member view class
        self.field = field  # storage field type
        self.param = param  # parameter type of init operations
        self.getter = getter  # typed virtual getter of the definition (scalars)
        self.array = array


def _array(key, word, element):
    vector = "std::vector<%s>" % element
    return AttrType(key, word + "ArrayAttributeDefinition", word + "ArrayAttribute", vector,
                    vector + " const&", array=True)


ATTRIBUTE_TYPES = {t.key: t for t in [
    AttrType("bool", "BoolAttributeDefinition", "BoolAttribute", "bool", "bool", "getBoolValue"),
    AttrType("int32", "Int32AttributeDefinition", "Int32Attribute", "int32_t", "int32_t", "getInt32Value"),
    AttrType("int64", "Int64AttributeDefinition", "Int64Attribute", "int64_t", "int64_t", "getInt64Value"),
    AttrType("float", "FloatAttributeDefinition", "FloatAttribute", "float", "float", "getFloatValue"),
    AttrType("double", "DoubleAttributeDefinition", "DoubleAttribute", "double", "double", "getDoubleValue"),
    AttrType("string", "StringAttributeDefinition", "StringAttribute", "base::core::String",
             "base::core::String const&", "getStringValue"),
    AttrType("UUID", "UUIDAttributeDefinition", "UUIDAttribute", "base::core::UUID",
             "base::core::UUID const&", "getUUIDValue"),
    _array("bool_array", "Bool", "bool"),
    _array("byte_array", "Byte", "unsigned char"),
    _array("int16_array", "Int16", "int16_t"),
    _array("int32_array", "Int32", "int32_t"),
    _array("int64_array", "Int64", "int64_t"),
    _array("float_array", "Float", "float"),
    _array("double_array", "Double", "double"),
    _array("string_array", "String", "base::core::String"),
]}

# The fields an int32 attribute may be held in, narrowest first. The value travels as int32 whatever the
# field, accessors take and return int32, and a read refuses what lies outside the declared range.
INT32_FIELDS = (("int8", "int8_t", -128, 127), ("int16", "int16_t", -32768, 32767),
                ("int32", "int32_t", -2147483648, 2147483647))


def int32_storage(key, data, where):
    """The narrowest signed field that holds an int32 attribute's whole declared range: "int8" or "int16",
    or None for the plain int32 field (also when a bound is missing). An explicit "storage" key must name
    that same field, so a schema cannot ask for a field that would truncate a value the read accepts."""
    explicit = data.get("storage")
    if key != "int32":
        if explicit is not None:
            raise SchemaError("%s: storage %r only narrows int32" % (where, explicit))
        return None
    low, high = data.get("min"), data.get("max")
    chosen = "int32"
    if low is not None and high is not None:
        chosen = next((name for name, _, least, most in INT32_FIELDS if least <= low and high <= most), "int32")
    if explicit is not None and explicit != chosen:
        if explicit not in [f[0] for f in INT32_FIELDS]:
            raise SchemaError("%s: storage %r only narrows int32" % (where, explicit))
        raise SchemaError("%s: storage %r is not the narrowest field of the range %s to %s, which is %r"
                          % (where, explicit, low, high, chosen))
    return None if chosen == "int32" else chosen


def int32_field_type(storage):
    return next(field for name, field, _, _ in INT32_FIELDS if name == storage)


def narrow_bounds(m):
    """The declared range of a narrow int32 field, which the field holds whole."""
    return m.data["min"], m.data["max"]

OWNERSHIPS = ("STRONG", "SHARED", "WEAK")

MODULE_KEYS = {"name", "namespace", "moduleClass", "dependencies", "outputDir", "memberDefaults", "style",
               "description", "handWrittenDir", "registered", "processStartStep"}
FILE_KEYS = {"module", "area", "classes", "enumerations", "description"}
CLASS_KEYS = {"name", "className", "id", "parent", "kind", "area", "dir", "members", "description", "position"}
MEMBER_KEYS = {"name", "className", "id", "kind", "type", "storage", "default", "min", "max", "minLength",
               "maxLength", "contentType", "transient", "observable", "settable", "reducible", "target",
               "ownership", "role", "nullable", "minCount", "maxCount", "item", "description", "enum", "parameters",
               "handledBy", "sync", "redefines", "movable", "virtualSetter", "fixed", "peerSettable",
               "storeOnAnswer", "engineSettable", "stopReducing", "local", "forwarded", "fixedItems"}
KINDS = ("abstract", "concrete", "concrete+newInstance")
# The argument record of a forwarded member's message, by type: bools code 3, doubles code 5, an enumeration
# value's id widened to int64 (code 2).
FORWARDED_ARGUMENTS = {"bool": "engine::Arguments::createWithBool(%s)",
                       "double": "engine::Arguments::createWithDouble(%s)",
                       "enum": "engine::Arguments::createWithInt64(int64_t(%s->getId()))"}
FORWARDED_MESSAGE_BASE = 0x40000000


# ---- schema ----

def forwarded_message_name(m):
    return m.name.upper() + "_MESSAGE"


class Member:
    def __init__(self, owner, data, defaults, document=False):
        unknown = set(data) - MEMBER_KEYS
        if unknown:
            raise SchemaError("%s.%s: unknown keys %s" % (owner.name, data.get("name"), sorted(unknown)))
        merged = dict(defaults)
        merged.update(data)
        self.owner = owner
        self.name = merged["name"]
        self.cname = merged.get("className") or camel(self.name)
        self.id = merged["id"]
        self.kind = merged.get("kind", "attribute")
        self.transient = bool(merged.get("transient", False))
        self.observable = bool(merged.get("observable", True))
        self.settable = bool(merged.get("settable", True))
        self.reducible = bool(merged.get("reducible", True))
        self.data = merged
        self.param = lower_camel(self.name)
        self.redefines = bool(merged.get("redefines", False))
        self.engine_settable = False
        self.local = False
        self.forwarded = False
        if document:
            document_member(self, merged)
            return
        if self.kind == "attribute":
            key = merged["type"]
            if key == "enum":
                raise SchemaError("%s.%s: enumeration attributes are not supported yet" % (owner.name, self.name))
            if key not in ATTRIBUTE_TYPES:
                raise SchemaError("%s.%s: unknown type %r" % (owner.name, self.name, key))
            self.type = ATTRIBUTE_TYPES[key]
            self.storage = int32_storage(key, merged, "%s.%s" % (owner.name, self.name))
            self.field_type = int32_field_type(self.storage) if self.storage else self.type.field
        elif self.kind == "relationship":
            self.rel = merged["type"]
            if self.rel not in ("one_to_one", "one_to_many"):
                raise SchemaError("%s.%s: relationship type must be one_to_one or one_to_many" % (owner.name, self.name))
            self.target = merged["target"]
            self.ownership = merged["ownership"]
            if self.ownership not in OWNERSHIPS:
                raise SchemaError("%s.%s: unknown ownership %r" % (owner.name, self.name, self.ownership))
            if self.rel == "one_to_many" and self.ownership != "SHARED":
                raise SchemaError("%s.%s: only SHARED lists are supported yet" % (owner.name, self.name))
            if self.rel == "one_to_one" and self.ownership == "WEAK":
                raise SchemaError("%s.%s: WEAK one-to-one relationships are not supported yet" % (owner.name, self.name))
            self.role = merged.get("role", self.name)
            self.item = camel(merged.get("item") or self.role)
        else:
            raise SchemaError("%s.%s: unknown member kind %r" % (owner.name, self.name, self.kind))

    @property
    def is_attribute(self):
        return self.kind == "attribute"

    @property
    def suffix(self):
        return "AttributeDefinition" if self.is_attribute else "RelationshipDefinition"

    @property
    def nested(self):
        return self.cname + self.suffix

    @property
    def field(self):
        return "m" + self.cname


class ClassSchema:
    def __init__(self, data, area):
        unknown = set(data) - CLASS_KEYS
        if unknown:
            raise SchemaError("%s: unknown keys %s" % (data.get("name"), sorted(unknown)))
        self.name = data["name"]
        self.cname = data.get("className") or camel(self.name)
        self.id = data["id"]
        self.parent_name = data.get("parent", "object")
        self.kind = data.get("kind", "concrete")
        if self.kind not in KINDS:
            raise SchemaError("%s: unknown kind %r" % (self.name, self.kind))
        self.area = data.get("area", area)
        # A repository folder of its own for the hand-written class, in place of <handWrittenDir>/<area>.
        self.dir = data.get("dir")
        self.position = data.get("position")
        # The document models have a hand-written class only where the schema gives it a folder.
        self.hand = bool(self.area or self.dir)
        self.module = None
        self.raw_members = data.get("members", [])
        self.members = []
        self.parent = None
        self.children = []

    @property
    def abstract(self):
        return self.kind == "abstract"

    @property
    def new_instance(self):
        return self.kind == "concrete+newInstance"

    def ancestors(self):
        chain = []
        c = self.parent
        while c:
            chain.append(c)
            c = c.parent
        return chain

    def all_members(self):
        result = []
        for c in reversed(self.ancestors()):
            result.extend(c.members)
        result.extend(self.members)
        return result

    def all_members_with_redefinitions(self):
        """The member list with each member that a subclass narrows replaced, in place, by the narrowing."""
        result = []
        for c in list(reversed(self.ancestors())) + [self]:
            for m in c.members:
                if m.redefines:
                    result[[x.name for x in result].index(m.name)] = m
                else:
                    result.append(m)
        return result

    def new_members(self):
        return [m for m in self.members if not m.redefines]

    def inherited_members(self):
        return self.all_members()[:len(self.all_members()) - len(self.members)]


class Schema:
    def __init__(self, directory):
        self.directory = directory
        files = sorted(f for f in os.listdir(directory) if f.endswith(".json"))
        module = None
        classes = []
        self.enumerations = []
        for name in files:
            with open(os.path.join(directory, name), encoding="utf-8") as handle:
                try:
                    data = json.load(handle)
                except ValueError as error:
                    raise SchemaError("%s: %s" % (name, error))
            unknown = set(data) - FILE_KEYS
            if unknown:
                raise SchemaError("%s: unknown keys %s" % (name, sorted(unknown)))
            if "module" in data:
                if module is not None:
                    raise SchemaError("%s: a second module description" % name)
                module = data["module"]
            for c in data.get("classes", []):
                classes.append(ClassSchema(c, data.get("area")))
            self.enumerations.extend(data.get("enumerations", []))
        if module is None:
            raise SchemaError("%s: no file describes the module" % directory)
        unknown = set(module) - MODULE_KEYS
        if unknown:
            raise SchemaError("module: unknown keys %s" % sorted(unknown))
        self.name = module["name"]
        self.namespace = module["namespace"]
        self.module_class = module.get("moduleClass") or camel(self.name) + "Module"
        self.dependencies = module.get("dependencies", ["core"])
        self.output_dir = module.get("outputDir", "model-gen/" + self.name)
        self.member_defaults = module.get("memberDefaults", {})
        self.document = module.get("style") == "document"
        self.hand_dir = module.get("handWrittenDir", "src/main/model-cpp")
        self.registered = module.get("registered", True)
        # The step of the engine program's start-up order at which the enumeration values are built
        # (base/core/ProcessStart.h): 16 with every other module's unless the module names its own.
        step = module.get("processStartStep", ENUM_PROCESS_START_STEP)
        if not isinstance(step, int) or isinstance(step, bool) or not ENUM_PROCESS_START_STEP <= step <= 35:
            raise SchemaError("module: processStartStep must be a step from %d to 35" % ENUM_PROCESS_START_STEP)
        self.enum_init_priority = 200 + 50 * step
        if not self.document:
            if self.enumerations:
                raise SchemaError("enumerations are not supported yet")
            if self.dependencies != ["core"]:
                raise SchemaError("only the core module is supported as dependency yet")
            for c in classes:
                if not c.area:
                    raise SchemaError("%s: no area for the hand-written class" % c.name)
                if c.position is not None:
                    raise SchemaError("%s: positions belong to the document models" % c.name)
        for c in classes:
            c.module = self
        self.deps = [] if not self.document else [load_dependency(directory, d) for d in self.dependencies
                                                  if d != "core"]
        # Registration order, and the order of every listing: by the schema's positions where it gives
        # them, otherwise by class id.
        self.classes = sorted(classes, key=lambda c: c.id)
        if self.document:
            self.classes = in_position_order(self.classes, "class")
        self.by_name = {}
        ids = set()
        for c in self.classes:
            if c.name in self.by_name or c.name == "object":
                raise SchemaError("duplicate class name %r" % c.name)
            if c.id in ids or c.id in (10, 11) or (self.document and c.id == 0):
                raise SchemaError("duplicate class id %d" % c.id)
            self.by_name[c.name] = c
            ids.add(c.id)
        if self.document:
            self.enums = in_position_order(sorted((EnumSchema(self, e) for e in self.enumerations),
                                                  key=lambda e: e.id), "enumeration")
            self.enums_by_name = {}
            for e in self.enums:
                if e.name in self.enums_by_name or e.name in self.by_name:
                    raise SchemaError("duplicate enumeration name %r" % e.name)
                if e.id in ids or e.id in (0, 10, 11):
                    raise SchemaError("enumeration %s: id %d used twice" % (e.name, e.id))
                self.enums_by_name[e.name] = e
                ids.add(e.id)
            if not self.registered and self.classes:
                raise SchemaError("a module without its module class holds enumerations only")
        else:
            self.enums = []
            self.enums_by_name = {}
        for c in self.classes:
            if c.parent_name != "object":
                c.parent = self.lookup("classes", c.parent_name)
                if c.parent is None:
                    raise SchemaError("%s: unknown parent %r" % (c.name, c.parent_name))
                c.parent.children.append(c)
        for c in self.classes:
            seen = set()
            p = c
            while p:
                if p.name in seen:
                    raise SchemaError("%s: the parent chain is a cycle" % c.name)
                seen.add(p.name)
                p = p.parent
            c.members = [Member(c, m, self.member_defaults, self.document) for m in c.raw_members]
        if self.document:
            check_document_classes(self)
            return
        for c in self.classes:
            names = {"managed_object_ID"}
            mids = {14}
            for m in c.all_members():
                if m.name in names or m.id in mids:
                    raise SchemaError("%s: member %r or id %d used twice" % (c.name, m.name, m.id))
                names.add(m.name)
                mids.add(m.id)
                if not m.is_attribute and m.target != "object" and m.target not in self.by_name:
                    raise SchemaError("%s.%s: unknown target %r" % (c.name, m.name, m.target))

    def target_class(self, member):
        if member.target == "object":
            return None
        if not self.document:
            return self.by_name[member.target]
        return self.find_class(member.target, "%s.%s" % (member.owner.name, member.name))

    def find_class(self, reference, where):
        """A class of this module by name, or of a dependency by "<module>.<name>"."""
        found = self.lookup("classes", reference)
        if found is None:
            raise SchemaError("%s: unknown class %r" % (where, reference))
        return found

    def find_enum(self, reference, where):
        found = self.lookup("enums", reference)
        if found is None:
            raise SchemaError("%s: unknown enumeration %r" % (where, reference))
        return found

    def lookup(self, kind, reference):
        table = (lambda schema: schema.by_name) if kind == "classes" else (lambda schema: schema.enums_by_name)
        module, dot, name = reference.rpartition(".")
        if not dot:
            return table(self).get(name)
        for schema in [self] + self.all_dependencies():
            if schema.name == module:
                return table(schema).get(name)
        return None

    def all_dependencies(self):
        result = []
        for d in self.deps:
            for s in [d] + d.all_dependencies():
                if s not in result:
                    result.append(s)
        return result

    def ns_path(self):
        return self.output_dir


# ---- the document models' additions to the schema ----

ENUM_KEYS = {"name", "id", "position", "values", "className", "plainEnum", "description"}
ENUM_VALUE_KEYS = {"name", "ordinal", "description"}
PARAMETER_KEYS = {"name", "type", "enum", "target", "description"}
PARAMETER_TYPES = {"bool": "BoolType", "int32": "Int32Type", "int64": "Int64Type", "float": "FloatType",
                   "double": "DoubleType", "string": "StringType", "byte_array": "ByteArrayType",
                   "int32_array": "Int32ArrayType", "double_array": "DoubleArrayType"}
ENUM_TYPE = AttrType("enum", "EnumAttributeDefinition", "EnumAttribute", None, None, "getValue")


class EnumSchema:
    def __init__(self, module, data):
        unknown = set(data) - ENUM_KEYS
        if unknown:
            raise SchemaError("enumeration %s: unknown keys %s" % (data.get("name"), sorted(unknown)))
        self.module = module
        self.name = data["name"]
        self.id = data["id"]
        self.position = data.get("position")
        self.cname = data.get("className") or camel(self.name)
        self.plain = bool(data.get("plainEnum", False))
        self.values = []
        names = set()
        constants = set()
        ordinals = set()
        for v in data.get("values", []):
            unknown = set(v) - ENUM_VALUE_KEYS
            if unknown:
                raise SchemaError("enumeration %s: unknown value keys %s" % (self.name, sorted(unknown)))
            name, ordinal = v["name"], v["ordinal"]
            constant = name.upper()
            if not constant.replace("_", "A").isalnum() or constant[0].isdigit():
                raise SchemaError("enumeration %s: %r is no C++ name" % (self.name, name))
            if name in names or constant in constants or ordinal in ordinals:
                raise SchemaError("enumeration %s: value %r or ordinal %d used twice" % (self.name, name, ordinal))
            if not INT32_MIN <= ordinal <= INT32_MAX:
                raise SchemaError("enumeration %s: ordinal %d is no int32" % (self.name, ordinal))
            names.add(name)
            constants.add(constant)
            ordinals.add(ordinal)
            self.values.append((name, ordinal, constant))
        if not self.values:
            raise SchemaError("enumeration %s has no values" % self.name)

    @property
    def full_name(self):
        return "%s.%s" % (self.module.name, self.name)


def in_position_order(items, what):
    positions = [i.position for i in items]
    if all(p is None for p in positions):
        return items
    # Gaps are allowed: a module whose classes are spread over files written at different times
    # (each file taking its classes' places from the module's registration table) is valid at every step.
    if any(not isinstance(p, int) or isinstance(p, bool) or p < 1 for p in positions) \
            or len(set(positions)) != len(positions):
        raise SchemaError("%s positions must give every %s a distinct position of 1 or more" % (what, what))
    return sorted(items, key=lambda i: i.position)


_DEPENDENCIES = {}


def load_dependency(directory, name):
    path = os.path.join(os.path.dirname(os.path.normpath(directory)), name)
    if not os.path.isdir(path):
        raise SchemaError("dependency %r has no schema next to %s" % (name, directory))
    key = os.path.abspath(path)
    if key not in _DEPENDENCIES:
        _DEPENDENCIES[key] = None
        _DEPENDENCIES[key] = Schema(path)
    if _DEPENDENCIES[key] is None:
        raise SchemaError("the dependencies of %r form a cycle" % name)
    return _DEPENDENCIES[key]


def document_member(m, merged):
    owner = m.owner
    where = "%s.%s" % (owner.name, m.name)
    m.sync = bool(merged.get("sync", False))
    # Fixed attributes take their value only when the object is created or read; a not settable one-to-one
    # relationship with peerSettable still takes the application's change through its hook.
    m.fixed = bool(merged.get("fixed", False))
    m.peer_settable = bool(merged.get("peerSettable", False))
    m.store_on_answer = bool(merged.get("storeOnAnswer", False))
    # A member of a model the engine keeps to itself: its setter runs the hook on the object, nothing is sent.
    # On a list (whose local edits never send) or an operation it changes nothing.
    m.local = bool(merged.get("local", False))
    if m.local and (m.fixed or m.store_on_answer):
        raise SchemaError("%s: a local member is neither fixed nor stored on the answer" % where)
    # An attribute only the engine changes: the definition answers not settable but its setter still sends
    # and stores, and the application's change is refused as for a fixed one.
    m.engine_settable = bool(merged.get("engineSettable", False))
    if m.engine_settable and (m.kind != "attribute" or m.fixed or merged.get("settable", True)):
        raise SchemaError("%s: engineSettable is for an attribute that is not settable and not fixed" % where)
    if m.fixed:
        if m.kind != "attribute":
            raise SchemaError("%s: only an attribute is fixed; a relationship is fixed by settable false" % where)
        m.settable = False
    # A list whose items come only with its owner, when it is created or read: the definition answers that
    # its items cannot be edited, so the application's insert, remove and clear requests are refused.
    m.fixed_items = bool(merged.get("fixedItems", False))
    if m.fixed_items and (m.kind != "relationship" or merged.get("type") != "one_to_many"):
        raise SchemaError("%s: fixedItems is for a one-to-many relationship" % where)
    if m.peer_settable and (m.kind != "relationship" or merged.get("type") != "one_to_one" or m.settable):
        raise SchemaError("%s: peerSettable is for a one-to-one relationship that is not settable" % where)
    if m.store_on_answer and (m.kind != "attribute" or m.fixed):
        raise SchemaError("%s: storeOnAnswer is for an attribute the engine changes" % where)
    # A change from the application that the engine node must hear of: the hook sends the member message
    # (0x40000000 plus the member id) when it stores. Only bool, double and enumeration values travel so.
    m.forwarded = bool(merged.get("forwarded", False))
    if m.forwarded and (m.kind != "attribute" or merged.get("type") not in FORWARDED_ARGUMENTS or m.fixed
                        or m.local or m.store_on_answer or not merged.get("settable", True)):
        raise SchemaError("%s: forwarded is for a bool, double or enum attribute the application changes" % where)
    if m.kind == "attribute":
        key = merged["type"]
        if key == "enum":
            if "enum" not in merged:
                raise SchemaError("%s: an enumeration attribute names its enumeration" % where)
            m.type = ENUM_TYPE
            m.storage = int32_storage(key, merged, where)
            m.field_type = None
            return
        if key not in ATTRIBUTE_TYPES:
            raise SchemaError("%s: unknown type %r" % (where, key))
        m.type = ATTRIBUTE_TYPES[key]
        m.storage = int32_storage(key, merged, where)
        m.field_type = int32_field_type(m.storage) if m.storage else m.type.field
        default = merged.get("default")
        if m.type.array and default is not None:
            # Only the byte array's definition holds a default; elsewhere it would be dropped unseen.
            if key != "byte_array":
                raise SchemaError("%s: %s takes no default" % (where, key))
            if not isinstance(default, list) or any(
                    isinstance(b, bool) or not isinstance(b, int) or not 0 <= b <= 255 for b in default):
                raise SchemaError("%s: a byte array's default is a list of bytes 0 to 255" % where)
    elif m.kind == "relationship":
        m.rel = merged["type"]
        if m.rel not in ("one_to_one", "one_to_many"):
            raise SchemaError("%s: relationship type must be one_to_one or one_to_many" % where)
        m.target = merged.get("target", "object")
        m.ownership = merged.get("ownership", "STRONG" if merged.get("movable") else None)
        if m.ownership not in OWNERSHIPS:
            raise SchemaError("%s: unknown ownership %r" % (where, m.ownership))
        m.movable = bool(merged.get("movable", False))
        if m.movable and (m.rel != "one_to_one" or m.ownership != "STRONG"):
            raise SchemaError("%s: only a STRONG one-to-one relationship is movable" % where)
        m.role = merged.get("role", m.name)
        m.item = camel(merged.get("item") or m.role)
    elif m.kind == "operation":
        m.handled_by = merged.get("handledBy", "application")
        if m.handled_by not in ("application", "engine"):
            raise SchemaError("%s: handledBy is application or engine" % where)
        if m.sync and m.handled_by != "application":
            raise SchemaError("%s: only operations that the application handles are called synchronously" % where)
        m.reducible = bool(merged.get("reducible", False))
        m.stop_reducing = merged.get("stopReducing")
        m.parameters = []
        for p in merged.get("parameters", []):
            unknown = set(p) - PARAMETER_KEYS
            if unknown:
                raise SchemaError("%s: unknown parameter keys %s" % (where, sorted(unknown)))
            if p["type"] not in PARAMETER_TYPES and p["type"] not in ("enum", "object"):
                raise SchemaError("%s: parameter %s has the unknown type %r" % (where, p["name"], p["type"]))
            m.parameters.append(dict(p))
    else:
        raise SchemaError("%s: unknown member kind %r" % (where, m.kind))


def check_document_classes(schema):
    for c in schema.classes:
        for m in c.members:
            where = "%s.%s" % (c.name, m.name)
            if m.kind == "attribute" and m.type is ENUM_TYPE:
                m.enum = schema.find_enum(m.data["enum"], where)
                default = m.data.get("default")
                if default is not None and default not in [v[1] for v in m.enum.values]:
                    raise SchemaError("%s: %s has no value with the ordinal %r" % (where, m.enum.name, default))
            elif m.kind == "relationship":
                if m.target != "object":
                    schema.find_class(m.target, where)
            elif m.kind == "operation":
                for p in m.parameters:
                    if p["type"] == "enum":
                        p["enumSchema"] = schema.find_enum(p["enum"], where)
                    elif p["type"] == "object":
                        p["classSchema"] = None if p.get("target", "object") == "object" else \
                            schema.find_class(p["target"], where)
                if m.stop_reducing is not None:
                    stop = [o for o in c.members if o.kind == "operation" and o.name == m.stop_reducing]
                    if not stop or not stop[0].reducible:
                        raise SchemaError("%s: stopReducing names no reducible operation of the class" % where)
                if m.handled_by == "engine" and not c.hand:
                    raise SchemaError("%s: the engine handles it, so the class needs a hand-written class" % where)
            if m.redefines:
                inherited = [x for a in c.ancestors() for x in a.members if x.name == m.name and not x.redefines]
                if inherited and m.kind == "attribute" and inherited[0].kind == "attribute":
                    # An inherited attribute repeated only to change whether it travels: everything else
                    # (id, type, default, range, flags) stays the parent's.
                    base = inherited[0]
                    ignored = {"transient", "redefines", "description"}
                    if {k: v for k, v in m.data.items() if k not in ignored} != \
                            {k: v for k, v in base.data.items() if k not in ignored} or m.transient == base.transient:
                        raise SchemaError("%s: a redefined attribute changes only its transient flag" % where)
                    m.base_member = base
                    m.base_class = base.owner
                    continue
                if not inherited or m.kind != "relationship" or inherited[0].kind != "relationship":
                    raise SchemaError("%s: only an inherited relationship or attribute can be redefined" % where)
                base = inherited[0]
                if m.id != base.id or m.rel != base.rel or m.ownership != base.ownership or \
                        m.data.get("nullable") != base.data.get("nullable"):
                    raise SchemaError("%s: a narrowed relationship keeps its id, kind, ownership and optional flag" % where)
                m.base_member = base
                m.base_class = base.owner
        names = {"managed_object_ID"}
        mids = {14}
        for m in c.all_members_with_redefinitions():
            if m.name in names or m.id in mids:
                raise SchemaError("%s: member %r or id %d used twice" % (c.name, m.name, m.id))
            names.add(m.name)
            mids.add(m.id)


# ---- C++ text helpers ----

def header_comment(schema):
    return "// Generated by tools/model-gen from model-schema/%s; do not edit.\n" % schema.name


def int_literal(value, bits):
    if bits == 32:
        if value == INT32_MIN:
            return "INT32_MIN"
        if value == INT32_MAX:
            return "INT32_MAX"
    if bits == 64:
        if value == INT64_MIN:
            return "INT64_MIN"
        if value == INT64_MAX:
            return "INT64_MAX"
        return "INT64_C(%d)" % value
    return str(value)


def float_literal(value, suffix):
    text = repr(float(value))
    return text + suffix


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def box(member, key):
    """The boxed default or bound of a numeric or bool attribute, or nullptr."""
    value = member.data.get(key)
    if value is None:
        return "nullptr"
    t = member.type.key
    if t == "bool":
        return "base::core::BoolObject::VALUE_TRUE" if value else "base::core::BoolObject::VALUE_FALSE"
    if t == "int32":
        return "new base::core::Int32(%s)" % int_literal(value, 32)
    if t == "int64":
        return "new base::core::Int64(%s)" % int_literal(value, 64)
    if t == "float":
        return "new base::core::Float(%s)" % float_literal(value, "f")
    if t == "double":
        return "new base::core::Double(%s)" % float_literal(value, "")
    raise SchemaError("%s.%s: %s takes no %s" % (member.owner.name, member.name, t, key))


def definition_constructor_args(member):
    name = cpp_string(member.name)
    transient = "true" if member.transient else "false"
    if member.is_attribute:
        t = member.type
        if t.key == "string":
            default = member.data.get("default")
            has_default = "false" if default is None else "true"
            default_text = "base::core::String::EMPTY" if not default else "base::core::String(%s)" % cpp_string(default)
            content = member.data.get("contentType") or ""
            content_text = "base::core::String::EMPTY" if not content else "base::core::String(%s)" % cpp_string(content)
            return "%s, %d, %s, %s, %s, %s, %d, %d" % (name, member.id, transient, has_default, default_text,
                                                        content_text, member.data.get("minLength", 0),
                                                        member.data.get("maxLength", INT32_MAX))
        if t.key == "bool":
            return "%s, %d, %s, %s" % (name, member.id, transient, box(member, "default"))
        if t.key in ("int32", "int64", "float", "double"):
            return "%s, %d, %s, %s, %s, %s" % (name, member.id, transient, box(member, "default"),
                                               box(member, "min"), box(member, "max"))
        default = member.data.get("default")
        if t.key == "byte_array" and default is not None:
            return "%s, %d, %s, std::vector<unsigned char>{%s}" % (name, member.id, transient,
                                                                   ", ".join(str(b) for b in default))
        return "%s, %d, %s" % (name, member.id, transient)
    ownership = CORE + "Ownership::" + member.ownership
    role = cpp_string(member.role)
    if member.rel == "one_to_one":
        return "%s, %d, %s, %s, %s, %s" % (name, member.id, ownership, role, transient,
                                           "true" if member.data.get("nullable", False) else "false")
    max_count = member.data.get("maxCount")
    return "%s, %d, %s, %s, %s, %d, %s, %d" % (name, member.id, ownership, role, transient,
                                               member.data.get("minCount", 0),
                                               "false" if max_count is None else "true", max_count or 0)


def definition_base(member):
    if member.is_attribute:
        return member.type.definition
    return "OneToOneRelationshipDefinition" if member.rel == "one_to_one" else "OneToManyRelationshipDefinition"


# ---- line wrapping ----

COLUMN_LIMIT = 120


def _groups(line):
    """Parenthesis groups as (open, close, top-level comma positions), outermost and leftmost first."""
    stack = []
    groups = []
    quoted = False
    for i, ch in enumerate(line):
        if ch == '"' and (i == 0 or line[i - 1] != "\\"):
            quoted = not quoted
        if quoted:
            continue
        if ch in "(<" and (ch == "(" or (i > 0 and line[i - 1].isalnum())):
            stack.append([ch, i, []])
        elif ch in ")>" and stack and stack[-1][0] == ("(" if ch == ")" else "<"):
            kind, start, commas = stack.pop()
            if kind == "(":
                groups.append((len(stack), start, i, commas))
        elif ch == "," and stack:
            stack[-1][2].append(i)
    groups.sort(key=lambda g: (g[0], g[1]))
    return [(start, end, commas) for _, start, end, commas in groups]


def wrap_line(line, depth=0):
    if len(line) <= COLUMN_LIMIT or depth > 3:
        return [line]
    indent = line[:len(line) - len(line.lstrip())]
    body = line.strip()
    if body.endswith("}") and " { " in body and not body.startswith("}"):
        head, _, rest = body.partition(" { ")
        inner = rest[:-1].strip()
        result = wrap_line(indent + head + " {", depth + 1)
        result += wrap_line(indent + "    " + inner, depth + 1)
        return result + [indent + "}"]
    if body.startswith("class ") and " : public " in body:
        head, _, base = body.partition(" : public ")
        return [indent + head, indent + "    : public " + base]
    if not indent and ") : " in line:
        # A constructor: its initialiser list goes on the next line.
        head, _, init = line.partition(") : ")
        return wrap_line(head + ")", depth + 1) + wrap_line("    : " + init, depth + 1)
    attempt = _wrap_arguments(line, indent, depth)
    if not indent and "(" in line and (attempt is None or any(len(l) > COLUMN_LIMIT for l in attempt)):
        # A definition whose parameters do not wrap well: the return type goes on a line of its own.
        name_start = line.rfind(" ", 0, line.index("("))
        if name_start > 0 and not line.startswith("return "):
            return [line[:name_start]] + wrap_line(line[name_start + 1:], depth + 1)
    if attempt is not None:
        return attempt
    groups = [g for g in _groups(line) if g[1] > g[0] + 1]
    if groups:
        start = groups[0][0]
        return [line[:start + 1]] + wrap_line(indent + " " * 8 + line[start + 1:].strip(), depth + 1)
    return [line]


def _pack(pieces, first, prefix, tail_length):
    """Pieces packed greedily onto lines that start with first, then prefix."""
    lines = []
    current = first
    fresh = True
    for i, piece in enumerate(pieces):
        extra = tail_length if i == len(pieces) - 1 else 0
        if not fresh and len(current) + 1 + len(piece) + extra > COLUMN_LIMIT:
            lines.append(current.rstrip())
            current = prefix
            fresh = True
        current += ("" if fresh else " ") + piece
        fresh = False
    lines.append(current)
    return lines


def _wrap_arguments(line, indent, depth):
    continuation = indent + " " * 8
    for start, end, commas in _groups(line):
        if not commas:
            continue
        pieces = []
        last = start + 1
        for comma in commas:
            pieces.append(line[last:comma + 1].strip())
            last = comma + 1
        pieces.append(line[last:end].strip())
        head = line[:start + 1]
        tail = line[end:]
        column = len(head)
        if column + max(len(p) for p in pieces) + len(tail) <= COLUMN_LIMIT and column < 80:
            lines = _pack(pieces, head, " " * column, len(tail))
        else:
            lines = [head.rstrip()] + _pack(pieces, continuation, continuation, len(tail))
        lines[-1] += tail
        result = []
        for l in lines:
            result.extend(wrap_line(l, depth + 1) if l != line else [l])
        return result
    return None


def wrap_text(text):
    out = []
    for line in text.split("\n"):
        out.extend(wrap_line(line))
    return "\n".join(out)


class Generator:
    def __init__(self, schema):
        self.s = schema

    # paths

    def gen_include(self, name):
        return "%s/%s.h" % (self.s.output_dir, name)

    def hand_include(self, c):
        return "src/main/model-cpp/%s/%s.h" % (c.area, c.cname)

    def item_type(self, member):
        target = self.s.target_class(member)
        return CORE + "ModelObject" if target is None else target.cname

    def init_members(self, c):
        """Members that initialisers take: attributes and one-to-one targets (lists start empty)."""
        return [m for m in c.members if m.is_attribute or m.rel == "one_to_one"]

    def param_list(self, members):
        parts = []
        for m in members:
            if m.is_attribute:
                parts.append("%s %s" % (m.type.param, m.param))
            else:
                parts.append("%s* %s" % (self.item_type(m), m.param))
        return ", ".join(parts)

    def core_object_class(self, owner="this"):
        return "%s->getModel()->getCoreModuleDefinition()->getObjectClassDefinition()" % owner

    # ---- XClass.h ----

    def class_header(self, c):
        s = self.s
        out = [header_comment(s), "#pragma once\n\n"]
        includes = set()
        if c.parent:
            includes.add(self.gen_include(c.parent.cname + "Class"))
        else:
            includes.add("pindra/core/ObjectClassDefinition.h")
        for m in c.members:
            includes.add("pindra/core/%s.h" % definition_base(m))
            if not m.is_attribute:
                includes.add("pindra/core/Ownership.h")
        out.extend('#include "%s"\n' % i for i in sorted(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        base = (c.parent.cname + "Class") if c.parent else CORE + "ObjectClassDefinition"
        X = c.cname + "Class"
        out.append("class %s : public %s {\npublic:\n" % (X, base))
        for m in c.members:
            out.append("    class %s;\n" % m.nested)
        if c.members:
            out.append("\n")
        out.append("    %s();\n" % X)
        out.append("    %s(base::core::String const& name, int32_t id);\n" % X)
        out.append("    ~%s() override;\n" % X)
        out.append("    static %s* getInstance();\n\n" % X)
        out.append("    bool isAbstract() const override { return %s; }\n" % ("true" if c.abstract else "false"))
        out.append("    bool hasDefaultConstructor() const override { return %s; }\n"
                   % ("true" if c.new_instance else "false"))
        if c.new_instance or self.inherits_new_instance(c):
            out.append("    base::core::SmartPtr<%sModelObject> newInstance() const override;\n" % CORE)
        if not c.abstract or self.inherits_allocate(c):
            out.append("    %sModelObject* allocate() const override;\n" % CORE)
        out.append("    void initParentClass() override;\n")
        if c.members:
            out.append("    void addMembers() override;\n\n")
            for m in c.members:
                out.append("    virtual %s* create%sDefinition() const;\n" % (m.nested, m.cname))
            out.append("\n")
            for m in c.members:
                out.append("    %s* get%s() const { return %s.get(); }\n" % (m.nested, m.nested, m.field))
            out.append("\nprivate:\n")
            for m in c.members:
                out.append("    base::core::SmartPtr<%s> %s;\n" % (m.nested, m.field))
        out.append("};\n")
        for m in c.members:
            out.append("\n")
            out.append(self.nested_declaration(c, m))
        out.append("\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def inherits_new_instance(self, c):
        """A class below one with newInstance answers with the framework's refusal, not its parent's object."""
        return not c.new_instance and any(a.new_instance for a in c.ancestors())

    def inherits_allocate(self, c):
        return c.abstract and any(not a.abstract for a in c.ancestors())

    def nested_declaration(self, c, m):
        X = c.cname + "Class"
        mo = CORE + "ModelObject"
        lines = ["class %s::%s : public %s%s {\npublic:\n" % (X, m.nested, CORE, definition_base(m)),
                 "    %s();\n" % m.nested,
                 "    %sClassDefinition* getDeclaringClass() const override;\n" % CORE,
                 "    base::core::SmartPtr<%sMember> getMember(%s const* object) const override;\n" % (CORE, mo)]
        if not m.observable:
            lines.append("    bool isObservable() const override { return false; }\n")
        if m.is_attribute:
            if not m.settable:
                lines.append("    bool isSettable() const override { return false; }\n")
            if not m.reducible:
                lines.append("    bool canChangesBeReduced() const override { return false; }\n")
            t = m.type
            if t.array:
                lines.append("    %s* getFieldPointer(%s const* object) const override;\n" % (t.field, mo))
            else:
                ret = t.field if t.key != "int32" else "int32_t"
                lines.append("    %s %s(%s const* object) const override;\n" % (ret, t.getter, mo))
                lines.append("    void initValue(%s* object, %s value) const override;\n" % (mo, t.param))
                if t.key == "string":
                    lines.append("    void moveInitValue(%s* object, base::core::String&& value) const override;\n" % mo)
        else:
            lines.append("    %sClassDefinition* getToClass() const override;\n" % CORE)
            if m.rel == "one_to_one":
                if not m.settable:
                    lines.append("    bool isSettable() const override { return false; }\n")
                lines.append("    base::core::Object* getValue(%s const* object) const override;\n" % mo)
                lines.append("    void* getFieldPointer(%s const* object) const override;\n" % mo)
            else:
                self.list_declarations(lines, mo, "deleteSubHierarchy")
        lines.append("};\n")
        return "".join(lines)

    def list_declarations(self, lines, mo, deleted):
        """The overrides of a to-many relationship's definition, in the order the sources define them."""
        lines.append("    uint64_t getCount(%s const* object) const override;\n" % mo)
        lines.append("    %s* getValueAt(%s const* object, uint64_t index) const override;\n" % (mo, mo))
        lines.append("    void* getFieldPointer(%s const* object) const override;\n" % mo)
        lines.append("    int64_t indexOf(%s const* object, %s const* item) const override;\n" % (mo, mo))
        lines.append("    void doAddItem(%s* object, %s* item, unsigned long index) const override;\n" % (mo, mo))
        lines.append("    void doRemoveItem(%s* object, %s* item, unsigned long index, bool %s) "
                     "const override;\n" % (mo, mo, deleted))
        lines.append("    void doRemoveAllItems(%s* object) const override;\n" % mo)

    # ---- XClass.cpp ----

    def class_source(self, c):
        s = self.s
        X = c.cname + "Class"
        B = c.cname + "Base"
        mo = CORE + "ModelObject"
        out = [header_comment(s)]
        includes = {self.gen_include(X), self.gen_include(s.module_class)}
        if c.members or not c.abstract:
            includes.add(self.hand_include(c))
        if any(not m.is_attribute for m in c.members) or not c.parent:
            includes.add("pindra/core/CoreModuleDefinition.h")
            includes.add("pindra/core/Model.h")
        for m in c.members:
            if m.is_attribute:
                includes.add("pindra/core/%s.h" % m.type.view)
                if m.type.key == "string":
                    includes.add("<utility>")
                if m.type.key in ("bool", "int32", "int64", "float", "double") and any(
                        m.data.get(k) is not None for k in ("default", "min", "max")):
                    includes.add("base/core/BoxedValues.h")
            else:
                target = s.target_class(m)
                if target:
                    includes.add(self.gen_include(target.cname + "Class"))
                if m.rel == "one_to_many":
                    includes.add(self.hand_include(target) if target else "pindra/core/ModelObject.h")
        if c.new_instance or self.inherits_new_instance(c):
            includes.add(self.hand_include(c))
        if self.inherits_allocate(c) or self.inherits_new_instance(c):
            pass
        if any(m.is_attribute and m.type.key in ("int32", "int64") for m in c.members):
            includes.add("<cstdint>")
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        base = (c.parent.cname + "Class") if c.parent else CORE + "ObjectClassDefinition"
        out.append("%s::%s() : %s(%s, %d) {}\n\n" % (X, X, base, cpp_string(c.name), c.id))
        out.append("%s::%s(base::core::String const& name, int32_t id) : %s(name, id) {}\n\n" % (X, X, base))
        out.append("%s::~%s() {\n" % (X, X))
        for m in reversed(c.members):
            out.append("    %s = nullptr;\n" % m.field)
        out.append("}\n\n")
        out.append("%s* %s::getInstance() {\n    return %s::getInstance()->get%s();\n}\n\n"
                   % (X, X, s.module_class, X))
        if c.new_instance:
            out.append("base::core::SmartPtr<%s> %s::newInstance() const {\n    return %s::create();\n}\n\n"
                       % (mo, X, c.cname))
        elif self.inherits_new_instance(c):
            out.append("base::core::SmartPtr<%s> %s::newInstance() const {\n    return ClassDefinition::newInstance();\n}\n\n"
                       % (mo, X))
        if not c.abstract:
            out.append("%s* %s::allocate() const {\n    return new %s;\n}\n\n" % (mo, X, c.cname))
        elif self.inherits_allocate(c):
            out.append("%s* %s::allocate() const {\n    return ClassDefinition::allocate();\n}\n\n" % (mo, X))
        if c.parent:
            out.append("void %s::initParentClass() {\n    setParentClass(%s::getInstance()->get%sClass());\n}\n\n"
                       % (X, s.module_class, c.parent.cname))
        else:
            out.append("void %s::initParentClass() {\n    setParentClass(%s);\n}\n\n" % (X, self.core_object_class()))
        if c.members:
            out.append("void %s::addMembers() {\n    %s::addMembers();\n" % (X, base))
            for m in c.members:
                out.append("    %s = create%sDefinition();\n    addMember(%s.get());\n" % (m.field, m.cname, m.field))
            out.append("}\n\n")
            for m in c.members:
                out.append("%s::%s* %s::create%sDefinition() const {\n    return new %s;\n}\n\n"
                           % (X, m.nested, X, m.cname, m.nested))
        for m in c.members:
            out.append(self.nested_source(c, m))
        text = "".join(out).rstrip("\n") + "\n"
        return text + "\n} // namespace %s\n" % s.namespace

    def include_lines(self, includes):
        system = sorted(i for i in includes if i.startswith("<"))
        local = sorted(i for i in includes if not i.startswith("<"))
        lines = ['#include "%s"\n' % i for i in local]
        if system:
            lines.append("\n")
            lines.extend("#include %s\n" % i for i in system)
        return lines

    def nested_source(self, c, m):
        s = self.s
        X = c.cname + "Class"
        B = c.cname + "Base"
        N = "%s::%s" % (X, m.nested)
        mo = CORE + "ModelObject"
        out = ["%s::%s() : %s(%s) {}\n\n" % (N, m.nested, definition_base(m), definition_constructor_args(m)),
               "%sClassDefinition* %s::getDeclaringClass() const {\n    return %s::getInstance();\n}\n\n"
               % (CORE, N, X)]
        cast = "static_cast<%s const*>(object)" % B
        mutable = "const_cast<%s*>(%s)" % (B, cast)
        if m.is_attribute:
            t = m.type
            out.append("base::core::SmartPtr<%sMember> %s::getMember(%s const* object) const {\n"
                       "    return base::core::SmartPtr<%sMember>(new %s%s(object, this));\n}\n\n"
                       % (CORE, N, mo, CORE, CORE, t.view))
            if t.array:
                out.append("%s* %s::getFieldPointer(%s const* object) const {\n    return &%s->%s;\n}\n\n"
                           % (t.field, N, mo, mutable, m.field))
            else:
                ret = t.field if t.key != "int32" else "int32_t"
                out.append("%s %s::%s(%s const* object) const {\n    return %s->%s;\n}\n\n"
                           % (ret, N, t.getter, mo, cast, m.field))
                value = "static_cast<%s>(value)" % m.field_type if m.storage else "value"
                out.append("void %s::initValue(%s* object, %s value) const {\n    static_cast<%s*>(object)->%s = %s;\n}\n\n"
                           % (N, mo, t.param, B, m.field, value))
                if t.key == "string":
                    out.append("void %s::moveInitValue(%s* object, base::core::String&& value) const {\n"
                               "    static_cast<%s*>(object)->%s = std::move(value);\n}\n\n" % (N, mo, B, m.field))
            return "".join(out)
        target = s.target_class(m)
        to_class = ("%sClass::getInstance()" % target.cname) if target else self.core_object_class("getDeclaringClass()")
        out.append("%sClassDefinition* %s::getToClass() const {\n    return %s;\n}\n\n" % (CORE, N, to_class))
        out.append("base::core::SmartPtr<%sMember> %s::getMember(%s const* object) const {\n"
                   "    return base::core::SmartPtr<%sMember>(&%s->%sRelationship);\n}\n\n"
                   % (CORE, N, mo, CORE, mutable, m.field))
        if m.rel == "one_to_one":
            out.append("base::core::Object* %s::getValue(%s const* object) const {\n    return %s->%s.get();\n}\n\n"
                       % (N, mo, cast, m.field))
            out.append("void* %s::getFieldPointer(%s const* object) const {\n    return &%s->%s;\n}\n\n"
                       % (N, mo, mutable, m.field))
            return "".join(out)
        item = self.item_type(m)
        self.list_accessors(out, N, mo, cast, mutable, m.field, m.ownership == "WEAK")
        down = "static_cast<%s*>(item)" % item if target else "item"
        out.append("void %s::doAddItem(%s* object, %s* item, unsigned long index) const {\n"
                   "    static_cast<%s*>(object)->doAdd%s(%s, index);\n}\n\n" % (N, mo, mo, B, m.item, down))
        out.append("void %s::doRemoveItem(%s* object, %s* item, unsigned long index, bool) const {\n"
                   "    static_cast<%s*>(object)->doRemove%s(%s, index);\n}\n\n" % (N, mo, mo, B, m.item, down))
        out.append("void %s::doRemoveAllItems(%s* object) const {\n    static_cast<%s*>(object)->doClear%s();\n}\n\n"
                   % (N, mo, B, m.cname))
        return "".join(out)

    def list_accessors(self, out, N, mo, cast, mutable, field, weak=False):
        """The read side of a to-many relationship's definition: count, item at, field, index of."""
        get = "" if weak else ".get()"
        out.append("uint64_t %s::getCount(%s const* object) const {\n    return %s->%s.size();\n}\n\n"
                   % (N, mo, cast, field))
        out.append("%s* %s::getValueAt(%s const* object, uint64_t index) const {\n"
                   "    auto const& items = %s->%s;\n"
                   "    return index < items.size() ? items[index]%s : nullptr;\n}\n\n"
                   % (mo, N, mo, cast, field, get))
        out.append("void* %s::getFieldPointer(%s const* object) const {\n    return &%s->%s;\n}\n\n"
                   % (N, mo, mutable, field))
        out.append("int64_t %s::indexOf(%s const* object, %s const* item) const {\n"
                   "    auto const& items = %s->%s;\n"
                   "    for (size_t i = 0; i < items.size(); ++i)\n"
                   "        if (items[i]%s == item)\n"
                   "            return static_cast<int64_t>(i);\n"
                   "    return -1;\n}\n\n" % (N, mo, mo, cast, field, get))

    # ---- XBase.h ----

    def base_header(self, c):
        s = self.s
        X = c.cname + "Class"
        B = c.cname + "Base"
        out = [header_comment(s), "#pragma once\n\n"]
        includes = set()
        includes.add(self.hand_include(c.parent) if c.parent else "pindra/core/ModelObject.h")
        forwards = set()
        for m in c.members:
            if m.is_attribute:
                includes.add("pindra/core/%s.h" % m.type.view)
                if m.type.array:
                    includes.add("<vector>")
                if m.type.key == "UUID":
                    includes.add("base/core/UUID.h")
                if m.field_type.endswith("_t") or m.type.key in ("int32", "int64"):
                    includes.add("<cstdint>")
            else:
                includes.add("pindra/core/%s.h" % ("OneToOneRelationship" if m.rel == "one_to_one"
                                                   else "OneToManyRelationship"))
                if m.rel == "one_to_many":
                    includes.add("<vector>")
                target = s.target_class(m)
                if target:
                    forwards.add(target.cname)
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        forwards.add(X)
        for f in sorted(forwards):
            out.append("class %s;\n" % f)
        out.append("\n")
        base = c.parent.cname if c.parent else CORE + "ModelObject"
        out.append("class %s : public %s {\npublic:\n" % (B, base))
        out.append("    %s();\n    ~%s() override;\n\n" % (B, B))
        out.append("    %sClassDefinition* getDefinition() const override;\n" % CORE)
        out.append("    void afterAllocation() override;\n")
        init = self.init_members(c)
        out.append("    void init%sProperties(%s);\n" % (c.cname, self.param_list(init)))
        for m in c.members:
            out.append("\n")
            out.append(self.base_member_declarations(m))
        if c.members:
            out.append("\nprivate:\n    friend class %s;\n\n" % X)
            for m in c.members:
                if m.is_attribute:
                    initial = ""
                    if not m.type.array and m.type.key not in ("string", "UUID"):
                        initial = " = false" if m.type.key == "bool" else " = 0"
                    out.append("    %s %s%s;\n" % (m.field_type, m.field, initial))
                elif m.rel == "one_to_one":
                    out.append("    base::core::SmartPtr<%sModelObject> %s;\n" % (CORE, m.field))
                    out.append("    %sOneToOneRelationship %sRelationship;\n" % (CORE, m.field))
                elif m.ownership == "WEAK":
                    out.append("    std::vector<%sModelObject*> %s;\n" % (CORE, m.field))
                    out.append("    %sOneToManyRelationship %sRelationship;\n" % (CORE, m.field))
                else:
                    out.append("    std::vector<base::core::SmartPtr<%sModelObject>> %s;\n" % (CORE, m.field))
                    out.append("    %sOneToManyRelationship %sRelationship;\n" % (CORE, m.field))
        out.append("};\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def base_member_declarations(self, m):
        lines = []
        if m.is_attribute:
            t = m.type
            if t.array:
                lines.append("    %s const& get%s() const { return %s; }\n" % (t.field, m.cname, m.field))
            elif m.storage:
                lines.append("    int32_t get%s() const { return %s; }\n" % (m.cname, m.field))
            elif t.key in ("string", "UUID"):
                lines.append("    %s const& get%s() const { return %s; }\n" % (t.field, m.cname, m.field))
            else:
                lines.append("    %s get%s() const { return %s; }\n" % (t.field, m.cname, m.field))
            lines.append("    base::core::SmartPtr<%s%s> get%sAttribute() const;\n" % (CORE, t.view, m.cname))
            return "".join(lines)
        item = self.item_type(m)
        if m.rel == "one_to_one":
            lines.append("    %s* get%s() const;\n" % (item, m.cname))
            lines.append("    %sOneToOneRelationship* get%sRelationship() const;\n" % (CORE, m.cname))
            return "".join(lines)
        I = m.item
        lines.append("    %sOneToManyRelationship* get%sRelationship() const;\n" % (CORE, m.cname))
        lines.append("    // The list holds one reference per item; the items keep their parent (the list only shares them).\n")
        lines.append("    virtual uint64_t get%sCount() const;\n" % I)
        lines.append("    // Null past the end.\n")
        lines.append("    virtual %s* get%sAt(uint64_t index) const;\n" % (item, I))
        lines.append("    // The position of the first entry that is this object, or the count when there is none.\n")
        lines.append("    virtual uint64_t get%sIndex(%s const* %s) const;\n" % (I, item, lower_camel(m.item)))
        lines.append("    void add%s(%s* %s);\n" % (I, item, lower_camel(m.item)))
        lines.append("    virtual void add%s(%s* %s, uint64_t index);\n" % (I, item, lower_camel(m.item)))
        lines.append("    // An object that is not in the list is left alone.\n")
        lines.append("    void remove%s(%s* %s);\n" % (I, item, lower_camel(m.item)))
        lines.append("    virtual void clear%s();\n" % m.cname)
        lines.append("    virtual void doAdd%s(%s* %s, uint64_t index);\n" % (I, item, lower_camel(m.item)))
        lines.append("    virtual void doRemove%s(%s* %s, uint64_t index);\n" % (I, item, lower_camel(m.item)))
        lines.append("    virtual void doClear%s();\n" % m.cname)
        return "".join(lines)

    # ---- XBase.cpp ----

    def base_source(self, c):
        s = self.s
        X = c.cname + "Class"
        B = c.cname + "Base"
        out = [header_comment(s)]
        includes = {self.gen_include(B), self.gen_include(X)}
        for m in c.members:
            if not m.is_attribute and m.rel == "one_to_one" and m.ownership == "STRONG":
                includes.add("pindra/protocol/ModelObjectFactory.h")
            if not m.is_attribute:
                target = s.target_class(m)
                if target:
                    includes.add(self.hand_include(target))
                if m.rel == "one_to_many":
                    includes.add("base/core/Assert.h")
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        out.append("%s::%s() = default;\n\n" % (B, B))
        owned = [m for m in c.members if not m.is_attribute and m.rel == "one_to_one" and m.ownership == "STRONG"]
        if owned:
            # A target that outlives this object must not keep pointing at the relationship value inside it.
            out.append("%s::~%s() {\n" % (B, B))
            for m in owned:
                out.append("    releaseOwnedTarget(%s.get(), &%sRelationship);\n" % (m.field, m.field))
            out.append("}\n\n")
        else:
            out.append("%s::~%s() = default;\n\n" % (B, B))
        out.append("%sClassDefinition* %s::getDefinition() const {\n    return %s::getInstance();\n}\n\n"
                   % (CORE, B, X))
        rels = [m for m in c.members if not m.is_attribute]
        out.append("void %s::afterAllocation() {\n" % B)
        if c.parent:
            out.append("    %s::afterAllocation();\n" % c.parent.cname)
        if rels:
            out.append("    %s* definition = %s::getInstance();\n" % (X, X))
            for m in rels:
                # init() binds and pins: the value object lives and dies with this object.
                out.append("    %sRelationship.init(this, definition->get%s());\n" % (m.field, m.nested))
        out.append("}\n\n")
        init = self.init_members(c)
        out.append("void %s::init%sProperties(%s) {\n" % (B, c.cname, self.param_list(init)))
        for m in init:
            if m.is_attribute:
                value = "static_cast<%s>(%s)" % (m.field_type, m.param) if m.storage else m.param
                out.append("    %s = %s;\n" % (m.field, value))
            elif m.ownership == "STRONG":
                out.append("    assignOwnedTarget(%s, %s, &%sRelationship);\n" % (m.field, m.param, m.field))
            else:
                out.append("    %s = %s;\n" % (m.field, m.param))
        if not init:
            out.append("    // No members to assign.\n")
        out.append("}\n\n")
        for m in c.members:
            out.append(self.base_member_source(c, m))
        text = "".join(out).rstrip("\n") + "\n"
        return text + "\n} // namespace %s\n" % s.namespace

    def base_member_source(self, c, m):
        X = c.cname + "Class"
        B = c.cname + "Base"
        if m.is_attribute:
            return ("base::core::SmartPtr<%s%s> %s::get%sAttribute() const {\n"
                    "    return base::core::SmartPtr<%s%s>(new %s%s(this, %s::getInstance()->get%s()));\n}\n\n"
                    % (CORE, m.type.view, B, m.cname, CORE, m.type.view, CORE, m.type.view, X, m.nested))
        item = self.item_type(m)
        target = self.s.target_class(m)
        down = (lambda e: "static_cast<%s*>(%s)" % (item, e)) if target else (lambda e: e)
        rel_type = "OneToOneRelationship" if m.rel == "one_to_one" else "OneToManyRelationship"
        out = ["%s%s* %s::get%sRelationship() const {\n    return const_cast<%s%s*>(&%sRelationship);\n}\n\n"
               % (CORE, rel_type, B, m.cname, CORE, rel_type, m.field)]
        if m.rel == "one_to_one":
            out.append("%s* %s::get%s() const {\n    return %s;\n}\n\n" % (item, B, m.cname, down(m.field + ".get()")))
            return "".join(out)
        I = m.item
        p = lower_camel(m.item)
        self.base_list_getters(out, B, m, item, down)
        out.append("void %s::add%s(%s* %s) {\n    add%s(%s, get%sCount());\n}\n\n" % (B, I, item, p, I, p, I))
        out.append("void %s::add%s(%s* %s, uint64_t index) {\n    doAdd%s(%s, index);\n}\n\n" % (B, I, item, p, I, p))
        out.append("void %s::remove%s(%s* %s) {\n"
                   "    uint64_t index = get%sIndex(%s);\n"
                   "    if (index < get%sCount())\n"
                   "        doRemove%s(%s, index);\n}\n\n" % (B, I, item, p, I, p, I, I, p))
        out.append("void %s::clear%s() {\n    doClear%s();\n}\n\n" % (B, m.cname, m.cname))
        out.append("void %s::doAdd%s(%s* %s, uint64_t index) {\n"
                   "    if (index > %s.size())\n"
                   "        QUENDA_ILLEGAL_STATE(\"Cannot insert into %s at an index beyond its end\");\n"
                   "    aboutToInsertItem(&%sRelationship, %s, static_cast<unsigned long>(index));\n"
                   "    %s.emplace(%s.begin() + static_cast<std::ptrdiff_t>(index), %s);\n}\n\n"
                   % (B, I, item, p, m.field, m.name, m.field, p, m.field, m.field, p))
        # Nothing is deleted when a shared entry goes: the flag of the hook says so.
        out.append("void %s::doRemove%s(%s* %s, uint64_t index) {\n"
                   "    if (index >= %s.size() || %s[index].get() != %s)\n"
                   "        QUENDA_ILLEGAL_STATE(\"The item to remove is not at that index of %s\");\n"
                   "    aboutToRemoveItem(&%sRelationship, %s, static_cast<unsigned long>(index), false);\n"
                   "    %s.erase(%s.begin() + static_cast<std::ptrdiff_t>(index));\n}\n\n"
                   % (B, I, item, p, m.field, m.field, p, m.name, m.field, p, m.field, m.field))
        out.append("void %s::doClear%s() {\n"
                   "    if (%s.empty())\n"
                   "        return;\n"
                   "    aboutToRemoveAllItems(&%sRelationship);\n"
                   "    %s.clear();\n}\n\n" % (B, m.cname, m.field, m.field, m.field))
        return "".join(out)

    def base_list_getters(self, out, B, m, item, down):
        """The storage's typed reads of a list: count, item at (null past the end), index (count when absent)."""
        I = m.item
        p = lower_camel(m.item)
        get = "" if m.ownership == "WEAK" else ".get()"
        out.append("uint64_t %s::get%sCount() const {\n    return %s.size();\n}\n\n" % (B, I, m.field))
        out.append("%s* %s::get%sAt(uint64_t index) const {\n    return index < %s.size() ? %s : nullptr;\n}\n\n"
                   % (item, B, I, m.field, down("%s[index]%s" % (m.field, get))))
        out.append("uint64_t %s::get%sIndex(%s const* %s) const {\n"
                   "    uint64_t index = 0;\n"
                   "    while (index < %s.size() && %s[index]%s != %s)\n"
                   "        ++index;\n"
                   "    return index;\n}\n\n" % (B, I, item, p, m.field, m.field, get, p))

    # ---- module ----

    def module_header_start(self):
        """The module header up to the forward declarations of its class definitions."""
        s = self.s
        out = [header_comment(s), "#pragma once\n\n", '#include "pindra/core/ModuleDefinition.h"\n\n',
               "namespace pindra::core {\nclass Model;\n} // namespace pindra::core\n\n",
               "namespace %s {\n\n" % s.namespace]
        for c in s.classes:
            out.append("class %sClass;\n" % c.cname)
        return out

    def module_header(self):
        s = self.s
        M = s.module_class
        out = self.module_header_start()
        out.append("\n// The module %s: %d class definitions, built once and read without locks afterwards.\n"
                   % (cpp_string(s.name), len(s.classes)))
        out.append("class %s : public %sModuleDefinition {\npublic:\n" % (M, CORE))
        out.append("    // Registers the module in the model unless an instance exists anywhere in the process.\n")
        out.append("    static void registerModule(%sModel* model);\n" % CORE)
        out.append("    // Null before registration and after destruction.\n")
        out.append("    static %s* getInstance() { return sInstance; }\n" % M)
        out.append("    static bool hasBeenRegistered() { return sInstance != nullptr; }\n\n")
        out.append("    %s();\n    ~%s() override;\n\n" % (M, M))
        out.append("    // The dependency, then the three definition phases over every class in registration order.\n")
        out.append("    void init();\n\n")
        for c in s.classes:
            out.append("    %sClass* get%sClass() const { return m%sClass.get(); }\n" % (c.cname, c.cname, c.cname))
        out.append("\nprivate:\n")
        out.append("    template <class T> void add(base::core::SmartPtr<T>& field);\n")
        out.append("    void releaseClasses();\n\n")
        out.append("    static %s* sInstance;\n\n" % M)
        for c in s.classes:
            out.append("    base::core::SmartPtr<%sClass> m%sClass;\n" % (c.cname, c.cname))
        out.append("};\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def module_source(self):
        s = self.s
        M = s.module_class
        out = [header_comment(s)]
        includes = {self.gen_include(M), "pindra/core/CoreModuleDefinition.h", "pindra/core/Model.h"}
        for c in s.classes:
            includes.add(self.gen_include(c.cname + "Class"))
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        out.append("%s* %s::sInstance = nullptr;\n\n" % (M, M))
        out.append("void %s::registerModule(%sModel* model) {\n" % (M, CORE))
        out.append("    if (sInstance)\n        return;\n")
        out.append("    base::core::SmartPtr<%s> module(new %s);\n" % (M, M))
        out.append("    model->registerModule(module.get());\n")
        out.append("    module->init();\n}\n\n")
        out.append("template <class T> void %s::add(base::core::SmartPtr<T>& field) {\n" % M)
        out.append("    field = new T;\n    registerClass(field.get());\n}\n\n")
        out.append("%s::%s() : ModuleDefinition(%s) {\n" % (M, M, cpp_string(s.name)))
        out.append("    sInstance = this;\n")
        out.append("    try {\n")
        for c in s.classes:
            out.append("        add(m%sClass);\n" % c.cname)
        out.append("    } catch (...) {\n        releaseClasses();\n        sInstance = nullptr;\n        throw;\n    }\n}\n\n")
        out.append("%s::~%s() {\n    sInstance = nullptr;\n    releaseClasses();\n}\n\n" % (M, M))
        out.append("// Last registered first.\nvoid %s::releaseClasses() {\n" % M)
        for c in reversed(s.classes):
            out.append("    m%sClass = nullptr;\n" % c.cname)
        out.append("}\n\n")
        out.append("void %s::init() {\n" % M)
        out.append("    addDependency(getModel()->getCoreModuleDefinition());\n")
        self.init_classes(out)
        out.append("}\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def init_classes(self, out):
        """In the module's init(), every class definition runs each phase before any runs the next."""
        out.append("    %sObjectClassDefinition* const classes[] = {\n" % CORE)
        for c in self.s.classes:
            out.append("        m%sClass.get(),\n" % c.cname)
        out.append("    };\n")
        for phase in ("initParentClass", "addMembers", "addInvariants"):
            out.append("    for (%sObjectClassDefinition* definition : classes)\n        definition->%s();\n"
                       % (CORE, phase))

    # ---- all files ----

    def files(self):
        return {name: wrap_text(text) for name, text in self.raw_files().items()}

    def raw_files(self):
        return self.class_and_module_files({})

    def class_and_module_files(self, result):
        """Adds the four files of every class and the module's two."""
        for c in self.s.classes:
            result[c.cname + "Class.h"] = self.class_header(c)
            result[c.cname + "Class.cpp"] = self.class_source(c)
            result[c.cname + "Base.h"] = self.base_header(c)
            result[c.cname + "Base.cpp"] = self.base_source(c)
        result[self.s.module_class + ".h"] = self.module_header()
        result[self.s.module_class + ".cpp"] = self.module_source()
        return result

    # ---- registry listing ----

    def registry(self):
        """Classes by id with their full member lists and settings, as the protocol test prints them from the
        model: a schema change shows in review as a change of this listing."""
        out = []
        for c in self.s.classes:
            parent = ("%s.%s" % (self.s.name, c.parent.name)) if c.parent else "core.object"
            out.append("class %d %s.%s parent=%s abstract=%s newInstance=%s\n"
                       % (c.id, self.s.name, c.name, parent, str(c.abstract).lower(), str(c.new_instance).lower()))
            out.append("  member 14 managed_object_ID int32 transient default=none min=none max=none\n")
            for m in c.all_members():
                out.append("  member %d %s %s\n" % (m.id, m.name, self.registry_details(m)))
        return "".join(out)

    def registry_details(self, m):
        words = []
        if m.is_attribute:
            words.append(m.type.key)
        else:
            words.append(m.rel)
        if m.transient:
            words.append("transient")
        if m.is_attribute:
            key = m.type.key
            if key in ("int32", "int64"):
                for k in ("default", "min", "max"):
                    value = m.data.get(k)
                    words.append("%s=%s" % (k, "none" if value is None else value))
            elif key in ("float", "double"):
                for k in ("default", "min", "max"):
                    value = m.data.get(k)
                    words.append("%s=%s" % (k, "none" if value is None else "%g" % value))
            elif key == "bool":
                value = m.data.get("default")
                words.append("default=%s" % ("none" if value is None else str(bool(value)).lower()))
            elif key == "string":
                value = m.data.get("default")
                words.append("default=%s" % ("none" if value is None else '"%s"' % value))
                words.append("length=%d..%d" % (m.data.get("minLength", 0), m.data.get("maxLength", INT32_MAX)))
            elif key == "byte_array" and m.data.get("default") is not None:
                words.append("default=[%s]" % ",".join(str(b) for b in m.data["default"]))
            return " ".join(words)
        target = self.s.target_class(m)
        words.append("target=%s" % ("%s.%s" % (self.s.name, target.name) if target else "core.object"))
        words.append("ownership=%s" % m.ownership.lower())
        words.append("role=%s" % m.role)
        if m.rel == "one_to_one":
            words.append("nullable" if m.data.get("nullable", False) else "required")
        else:
            max_count = m.data.get("maxCount")
            words.append("count=%d..%s" % (m.data.get("minCount", 0), "*" if max_count is None else max_count))
        return " ".join(words)

    # ---- scaffolding of the hand-written layer ----

    def scaffold(self, root):
        written = []
        for c in self.s.classes:
            directory = os.path.join(root, "src/main/model-cpp", c.area)
            header = os.path.join(directory, c.cname + ".h")
            source = os.path.join(directory, c.cname + ".cpp")
            if os.path.exists(header) or os.path.exists(source):
                continue
            os.makedirs(directory, exist_ok=True)
            with open(header, "w", encoding="utf-8") as handle:
                handle.write(wrap_text(self.scaffold_header(c)))
            with open(source, "w", encoding="utf-8") as handle:
                handle.write(wrap_text(self.scaffold_source(c)))
            written.append(header)
        return written

    def all_init_members(self, c):
        result = []
        for a in list(reversed(c.ancestors())) + [c]:
            result.extend(self.init_members(a))
        return result

    def scaffold_header(self, c):
        X = c.cname
        params = self.param_list(self.all_init_members(c))
        out = ["#pragma once\n\n", '#include "%s"\n\n' % self.gen_include(X + "Base"),
               "namespace %s {\n\n" % self.s.namespace,
               "class %s : public %sBase {\npublic:\n" % (X, X),
               "    %s() = default;\n    ~%s() override = default;\n\n" % (X, X),
               "    // Assigns the members, inherited ones first.\n",
               "    void init%s(%s);\n" % (X, params)]
        if not c.abstract:
            out.append("    static base::core::SmartPtr<%s> create(%s);\n" % (X, params))
        out.append("};\n\n} // namespace %s\n" % self.s.namespace)
        return "".join(out)

    def scaffold_source(self, c):
        X = c.cname
        all_members = self.all_init_members(c)
        params = self.param_list(all_members)
        out = ['#include "%s"\n' % self.hand_include(c)]
        if not c.abstract:
            out.append('\n#include "pindra/protocol/ModelObjectFactory.h"\n')
        out.append("\nnamespace %s {\n\n" % self.s.namespace)
        out.append("void %s::init%s(%s) {\n" % (X, X, params))
        if c.parent:
            inherited = [m.param for m in self.all_init_members(c.parent)]
            out.append("    init%s(%s);\n" % (c.parent.cname, ", ".join(inherited)))
        if self.init_members(c) or not c.parent:
            out.append("    init%sProperties(%s);\n" % (X, ", ".join(m.param for m in self.init_members(c))))
        out.append("}\n")
        if not c.abstract:
            args = "".join(", " + m.param for m in all_members)
            out.append("\nbase::core::SmartPtr<%s> %s::create(%s) {\n" % (X, X, params))
            out.append("    return createModelObject<%s>(&%s::init%s%s);\n}\n" % (X, X, X, args))
        out.append("\n} // namespace %s\n" % self.s.namespace)
        return "".join(out)


# ---- the document and configuration models ----

PARAMETER_VALUES = {
    # type: (C++ parameter, boxing of `v`, cast target, unboxing of `a`)
    "bool": ("bool", "base::core::BoolObject::get(%s)", "base::core::BoolObject", "%s->getValue()"),
    "int32": ("int32_t", "new base::core::Int32(%s)", "base::core::Integer", "%s->getInt32Value()"),
    "int64": ("int64_t", "new base::core::Int64(%s)", "base::core::Integer", "%s->getInt64Value()"),
    "float": ("float", "new base::core::Float(%s)", "base::core::Number", "%s->getFloatValue()"),
    "double": ("double", "new base::core::Double(%s)", "base::core::Number", "%s->getDoubleValue()"),
    "string": ("base::core::String const&", "new base::core::Value<base::core::String>(%s)",
               "base::core::Value<base::core::String>", "%s->getValue()"),
    "byte_array": ("std::vector<unsigned char> const&", "new base::core::Vector<unsigned char>(%s)",
                   "base::core::Vector<unsigned char>", "%s->getValue()"),
    "int32_array": ("std::vector<int32_t> const&", "new base::core::Vector<int32_t>(%s)",
                    "base::core::Vector<int32_t>", "%s->getValue()"),
    "double_array": ("std::vector<double> const&", "new base::core::Vector<double>(%s)",
                     "base::core::Vector<double>", "%s->getValue()"),
}

# The typed setter and the hook's forwarder of each framework attribute definition.
SETTER_NAMES = {"bool": "setBoolValue", "int32": "setInt32Value", "int64": "setInt64Value",
                "float": "setFloatValue", "double": "setDoubleValue", "string": "setStringValue",
                "UUID": "setUUIDValue", "enum": "setValue"}


def array_word(key):
    return camel(key.replace("_array", "")) + "Array"


class DocumentGenerator(Generator):
    """The shape of the document and configuration models: outgoing setters and incoming hooks,
    enumerations, operations, modules with dependencies, and a hand-written class only where the schema
    gives the class a folder."""

    # ---- names ----

    def qual(self, schema, name):
        return name if schema is self.s else "%s::%s" % (schema.namespace, name)

    def impl(self, c):
        """The class that objects of c are: the hand-written one, or the storage where there is none."""
        return self.qual(c.module, c.cname if c.hand else c.cname + "Base")

    def impl_include(self, c):
        if c.dir:
            return "%s/%s.h" % (c.dir, c.cname)
        if c.hand:
            return "%s/%s/%s.h" % (c.module.hand_dir, c.area, c.cname)
        return "%s/%sBase.h" % (c.module.output_dir, c.cname)

    def hand_include(self, c):
        return self.impl_include(c)

    def class_ref(self, c):
        return self.qual(c.module, c.cname + "Class")

    def class_include(self, c):
        return "%s/%sClass.h" % (c.module.output_dir, c.cname)

    def enum_ref(self, e, suffix=""):
        return self.qual(e.module, e.cname + suffix)

    def enum_include(self, e, suffix=""):
        return "%s/%s%s.h" % (e.module.output_dir, e.cname, suffix)

    def module_ref(self, schema):
        return self.qual(schema, schema.module_class)

    def module_include(self, schema):
        return "%s/%s.h" % (schema.output_dir, schema.module_class)

    def item_type(self, m):
        target = self.s.target_class(m)
        return CORE + "ModelObject" if target is None else self.impl(target)

    def value_type(self, m):
        """The C++ type of an attribute's value as setters and hooks take it."""
        if m.type is ENUM_TYPE:
            return self.enum_ref(m.enum) + "*"
        return m.type.param

    def field_type(self, m):
        if m.type is ENUM_TYPE:
            return self.enum_ref(m.enum) + "*"
        return m.field_type

    def nested(self, m):
        if m.kind == "operation":
            return m.cname + "OperationDefinition"
        return m.nested

    def definition_base(self, m):
        if m.kind == "operation":
            return "OperationDefinition"
        if m.kind == "relationship" and m.rel == "one_to_one" and m.movable:
            return "MovableOneToOneRelationshipDefinition"
        return definition_base(m)

    def method_name(self, m):
        return lower_camel(m.name)

    def param_decl(self, p):
        t = p["type"]
        if t == "enum":
            return "%s* %s" % (self.enum_ref(p["enumSchema"]), lower_camel(p["name"]))
        if t == "object":
            target = p.get("classSchema")
            return "%s* %s" % (self.impl(target) if target else CORE + "ModelObject", lower_camel(p["name"]))
        return "%s %s" % (PARAMETER_VALUES[t][0], lower_camel(p["name"]))

    def operation_signature(self, m):
        return "%s(%s)" % (self.method_name(m), ", ".join(self.param_decl(p) for p in m.parameters))

    # ---- XClass.h ----

    def class_header(self, c):
        s = self.s
        X = c.cname + "Class"
        out = [header_comment(s), "#pragma once\n\n"]
        includes = {self.class_include(c.parent) if c.parent else "pindra/core/ObjectClassDefinition.h"}
        for m in c.new_members():
            includes.add("pindra/core/%s.h" % self.definition_base(m))
            if m.kind == "relationship":
                includes.add("pindra/core/Ownership.h")
            if m.kind == "operation":
                includes.add("pindra/core/ParameterDefinition.h")
        includes.add("<cstdint>")
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        base = self.class_ref(c.parent) if c.parent else CORE + "ObjectClassDefinition"
        out.append("class %s : public %s {\npublic:\n" % (X, base))
        for m in c.members:
            out.append("    class %s;\n" % self.nested(m))
        if c.members:
            out.append("\n")
        out.append("    %s();\n" % X)
        out.append("    ~%s() override;\n" % X)
        out.append("    // The instance of the registering module; valid once that module is registered.\n")
        out.append("    static %s* getInstance();\n\n" % X)
        out.append("    bool isAbstract() const override { return %s; }\n" % ("true" if c.abstract else "false"))
        out.append("    bool hasDefaultConstructor() const override { return %s; }\n"
                   % ("true" if c.new_instance else "false"))
        if c.new_instance or self.inherits_new_instance(c):
            out.append("    base::core::SmartPtr<%sModelObject> newInstance() const override;\n" % CORE)
        if not c.abstract or self.inherits_allocate(c):
            out.append("    %sModelObject* allocate() const override;\n" % CORE)
        out.append("    void initParentClass() override;\n")
        if c.new_members():
            out.append("    void addMembers() override;\n")
        if c.members:
            out.append("\n")
        for m in c.members:
            if m.redefines:
                # The narrower definition takes the inherited one's place, under its name and id.
                out.append("    %s::%s* create%sDefinition() const override;\n"
                           % (self.class_ref(m.base_class), self.nested(m), m.cname))
            else:
                out.append("    virtual %s* create%sDefinition() const;\n" % (self.nested(m), m.cname))
        if c.new_members():
            out.append("\n")
            for m in c.new_members():
                out.append("    %s* get%s() const { return %s.get(); }\n" % (self.nested(m), self.nested(m), m.field))
        out.append("\nprotected:\n    %s(base::core::String const& name, int32_t id);\n" % X)
        if c.new_members():
            out.append("\nprivate:\n")
            for m in c.new_members():
                out.append("    base::core::SmartPtr<%s> %s;\n" % (self.nested(m), m.field))
        out.append("};\n")
        for m in c.members:
            out.append("\n")
            out.append(self.nested_declaration(c, m))
        out.append("\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def nested_declaration(self, c, m):
        X = c.cname + "Class"
        mo = CORE + "ModelObject"
        N = self.nested(m)
        if m.redefines and m.kind == "attribute":
            return ("class %s::%s : public %s::%s {\npublic:\n    bool isTransient() const override { return %s; }\n};\n"
                    % (X, N, self.class_ref(m.base_class), N, "true" if m.transient else "false"))
        if m.redefines:
            # A narrowed relationship may also travel differently from the parent's.
            transient = ""
            if m.transient != m.base_member.transient:
                transient = "    bool isTransient() const override { return %s; }\n" % ("true" if m.transient else "false")
            return ("class %s::%s : public %s::%s {\npublic:\n    %sClassDefinition* getToClass() const override;\n%s};\n"
                    % (X, N, self.class_ref(m.base_class), N, CORE, transient))
        if m.kind == "operation":
            return self.operation_declaration(c, m)
        lines = ["class %s::%s : public %s%s {\npublic:\n" % (X, N, CORE, self.definition_base(m)),
                 "    %s();\n" % N,
                 "    %sClassDefinition* getDeclaringClass() const override;\n" % CORE,
                 "    base::core::SmartPtr<%sMember> getMember(%s const* object) const override;\n" % (CORE, mo),
                 "    bool isObservable() const override { return false; }\n"]
        if m.kind == "attribute":
            t = m.type
            if not m.settable:
                lines.append("    bool isSettable() const override { return false; }\n")
            if not m.reducible:
                lines.append("    bool canChangesBeReduced() const override { return false; }\n")
            if t is ENUM_TYPE:
                lines.append("    %sEnumDefinition* getEnumDefinition() const override;\n" % CORE)
                if m.data.get("default") is not None:
                    lines.append("    %sEnumValueDefinition* getDefaultValue() const override;\n" % CORE)
                lines.append("    base::core::Object* getValue(%s const* object) const override;\n" % mo)
                lines.append("    void initValue(%s* object, %sEnumValue* value) const override;\n" % (mo, CORE))
                if m.settable or m.engine_settable:
                    lines.append("    void setValue(%s* object, base::core::Object* value) const override;\n" % mo)
                lines.append("    void doSetValue(%s* object, %sEnumValue* value) const override;\n" % (mo, CORE))
            elif t.array:
                word = array_word(t.key)
                lines.append("    %s* getFieldPointer(%s const* object) const override;\n" % (t.field, mo))
                if m.settable or m.engine_settable:
                    lines.append("    void set%sValue(%s* object, %s value) const override;\n" % (word, mo, t.param))
                lines.append("    void doSet%sValue(%s* object, %s value) const override;\n" % (word, mo, t.param))
            else:
                ret = t.field if t.key != "int32" else "int32_t"
                lines.append("    %s %s(%s const* object) const override;\n" % (ret, t.getter, mo))
                lines.append("    void initValue(%s* object, %s value) const override;\n" % (mo, t.param))
                if t.key == "string":
                    lines.append("    void moveInitValue(%s* object, base::core::String&& value) const override;\n" % mo)
                if m.settable or m.engine_settable:
                    lines.append("    void %s(%s* object, %s value) const override;\n" % (SETTER_NAMES[t.key], mo, t.param))
                lines.append("    void doSetValue(%s* object, %s value) const override;\n" % (mo, t.param))
        else:
            lines.append("    %sClassDefinition* getToClass() const override;\n" % CORE)
            if m.rel == "one_to_one":
                if not m.settable:
                    lines.append("    bool isSettable() const override { return false; }\n")
                lines.append("    base::core::Object* getValue(%s const* object) const override;\n" % mo)
                lines.append("    void* getFieldPointer(%s const* object) const override;\n" % mo)
                if m.settable:
                    lines.append("    void setValue(%s* object, base::core::Object* value) const override;\n" % mo)
                # A fixed one refuses the application's change and the engine goes on.
                lines.append("    void doSetValue(%s* object, base::core::Object* value) const override;\n" % mo)
                if m.movable and (m.settable or m.peer_settable):
                    lines.append("    void doReleaseObjectForMove(%s* object) const override;\n" % mo)
            else:
                if m.fixed_items:
                    lines.append("    bool canEditItems() const override { return false; }\n")
                self.list_declarations(lines, mo, "deleted")
        lines.append("};\n")
        return "".join(lines)

    def operation_declaration(self, c, m):
        X = c.cname + "Class"
        N = self.nested(m)
        lines = ["class %s::%s : public %sOperationDefinition {\npublic:\n" % (X, N, CORE)]
        for p in m.parameters:
            P = camel(p["name"]) + "Param"
            lines.append("    class %s : public %sParameterDefinition {\n    public:\n        %s();\n"
                         "        %sType* getType() const override;\n    };\n\n" % (P, CORE, P, CORE))
        lines.append("    %s();\n" % N)
        lines.append("    %sClassDefinition* getDeclaringClass() const override;\n" % CORE)
        lines.append("    bool isAbstract() const override { return false; }\n")
        lines.append("    %sType* getReturnType() const override;\n" % CORE)
        if m.reducible:
            lines.append("    bool canBeReduced() const override { return true; }\n")
        lines.append("    base::core::SmartPtr<base::core::Object> invoke(%sModelObject* target,\n"
                     "        std::vector<base::core::SmartPtr<base::core::Object>> const& arguments) const override;\n"
                     % CORE)
        lines.append("};\n")
        return "".join(lines)

    # ---- XClass.cpp ----

    def class_source(self, c):
        s = self.s
        X = c.cname + "Class"
        mo = CORE + "ModelObject"
        out = [header_comment(s)]
        includes = {self.class_include(c), self.module_include(s)}
        if any(not m.redefines and (m.fixed or m.engine_settable or (m.kind == "relationship" and m.rel == "one_to_one" and
                                               not m.settable and not m.peer_settable)) for m in c.members):
            includes.add("base/core/StandardStreams.h")
        if not c.abstract or c.new_instance or c.members:
            includes.add(self.impl_include(c))
        if c.new_instance:
            includes.add("pindra/core/PropertyDefinition.h")
        if not c.parent or any(m.kind == "relationship" and m.target == "object" for m in c.members):
            includes.add("pindra/core/CoreModuleDefinition.h")
            includes.add("pindra/core/Model.h")
        if c.parent and c.parent.module is not s:
            includes.add(self.module_include(c.parent.module))
        for m in c.members:
            if m.kind == "attribute":
                includes.add("pindra/core/%s.h" % m.type.view)
                if m.type.key == "string":
                    includes.add("<utility>")
                if m.type is ENUM_TYPE:
                    includes.add(self.enum_include(m.enum, "Definition"))
                    includes.add(self.enum_include(m.enum))
                    includes.add("pindra/core/EnumValueDefinition.h")
                elif m.type.key in ("bool", "int32", "int64", "float", "double") and any(
                        m.data.get(k) is not None for k in ("default", "min", "max")):
                    includes.add("base/core/BoxedValues.h")
                if m.type.array:
                    includes.add("<vector>")
            elif m.kind == "relationship":
                target = s.target_class(m)
                if target:
                    includes.add(self.class_include(target))
                    includes.add(self.impl_include(target))
            else:
                includes.add("pindra/core/VoidType.h")
                includes.add("base/core/BoxedValues.h")
                if m.parameters:
                    includes.add("base/core/StandardStreams.h")
                    includes.add("base/core/StringBuilder.h")
                for p in m.parameters:
                    t = p["type"]
                    if t == "enum":
                        includes.add(self.enum_include(p["enumSchema"], "Definition"))
                        includes.add(self.enum_include(p["enumSchema"]))
                    elif t == "object":
                        target = p.get("classSchema")
                        if target:
                            includes.add(self.class_include(target))
                            includes.add(self.impl_include(target))
                        else:
                            includes.add("pindra/core/CoreModuleDefinition.h")
                            includes.add("pindra/core/Model.h")
                    else:
                        includes.add("pindra/core/%s.h" % PARAMETER_TYPES[t])
                        if t == "string":
                            includes.add("base/core/Value.h")
                        if t.endswith("_array"):
                            includes.add("base/core/Vector.h")
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        base = self.class_ref(c.parent) if c.parent else CORE + "ObjectClassDefinition"
        out.append("%s::%s() : %s(%s, %d) {}\n\n" % (X, X, base, cpp_string(c.name), c.id))
        out.append("%s::%s(base::core::String const& name, int32_t id) : %s(name, id) {}\n\n" % (X, X, base))
        out.append("%s::~%s() {\n" % (X, X))
        for m in reversed(c.new_members()):
            out.append("    %s = nullptr;\n" % m.field)
        out.append("}\n\n")
        out.append("%s* %s::getInstance() {\n    return %s::getInstance()->get%s();\n}\n\n"
                   % (X, X, s.module_class, X))
        if c.new_instance:
            out.append("base::core::SmartPtr<%s> %s::newInstance() const {\n"
                       "    base::core::SmartPtr<%s> object(allocate());\n"
                       "    object->afterAllocation();\n"
                       "    // Every member starts at its default, as after reading an object that carries none.\n"
                       "    for (pindra::core::PropertyDefinition* property : getPropertyDefinitions())\n"
                       "        property->initWithDefaultInitialValue(object.get());\n"
                       "    object->afterConstruction();\n"
                       "    return object;\n}\n\n" % (mo, X, mo))
        elif self.inherits_new_instance(c):
            out.append("base::core::SmartPtr<%s> %s::newInstance() const {\n    return ClassDefinition::newInstance();\n}\n\n"
                       % (mo, X))
        if not c.abstract:
            out.append("%s* %s::allocate() const {\n    return new %s;\n}\n\n" % (mo, X, self.impl(c)))
        elif self.inherits_allocate(c):
            out.append("%s* %s::allocate() const {\n    return ClassDefinition::allocate();\n}\n\n" % (mo, X))
        if c.parent:
            out.append("void %s::initParentClass() {\n    setParentClass(%s::getInstance()->get%sClass());\n}\n\n"
                       % (X, self.module_ref(c.parent.module), c.parent.cname))
        else:
            out.append("void %s::initParentClass() {\n    setParentClass(%s);\n}\n\n" % (X, self.core_object_class()))
        if c.new_members():
            out.append("void %s::addMembers() {\n    %s::addMembers();\n" % (X, base))
            for m in c.new_members():
                out.append("    %s = create%sDefinition();\n    addMember(%s.get());\n" % (m.field, m.cname, m.field))
            # A pending reduced invocation is sent before the operation that stops it.
            for m in c.new_members():
                if m.kind == "operation" and m.stop_reducing is not None:
                    stop = [o for o in c.new_members() if o.kind == "operation" and o.name == m.stop_reducing][0]
                    out.append("    %sClassDefinition::setStopReducingOperationDefinition(%s.get(), %s.get());\n"
                               % (CORE, m.field, stop.field))
            out.append("}\n\n")
        for m in c.members:
            if m.redefines:
                out.append("%s::%s* %s::create%sDefinition() const {\n    return new %s;\n}\n\n"
                           % (self.class_ref(m.base_class), self.nested(m), X, m.cname, self.nested(m)))
            else:
                out.append("%s::%s* %s::create%sDefinition() const {\n    return new %s;\n}\n\n"
                           % (X, self.nested(m), X, m.cname, self.nested(m)))
        for m in c.members:
            out.append(self.nested_source(c, m))
        text = "".join(out).rstrip("\n") + "\n"
        return text + "\n} // namespace %s\n" % s.namespace

    def refusal_source(self, N, function, parameters, m):
        """A change from the application to a member that only creating or reading the object sets: the
        application's mistake must not end the engine, so the change is reported and left out."""
        what = ("The value of the %s attribute cannot be changed" if m.kind == "attribute" else "%s is not settable") % m.name
        return ("void %s::%s(%s) const {\n"
                "    base::core::getError()->writeLine(\"Refused a change from the application: %s\");\n}\n\n"
                % (N, function, parameters, what))

    def to_class(self, m, owner="getDeclaringClass()"):
        target = self.s.target_class(m)
        return ("%s::getInstance()" % self.class_ref(target)) if target else self.core_object_class(owner)

    def nested_source(self, c, m):
        X = c.cname + "Class"
        B = c.cname + "Base"
        N = "%s::%s" % (X, self.nested(m))
        mo = CORE + "ModelObject"
        if m.redefines and m.kind == "attribute":
            return ""
        if m.redefines:
            return "%sClassDefinition* %s::getToClass() const {\n    return %s;\n}\n\n" % (
                CORE, N, self.to_class(m, "%s::getInstance()" % X))
        if m.kind == "operation":
            return self.operation_source(c, m)
        out = ["%s::%s() : %s(%s) {}\n\n" % (N, self.nested(m), self.definition_base(m), self.constructor_args(m)),
               "%sClassDefinition* %s::getDeclaringClass() const {\n    return %s::getInstance();\n}\n\n"
               % (CORE, N, X)]
        cast = "static_cast<%s const*>(object)" % B
        mutable = "static_cast<%s*>(object)" % B
        const_mutable = "const_cast<%s*>(%s)" % (B, cast)
        if m.kind == "attribute":
            t = m.type
            out.append("base::core::SmartPtr<%sMember> %s::getMember(%s const* object) const {\n"
                       "    return base::core::SmartPtr<%sMember>(new %s%s(object, this));\n}\n\n"
                       % (CORE, N, mo, CORE, CORE, t.view))
            if t is ENUM_TYPE:
                E = self.enum_ref(m.enum)
                out.append("%sEnumDefinition* %s::getEnumDefinition() const {\n    return %s::getInstance();\n}\n\n"
                           % (CORE, N, self.enum_ref(m.enum, "Definition")))
                if m.data.get("default") is not None:
                    out.append("%sEnumValueDefinition* %s::getDefaultValue() const {\n"
                               "    return getEnumDefinition()->getValueDefinitionWithId(%d);\n}\n\n"
                               % (CORE, N, m.data["default"]))
                out.append("base::core::Object* %s::getValue(%s const* object) const {\n    return %s->%s;\n}\n\n"
                           % (N, mo, cast, m.field))
                out.append("void %s::initValue(%s* object, %sEnumValue* value) const {\n"
                           "    %s->%s = static_cast<%s*>(value);\n}\n\n" % (N, mo, CORE, mutable, m.field, E))
                # Only a value of this enumeration is taken; anything else changes nothing.
                if m.settable or m.engine_settable:
                    out.append("void %s::setValue(%s* object, base::core::Object* value) const {\n"
                               "    if (auto* typed = dynamic_cast<%s*>(value))\n"
                               "        %s->set%s(typed);\n}\n\n" % (N, mo, E, mutable, m.cname))
                if m.fixed or m.engine_settable:
                    out.append(self.refusal_source(N, "doSetValue", "%s*, %sEnumValue*" % (mo, CORE), m))
                else:
                    out.append("void %s::doSetValue(%s* object, %sEnumValue* value) const {\n"
                               "    if (auto* typed = dynamic_cast<%s*>(value))\n"
                               "        %s->doSet%s(typed);\n}\n\n" % (N, mo, CORE, E, mutable, m.cname))
            elif t.array:
                word = array_word(t.key)
                out.append("%s* %s::getFieldPointer(%s const* object) const {\n    return &%s->%s;\n}\n\n"
                           % (t.field, N, mo, const_mutable, m.field))
                if m.settable or m.engine_settable:
                    out.append("void %s::set%sValue(%s* object, %s value) const {\n    %s->set%s(value);\n}\n\n"
                               % (N, word, mo, t.param, mutable, m.cname))
                if m.fixed or m.engine_settable:
                    out.append(self.refusal_source(N, "doSet%sValue" % word, "%s*, %s" % (mo, t.param), m))
                else:
                    out.append("void %s::doSet%sValue(%s* object, %s value) const {\n    %s->doSet%s(value);\n}\n\n"
                               % (N, word, mo, t.param, mutable, m.cname))
            else:
                ret = t.field if t.key != "int32" else "int32_t"
                out.append("%s %s::%s(%s const* object) const {\n    return %s->%s;\n}\n\n"
                           % (ret, N, t.getter, mo, cast, m.field))
                value = "static_cast<%s>(value)" % m.field_type if m.storage else "value"
                out.append("void %s::initValue(%s* object, %s value) const {\n    %s->%s = %s;\n}\n\n"
                           % (N, mo, t.param, mutable, m.field, value))
                if t.key == "string":
                    out.append("void %s::moveInitValue(%s* object, base::core::String&& value) const {\n"
                               "    %s->%s = std::move(value);\n}\n\n" % (N, mo, mutable, m.field))
                if m.settable or m.engine_settable:
                    out.append("void %s::%s(%s* object, %s value) const {\n    %s->set%s(value);\n}\n\n"
                               % (N, SETTER_NAMES[t.key], mo, t.param, mutable, m.cname))
                if m.fixed or m.engine_settable:
                    out.append(self.refusal_source(N, "doSetValue", "%s*, %s" % (mo, t.param), m))
                else:
                    out.append("void %s::doSetValue(%s* object, %s value) const {\n    %s->doSet%s(value);\n}\n\n"
                               % (N, mo, t.param, mutable, m.cname))
            return "".join(out)
        out.append("%sClassDefinition* %s::getToClass() const {\n    return %s;\n}\n\n" % (CORE, N, self.to_class(m)))
        out.append("base::core::SmartPtr<%sMember> %s::getMember(%s const* object) const {\n"
                   "    return base::core::SmartPtr<%sMember>(&%s->%sRelationship);\n}\n\n"
                   % (CORE, N, mo, CORE, const_mutable, m.field))
        item = self.item_type(m)
        target = self.s.target_class(m)
        if m.rel == "one_to_one":
            held = "%s->%s" % (cast, m.field) + ("" if m.ownership == "WEAK" else ".get()")
            out.append("base::core::Object* %s::getValue(%s const* object) const {\n    return %s;\n}\n\n" % (N, mo, held))
            out.append("void* %s::getFieldPointer(%s const* object) const {\n    return &%s->%s;\n}\n\n"
                       % (N, mo, const_mutable, m.field))
            calls = (("setValue", "set"),) if m.settable else ()
            if m.settable or m.peer_settable:
                calls += (("doSetValue", "doSet"),)
            else:
                out.append(self.refusal_source(N, "doSetValue", "%s*, base::core::Object*" % mo, m))
            for name, call in calls:
                out.append("void %s::%s(%s* object, base::core::Object* value) const {\n"
                           "    %s->%s%s(dynamic_cast<%s*>(value));\n}\n\n"
                           % (N, name, mo, mutable, call, m.cname, item))
            if m.movable and (m.settable or m.peer_settable):
                out.append("void %s::doReleaseObjectForMove(%s* object) const {\n    %s->doRelease%sForMove();\n}\n\n"
                           % (N, mo, mutable, m.cname))
            return "".join(out)
        down = "static_cast<%s*>(item)" % item if target else "item"
        self.list_accessors(out, N, mo, cast, const_mutable, m.field, m.ownership == "WEAK")
        out.append("void %s::doAddItem(%s* object, %s* item, unsigned long index) const {\n"
                   "    %s->doAdd%s(%s, index);\n}\n\n" % (N, mo, mo, mutable, m.item, down))
        out.append("void %s::doRemoveItem(%s* object, %s* item, unsigned long index, bool deleted) const {\n"
                   "    %s->doRemove%s(%s, index, deleted);\n}\n\n" % (N, mo, mo, mutable, m.item, down))
        out.append("void %s::doRemoveAllItems(%s* object) const {\n    %s->doClear%s();\n}\n\n"
                   % (N, mo, mutable, m.cname))
        return "".join(out)

    def constructor_args(self, m):
        if m.kind == "attribute" and m.type is ENUM_TYPE:
            return "%s, %d, %s" % (cpp_string(m.name), m.id, "true" if m.transient else "false")
        if m.kind == "relationship" and m.rel == "one_to_one" and m.movable:
            return "%s, %d, %s, %s, %s" % (cpp_string(m.name), m.id, cpp_string(m.role),
                                           "true" if m.transient else "false",
                                           "true" if m.data.get("nullable", False) else "false")
        return definition_constructor_args(m)

    def parameter_type(self, p):
        t = p["type"]
        if t == "enum":
            return "%s::getInstance()->getType()" % self.enum_ref(p["enumSchema"], "Definition")
        if t == "object":
            target = p.get("classSchema")
            if target:
                return "%s::getInstance()->getType()" % self.class_ref(target)
            return "%s->getType()" % self.core_object_class("getOperationDefinition()->getDeclaringClass()")
        return "%s%s::INSTANCE.get()" % (CORE, PARAMETER_TYPES[t])

    def operation_source(self, c, m):
        X = c.cname + "Class"
        B = c.cname + "Base"
        N = "%s::%s" % (X, self.nested(m))
        out = []
        for p in m.parameters:
            P = camel(p["name"]) + "Param"
            out.append("%s::%s::%s() : ParameterDefinition(%s) {}\n\n" % (N, P, P, cpp_string(p["name"])))
            out.append("%sType* %s::%s::getType() const {\n    return %s;\n}\n\n" % (CORE, N, P, self.parameter_type(p)))
        out.append("%s::%s() : OperationDefinition(%s, %d) {\n" % (N, self.nested(m), cpp_string(m.name), m.id))
        for p in m.parameters:
            out.append("    addParameterDefinition(new %sParam);\n" % camel(p["name"]))
        out.append("}\n\n")
        out.append("%sClassDefinition* %s::getDeclaringClass() const {\n    return %s::getInstance();\n}\n\n"
                   % (CORE, N, X))
        out.append("%sType* %s::getReturnType() const {\n    return %sVoidType::INSTANCE.get();\n}\n\n" % (CORE, N, CORE))
        out.append("base::core::SmartPtr<base::core::Object> %s::invoke(%sModelObject* target,\n"
                   "        std::vector<base::core::SmartPtr<base::core::Object>> const&%s) const {\n"
                   % (N, CORE, " arguments" if m.parameters else " /*arguments*/"))
        if m.parameters:
            # Arguments come from the peer: a call whose arguments do not fit the parameters is refused and
            # reported, and the engine goes on.
            out.append("    if (arguments.size() < %d) {\n"
                       "        base::core::getError()->writeLine(base::core::StringBuilder(\"Refused an invocation from the "
                       "application: %s takes %d arguments, not \") + arguments.size());\n"
                       "        return nullptr;\n    }\n" % (len(m.parameters), m.name, len(m.parameters)))

        def refuse(i, p):
            return ("        base::core::getError()->writeLine(\"Refused an invocation from the application: argument %d "
                    "of %s is not a%s %s\");\n        return nullptr;\n    }\n"
                    % (i, m.name, "n" if p["type"][0] in "aeiou" else "", p["type"].replace("_", " ")))
        names = []
        for i, p in enumerate(m.parameters):
            a = "argument%d" % i
            t = p["type"]
            if t == "enum":
                out.append("    auto* %s = dynamic_cast<%s*>(arguments[%d].get());\n" % (a, self.enum_ref(p["enumSchema"]), i))
                out.append("    if (!%s) {\n%s" % (a, refuse(i, p)))
                names.append(a)
            elif t == "object":
                target = p.get("classSchema")
                T = self.impl(target) if target else CORE + "ModelObject"
                out.append("    auto* %s = dynamic_cast<%s*>(arguments[%d].get());\n" % (a, T, i))
                out.append("    if (arguments[%d] && !%s) {\n%s" % (i, a, refuse(i, p)))
                names.append(a)
            else:
                _, _, cast_to, unbox = PARAMETER_VALUES[t]
                out.append("    auto* %s = dynamic_cast<%s*>(arguments[%d].get());\n" % (a, cast_to, i))
                out.append("    if (!%s) {\n%s" % (a, refuse(i, p)))
                names.append(unbox % a)
        out.append("    static_cast<%s*>(target)->%s(%s);\n    return nullptr;\n}\n\n"
                   % (B, self.method_name(m), ", ".join(names)))
        return "".join(out)

    # ---- XBase.h ----

    def base_header(self, c):
        s = self.s
        X = c.cname + "Class"
        B = c.cname + "Base"
        out = [header_comment(s), "#pragma once\n\n"]
        includes = {self.impl_include(c.parent) if c.parent else "pindra/core/ModelObject.h", "<cstdint>"}
        forwards = {}

        def forward(schema, name):
            forwards.setdefault(schema.namespace, set()).add(name)

        for m in c.new_members():
            if m.kind == "attribute":
                includes.add("pindra/core/%s.h" % m.type.view)
                if m.type is ENUM_TYPE:
                    includes.add(self.enum_include(m.enum))
                    continue
                if m.type.array:
                    includes.add("<vector>")
                if m.type.key == "UUID":
                    includes.add("base/core/UUID.h")
            elif m.kind == "relationship":
                includes.add("pindra/core/%s.h" % ("OneToOneRelationship" if m.rel == "one_to_one"
                                                   else "OneToManyRelationship"))
                if m.rel == "one_to_many":
                    includes.add("<vector>")
                target = s.target_class(m)
                if target:
                    forward(target.module, self.impl(target).rpartition("::")[2])
            else:
                for p in m.parameters:
                    if p["type"] == "enum":
                        includes.add(self.enum_include(p["enumSchema"]))
                    elif p["type"] == "object" and p.get("classSchema"):
                        t = p["classSchema"]
                        forward(t.module, self.impl(t).rpartition("::")[2])
                    elif p["type"] == "string":
                        includes.add("base/core/String.h")
                    elif p["type"].endswith("_array"):
                        includes.add("<vector>")
        out.extend(self.include_lines(includes))
        forward(s, X)
        for namespace in sorted(forwards):
            if namespace == s.namespace:
                continue
            out.append("\nnamespace %s {\n" % namespace)
            for f in sorted(forwards[namespace]):
                out.append("class %s;\n" % f)
            out.append("} // namespace %s\n" % namespace)
        out.append("\nnamespace %s {\n\n" % s.namespace)
        for f in sorted(forwards.get(s.namespace, ())):
            out.append("class %s;\n" % f)
        out.append("\n")
        base = self.impl(c.parent) if c.parent else CORE + "ModelObject"
        out.append("class %s : public %s {\npublic:\n" % (B, base))
        out.append("    %s();\n    ~%s() override;\n\n" % (B, B))
        out.append("    %sClassDefinition* getDefinition() const override;\n" % CORE)
        out.append("    void afterAllocation() override;\n")
        for m in c.new_members():
            out.append("\n")
            out.append(self.base_member_declarations(c, m))
        fields = [m for m in c.new_members() if m.kind != "operation"]
        if fields:
            out.append("\nprivate:\n    friend class %s;\n\n" % X)
            for m in fields:
                if m.kind == "attribute":
                    initial = ""
                    if m.type is ENUM_TYPE:
                        initial = " = nullptr"
                    elif not m.type.array and m.type.key not in ("string", "UUID"):
                        initial = " = false" if m.type.key == "bool" else " = 0"
                    out.append("    %s %s%s;\n" % (self.field_type(m), m.field, initial))
                elif m.rel == "one_to_one":
                    if m.ownership == "WEAK":
                        out.append("    %sModelObject* %s = nullptr;\n" % (CORE, m.field))
                    else:
                        out.append("    base::core::SmartPtr<%sModelObject> %s;\n" % (CORE, m.field))
                    out.append("    %sOneToOneRelationship %sRelationship;\n" % (CORE, m.field))
                    if m.movable and (m.settable or m.peer_settable):
                        out.append("    // Set only while the held object is released for a move.\n")
                        out.append("    bool %sReleasingForMove = false;\n" % m.field)
                elif m.ownership == "WEAK":
                    out.append("    std::vector<%sModelObject*> %s;\n" % (CORE, m.field))
                    out.append("    %sOneToManyRelationship %sRelationship;\n" % (CORE, m.field))
                else:
                    out.append("    std::vector<base::core::SmartPtr<%sModelObject>> %s;\n" % (CORE, m.field))
                    out.append("    %sOneToManyRelationship %sRelationship;\n" % (CORE, m.field))
        out.append("};\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def base_member_declarations(self, c, m):
        lines = []
        if m.kind == "operation":
            signature = self.operation_signature(m)
            if m.handled_by == "engine":
                lines.append("    // Invoked by the application; the hand-written class implements it.\n")
                lines.append("    virtual void %s = 0;\n" % signature)
            else:
                lines.append("    // Sent to the application%s.\n" % (", which answers before this returns" if m.sync else ""))
                lines.append("    virtual void %s;\n" % signature)
            return "".join(lines)
        if m.kind == "attribute":
            t = m.type
            V = self.value_type(m)
            if t is ENUM_TYPE:
                lines.append("    %s get%s() const { return %s; }\n" % (V, m.cname, m.field))
            elif t.array or t.key in ("string", "UUID"):
                lines.append("    %s const& get%s() const { return %s; }\n" % (t.field, m.cname, m.field))
            elif m.storage:
                lines.append("    int32_t get%s() const { return %s; }\n" % (m.cname, m.field))
            else:
                lines.append("    %s get%s() const { return %s; }\n" % (t.field, m.cname, m.field))
            lines.append("    base::core::SmartPtr<%s%s> get%sAttribute() const;\n" % (CORE, t.view, m.cname))
            if m.fixed:
                return "".join(lines)
            virtual = "virtual " if t.key == "bool" or m.data.get("virtualSetter") else ""
            if m.local:
                lines.append("    // The engine's change of a model it keeps to itself: runs the hook, nothing is sent.\n")
            elif m.store_on_answer:
                lines.append("    // The engine's change: only queued for the application; the stored value changes when it answers.\n")
            else:
                lines.append("    // The engine's change: queued for the application, then stored; no hook runs.\n")
            lines.append("    %svoid set%s(%s %s);\n" % (virtual, m.cname, V, m.param))
            if m.forwarded:
                lines.append("    // The application's change; a different value is stored and sent to the node as the message\n"
                             "    // below (0x40000000 plus the member id).\n")
            else:
                lines.append("    // The application's change; stores the value when it differs.\n")
            lines.append("    virtual void doSet%s(%s %s);\n" % (m.cname, V, m.param))
            if m.forwarded:
                lines.append("    static constexpr unsigned int %s = 0x%X;\n"
                             % (forwarded_message_name(m), FORWARDED_MESSAGE_BASE + m.id))
            return "".join(lines)
        item = self.item_type(m)
        if m.rel == "one_to_one":
            lines.append("    %s* get%s() const;\n" % (item, m.cname))
            lines.append("    %sOneToOneRelationship* get%sRelationship() const;\n" % (CORE, m.cname))
            if m.settable or m.peer_settable:
                if m.local:
                    lines.append("    // The engine's change of a model it keeps to itself: runs the hook, nothing is sent.\n")
                else:
                    lines.append("    // Asks the application for the change; the stored target changes when it answers.\n")
                lines.append("    void set%s(%s* %s);\n" % (m.cname, item, m.param))
                lines.append("    virtual void doSet%s(%s* %s);\n" % (m.cname, item, m.param))
                if m.movable:
                    lines.append("    // The held object leaves without being deleted, for another owner to take it.\n")
                    lines.append("    void doRelease%sForMove();\n" % m.cname)
            return "".join(lines)
        I = m.item
        p = lower_camel(m.item)
        lines.append("    %sOneToManyRelationship* get%sRelationship() const;\n" % (CORE, m.cname))
        lines.append("    virtual uint64_t get%sCount() const;\n" % I)
        lines.append("    // Null past the end.\n")
        lines.append("    virtual %s* get%sAt(uint64_t index) const;\n" % (item, I))
        lines.append("    // The position of the first entry that is this object, or the count when there is none.\n")
        lines.append("    virtual uint64_t get%sIndex(%s const* %s) const;\n" % (I, item, p))
        if c.new_instance:
            lines.append("    // Local edits of an object the engine built itself; nothing is sent.\n")
            lines.append("    void add%s(%s* %s);\n" % (I, item, p))
            lines.append("    virtual void add%s(%s* %s, uint64_t index);\n" % (I, item, p))
            lines.append("    void remove%s(%s* %s, bool deleted);\n" % (I, item, p))
            lines.append("    virtual void clear%s();\n" % m.cname)
        lines.append("    // An index beyond the count stops the process.\n")
        lines.append("    virtual void doAdd%s(%s* %s, uint64_t index);\n" % (I, item, p))
        lines.append("    // Takes the item out where it is; an item that is not in the list is left alone.\n")
        lines.append("    virtual void doRemove%s(%s* %s, uint64_t index, bool deleted);\n" % (I, item, p))
        lines.append("    virtual void doClear%s();\n" % m.cname)
        return "".join(lines)

    # ---- XBase.cpp ----

    def base_source(self, c):
        s = self.s
        X = c.cname + "Class"
        B = c.cname + "Base"
        out = [header_comment(s)]
        includes = {self.gen_include(B), self.gen_include(X)}
        members = c.new_members()
        if any((m.kind == "attribute" and not m.fixed and not m.local) or
               (m.kind == "relationship" and m.rel == "one_to_one" and (m.settable or m.peer_settable) and not m.local)
               or (m.kind == "operation" and m.handled_by == "application") for m in members):
            includes.add("pindra/client/Client.h")
        if any(m.kind == "attribute" and not m.fixed and not m.local for m in members):
            includes.add("pindra/protocol/ProtocolReductionBuffer.h")
        if any(m.kind == "attribute" and m.forwarded for m in members):
            includes.add("src/main/cpp/core/Arguments.h")
        if any(m.kind == "attribute" and m.storage and not m.fixed for m in members):
            includes.add("base/core/StandardStreams.h")
            includes.add("<string>")
        for m in members:
            if m.kind == "relationship":
                target = s.target_class(m)
                if target:
                    includes.add(self.impl_include(target))
                if m.rel == "one_to_many":
                    includes.add("base/core/Assert.h")
                    includes.add("<cstddef>")
                if m.ownership == "STRONG":
                    includes.add("pindra/protocol/ModelObjectFactory.h")
            elif m.kind == "operation" and m.handled_by == "application":
                includes.add("base/core/BoxedValues.h")
                includes.add("pindra/protocol/ProtocolReductionBuffer.h")
                for p in m.parameters:
                    if p["type"] == "string":
                        includes.add("base/core/Value.h")
                    elif p["type"].endswith("_array"):
                        includes.add("base/core/Vector.h")
                    elif p["type"] == "object" and p.get("classSchema"):
                        includes.add(self.impl_include(p["classSchema"]))
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        out.append("%s::%s() = default;\n\n" % (B, B))
        owned = [m for m in members if m.kind == "relationship" and m.ownership == "STRONG"]
        if owned:
            # A target that outlives this object must not keep pointing at the relationship value inside it.
            out.append("%s::~%s() {\n" % (B, B))
            for m in owned:
                if m.rel == "one_to_one":
                    out.append("    pindra::protocol::releaseOwnedTarget(%s.get(), &%sRelationship);\n" % (m.field, m.field))
                else:
                    out.append("    for (auto const& item : %s)\n" % m.field)
                    out.append("        pindra::protocol::releaseOwnedTarget(item.get(), &%sRelationship);\n" % m.field)
            out.append("}\n\n")
        else:
            out.append("%s::~%s() = default;\n\n" % (B, B))
        out.append("%sClassDefinition* %s::getDefinition() const {\n    return %s::getInstance();\n}\n\n"
                   % (CORE, B, X))
        rels = [m for m in members if m.kind == "relationship"]
        out.append("void %s::afterAllocation() {\n" % B)
        if c.parent:
            out.append("    %s::afterAllocation();\n" % self.impl(c.parent))
        if rels:
            # The object's own class: a subclass may have put a narrower definition in the member's place.
            out.append("    auto* definition = static_cast<%s*>(getDefinition());\n" % X)
            for m in rels:
                out.append("    %sRelationship.init(this, definition->get%s());\n" % (m.field, m.nested))
        out.append("}\n\n")
        for m in members:
            out.append(self.base_member_source(c, m))
        text = "".join(out).rstrip("\n") + "\n"
        return text + "\n} // namespace %s\n" % s.namespace

    def base_member_source(self, c, m):
        X = c.cname + "Class"
        B = c.cname + "Base"
        if m.kind == "operation":
            return self.operation_method_source(c, m)
        if m.kind == "attribute":
            V = self.value_type(m)
            out = ["base::core::SmartPtr<%s%s> %s::get%sAttribute() const {\n"
                   "    return base::core::SmartPtr<%s%s>(new %s%s(this, %s::getInstance()->get%s()));\n}\n\n"
                   % (CORE, m.type.view, B, m.cname, CORE, m.type.view, CORE, m.type.view, X, m.nested)]
            if m.fixed:
                return "".join(out)
            stored = "static_cast<%s>(%s)" % (m.field_type, m.param) if m.storage else m.param
            store = "" if m.store_on_answer else "    %s = %s;\n" % (m.field, stored)
            if m.local:
                out.append("void %s::set%s(%s %s) {\n    doSet%s(%s);\n}\n\n" % (B, m.cname, V, m.param, m.cname, m.param))
            else:
                # Without a connection (an object the engine keeps to itself) there is nobody to tell.
                out.append("void %s::set%s(%s %s) {\n"
                           "    pindra::client::Client* client = pindra::client::Client::get(this);\n"
                           "    if (pindra::protocol::ProtocolReductionBuffer* buffer = client ? client->getReductionBuffer() : nullptr)\n"
                           "        buffer->updateAttributeValue(this, %s::getInstance()->get%s(), %s);\n"
                           "%s}\n\n" % (B, m.cname, V, m.param, X, m.nested, m.param, store))
            current = "static_cast<int32_t>(%s)" % m.field if m.storage else m.field
            # A real differs only when it compares less or greater: a NaN never replaces the stored value.
            if m.data.get("type") in ("double", "float"):
                differs = "%s < %s || %s > %s" % (m.param, current, m.param, current)
            else:
                differs = "%s != %s" % (current, m.param)
            if m.forwarded:
                same = "!(%s)" % differs if m.data.get("type") in ("double", "float") else "%s == %s" % (current, m.param)
                out.append("void %s::doSet%s(%s %s) {\n    if (%s)\n        return;\n    %s = %s;\n"
                           "    sendMessage(%s, %s);\n}\n\n"
                           % (B, m.cname, V, m.param, same, m.field, stored, forwarded_message_name(m),
                              FORWARDED_ARGUMENTS[m.data.get("type")] % m.param))
            elif m.storage:
                # A narrow field would truncate what lies outside the declared range: such a change is the
                # application's mistake, reported and left out like the other refusals.
                low, high = narrow_bounds(m)
                out.append("void %s::doSet%s(%s %s) {\n"
                           "    if (%s < %d || %s > %d) {\n"
                           "        base::core::getError()->writeLine(base::core::String(\n"
                           "            (\"Refused a change from the application: \" + std::to_string(%s) +\n"
                           "             \" is outside the range %d to %d of %s\").c_str()));\n"
                           "        return;\n    }\n"
                           "    if (%s)\n        %s = %s;\n}\n\n"
                           % (B, m.cname, V, m.param, m.param, low, m.param, high, m.param, low, high, m.name,
                              differs, m.field, stored))
            else:
                out.append("void %s::doSet%s(%s %s) {\n    if (%s)\n        %s = %s;\n}\n\n"
                           % (B, m.cname, V, m.param, differs, m.field, stored))
            return "".join(out)
        item = self.item_type(m)
        target = self.s.target_class(m)
        down = (lambda e: "static_cast<%s*>(%s)" % (item, e)) if target else (lambda e: e)
        rel_type = "OneToOneRelationship" if m.rel == "one_to_one" else "OneToManyRelationship"
        out = ["%s%s* %s::get%sRelationship() const {\n    return const_cast<%s%s*>(&%sRelationship);\n}\n\n"
               % (CORE, rel_type, B, m.cname, CORE, rel_type, m.field)]
        R = "&%sRelationship" % m.field
        if m.rel == "one_to_one":
            held = m.field if m.ownership == "WEAK" else m.field + ".get()"
            out.append("%s* %s::get%s() const {\n    return %s;\n}\n\n" % (item, B, m.cname, down(held)))
            if not (m.settable or m.peer_settable):
                return "".join(out)
            if m.local:
                out.append("void %s::set%s(%s* %s) {\n    doSet%s(%s);\n}\n\n" % (B, m.cname, item, m.param, m.cname, m.param))
            else:
                out.append("void %s::set%s(%s* %s) {\n"
                           "    if (pindra::client::Client* client = pindra::client::Client::get(this))\n"
                           "        client->sendAsyncPointerValueChangeRequest(%s, %s);\n}\n\n" % (B, m.cname, item, m.param, R, m.param))
            out.append("void %s::doSet%s(%s* %s) {\n    if (%s == %s)\n        return;\n" % (B, m.cname, item, m.param, held, m.param))
            if m.ownership == "STRONG":
                deletable = "!%sReleasingForMove" % m.field if m.movable else "true"
                out.append("    aboutToChangeOneToOneRelationship(%s, %s, %s);\n" % (R, m.param, deletable))
                out.append("    base::core::SmartPtr<%sModelObject> old = %s;\n" % (CORE, m.field))
                out.append("    if (old)\n        old->setParentRelationship(nullptr);\n")
                out.append("    %s = %s;\n" % (m.field, m.param))
                out.append("    if (%s) {\n        %s->setParentRelationship(%s);\n        descendantAdded(%s);\n    }\n"
                           % (m.param, m.param, R, m.param))
            else:
                out.append("    aboutToChangeOneToOneRelationship(%s, %s, false);\n" % (R, m.param))
                out.append("    %s = %s;\n" % (m.field, m.param))
            out.append("}\n\n")
            if m.movable:
                out.append("void %s::doRelease%sForMove() {\n    if (!%s)\n        return;\n"
                           "    %sReleasingForMove = true;\n    doSet%s(nullptr);\n    %sReleasingForMove = false;\n}\n\n"
                           % (B, m.cname, m.field, m.field, m.cname, m.field))
            return "".join(out)
        I = m.item
        p = lower_camel(m.item)
        strong = m.ownership == "STRONG"
        self.base_list_getters(out, B, m, item, down)
        if c.new_instance:
            out.append("void %s::add%s(%s* %s) {\n    add%s(%s, get%sCount());\n}\n\n" % (B, I, item, p, I, p, I))
            out.append("void %s::add%s(%s* %s, uint64_t index) {\n    doAdd%s(%s, index);\n}\n\n" % (B, I, item, p, I, p))
            out.append("void %s::remove%s(%s* %s, bool deleted) {\n"
                       "    doRemove%s(%s, get%sIndex(%s), deleted);\n}\n\n" % (B, I, item, p, I, p, I, p))
            out.append("void %s::clear%s() {\n    doClear%s();\n}\n\n" % (B, m.cname, m.cname))
        out.append("void %s::doAdd%s(%s* %s, uint64_t index) {\n"
                   "    if (index > %s.size())\n"
                   "        QUENDA_ILLEGAL_STATE(\"Cannot insert into %s at an index beyond its end\");\n"
                   "    aboutToInsertItem(%s, %s, static_cast<unsigned long>(index));\n"
                   "    %s.emplace(%s.begin() + static_cast<std::ptrdiff_t>(index), %s);\n"
                   % (B, I, item, p, m.field, m.name, R, p, m.field, m.field, p))
        if strong:
            out.append("    if (%s) {\n        %s->setParentRelationship(%s);\n        descendantAdded(%s);\n    }\n"
                       % (p, p, R, p))
        out.append("}\n\n")
        # The index comes with the request; where it does not name the item, the item's own place counts.
        # Only a list that owns its items can delete one: a shared or weak entry leaves with the flag false,
        # whatever the caller says.
        get = "" if m.ownership == "WEAK" else ".get()"
        out.append("void %s::doRemove%s(%s* %s, uint64_t index, bool%s) {\n"
                   "    if (index >= %s.size() || %s[index]%s != %s)\n"
                   "        index = get%sIndex(%s);\n"
                   "    if (index >= %s.size())\n"
                   "        return;\n"
                   "    aboutToRemoveItem(%s, %s, static_cast<unsigned long>(index), %s);\n"
                   % (B, I, item, p, " deleted" if strong else "", m.field, m.field, get, p, I, p, m.field, R, p,
                      "deleted" if strong else "false"))
        if strong:
            out.append("    if (%s)\n        %s->setParentRelationship(nullptr);\n" % (p, p))
        out.append("    %s.erase(%s.begin() + static_cast<std::ptrdiff_t>(index));\n}\n\n" % (m.field, m.field))
        out.append("void %s::doClear%s() {\n"
                   "    if (%s.empty())\n"
                   "        return;\n"
                   "    aboutToRemoveAllItems(%s);\n" % (B, m.cname, m.field, R))
        if strong:
            out.append("    for (auto const& item : %s)\n        if (item)\n            item->setParentRelationship(nullptr);\n"
                       % m.field)
        out.append("    %s.clear();\n}\n\n" % m.field)
        return "".join(out)

    def operation_method_source(self, c, m):
        if m.handled_by == "engine":
            return ""
        X = c.cname + "Class"
        B = c.cname + "Base"
        out = ["void %s::%s {\n" % (B, self.operation_signature(m))]
        n = len(m.parameters)
        if n:
            boxes = []
            for p in m.parameters:
                name = lower_camel(p["name"])
                t = p["type"]
                if t in ("enum", "object"):
                    boxes.append("base::core::SmartPtr<base::core::Object>(%s)" % name)
                else:
                    boxes.append("base::core::SmartPtr<base::core::Object>(%s)" % (PARAMETER_VALUES[t][1] % name))
            out.append("    base::core::SmartPtr<base::core::Object> arguments[] = {%s};\n" % ", ".join(boxes))
            args = "arguments"
        else:
            args = "nullptr"
        out.append("    pindra::client::Client* client = pindra::client::Client::get(this);\n"
                   "    if (!client)\n        return;\n")
        op = "%s::getInstance()->get%s()" % (X, self.nested(m))
        if m.sync:
            out.append("    client->invokeMethod(this, %s, %s, %d);\n}\n\n" % (op, args, n))
        else:
            out.append("    if (pindra::protocol::ProtocolReductionBuffer* buffer = client->getReductionBuffer())\n"
                       "        buffer->addAsyncMethodInvocation(this, %s, %s, %d, client);\n}\n\n" % (op, args, n))
        return "".join(out)

    # ---- enumerations ----

    def enum_header(self, e):
        s = self.s
        out = [header_comment(s), "#pragma once\n\n", '#include "base/core/String.h"\n',
               '#include "pindra/core/EnumValue.h"\n\n#include <cstdint>\n\n', "namespace %s {\n\n" % s.namespace]
        if e.plain:
            out.append("// The ordinals as a plain type, for code that passes them on.\n")
            out.append("enum class %sEnum : int32_t {\n" % e.cname)
            for name, ordinal, constant in e.values:
                out.append("    %s = %d,\n" % (constant, ordinal))
            out.append("};\n\n")
        out.append("// The values of %s; static objects that exist before any other static initialiser runs.\n"
                   % cpp_string(e.full_name))
        out.append("class %s : public %sEnumValue {\npublic:\n" % (e.cname, CORE))
        out.append("    %s(base::core::String const& name, int32_t ordinal) : EnumValue(name, ordinal) {}\n\n" % e.cname)
        out.append("    base::core::String getEnumName() const override;\n")
        out.append("    int32_t getEnumId() const override { return %d; }\n" % e.id)
        out.append("    int32_t get() const noexcept { return getId(); }\n\n")
        for name, ordinal, constant in e.values:
            out.append("    static %s %s_VALUE;\n" % (e.cname, constant))
        for name, ordinal, constant in e.values:
            out.append("    static %s* const %s;\n" % (e.cname, constant))
        out.append("};\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def enum_source(self, e):
        s = self.s
        out = [header_comment(s), '#include "%s"\n\n' % self.enum_include(e), "namespace %s {\n\n" % s.namespace]
        out.append("base::core::String %s::getEnumName() const {\n    return base::core::String(%s);\n}\n\n"
                   % (e.cname, cpp_string(e.full_name)))
        # Before every static initialiser of the default priority, in definition order.
        for name, ordinal, constant in e.values:
            out.append("%s %s::%s_VALUE __attribute__((init_priority(%d)))(base::core::String(%s), %s);\n"
                       % (e.cname, e.cname, constant, s.enum_init_priority, cpp_string(name),
                          int_literal(ordinal, 32)))
        out.append("\n")
        for name, ordinal, constant in e.values:
            out.append("%s* const %s::%s = &%s::%s_VALUE;\n" % (e.cname, e.cname, constant, e.cname, constant))
        out.append("\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def enum_definition_header(self, e):
        s = self.s
        D = e.cname + "Definition"
        return "".join([header_comment(s), "#pragma once\n\n", '#include "pindra/core/EnumDefinition.h"\n\n',
                        "namespace %s {\n\n" % s.namespace,
                        "class %s : public %sEnumDefinition {\npublic:\n" % (D, CORE),
                        "    // Named, numbered and filled with its values in definition order.\n",
                        "    %s();\n" % D,
                        "    // The definition of the registering module; valid once that module is registered.\n",
                        "    static %s* getInstance();\n};\n\n" % D,
                        "} // namespace %s\n" % s.namespace])

    def enum_definition_source(self, e):
        s = self.s
        D = e.cname + "Definition"
        out = [header_comment(s)]
        out.extend(self.include_lines({self.enum_include(e, "Definition"), self.enum_include(e),
                                       self.module_include(s)}))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        out.append("%s::%s() : EnumDefinition(base::core::String(%s), %d) {\n" % (D, D, cpp_string(e.name), e.id))
        for name, ordinal, constant in e.values:
            out.append("    addValueDefinition(%s::%s);\n" % (e.cname, constant))
        out.append("}\n\n")
        out.append("%s* %s::getInstance() {\n    return %s::getInstance()->get%sEnum();\n}\n\n"
                   % (D, D, s.module_class, e.cname))
        out.append("} // namespace %s\n" % s.namespace)
        return "".join(out)

    # ---- module ----

    def module_header(self):
        s = self.s
        M = s.module_class
        out = self.module_header_start()
        for e in s.enums:
            out.append("class %sDefinition;\n" % e.cname)
        deps = ", ".join(cpp_string(d) for d in s.dependencies)
        out.append("\n// The module %s: %d classes and %d enumerations; it depends on %s.\n"
                   "// Built once, on the main thread, and read without locks afterwards.\n"
                   % (cpp_string(s.name), len(s.classes), len(s.enums), deps))
        out.append("class %s : public %sModuleDefinition {\npublic:\n" % (M, CORE))
        out.append("    // Registers the modules it depends on, then this one, unless this one exists already (in any\n"
                   "    // model: the model argument is then not looked at).\n")
        out.append("    static void registerModule(%sModel* model);\n" % CORE)
        out.append("    // Null before registration and after destruction.\n")
        out.append("    static %s* getInstance() { return sInstance; }\n" % M)
        out.append("    static bool hasBeenRegistered() { return sInstance != nullptr; }\n\n")
        out.append("    %s();\n    ~%s() override;\n\n" % (M, M))
        out.append("    // The dependencies, then the three definition phases over every class in registration order.\n")
        out.append("    void init();\n\n")
        for c in s.classes:
            out.append("    %sClass* get%sClass() const { return m%sClass.get(); }\n" % (c.cname, c.cname, c.cname))
        for e in s.enums:
            out.append("    %sDefinition* get%sEnum() const { return m%sEnum.get(); }\n" % (e.cname, e.cname, e.cname))
        out.append("\nprivate:\n")
        out.append("    void release();\n\n")
        out.append("    static %s* sInstance;\n\n" % M)
        for c in s.classes:
            out.append("    base::core::SmartPtr<%sClass> m%sClass;\n" % (c.cname, c.cname))
        for e in s.enums:
            out.append("    base::core::SmartPtr<%sDefinition> m%sEnum;\n" % (e.cname, e.cname))
        out.append("};\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    def module_source(self):
        s = self.s
        M = s.module_class
        out = [header_comment(s)]
        includes = {self.gen_include(M), "pindra/core/Model.h"}
        if "core" in s.dependencies or s.classes:
            includes.add("pindra/core/CoreModuleDefinition.h")
        for c in s.classes:
            includes.add(self.gen_include(c.cname + "Class"))
        for e in s.enums:
            includes.add(self.gen_include(e.cname + "Definition"))
        for d in s.deps:
            includes.add(self.module_include(d))
        out.extend(self.include_lines(includes))
        out.append("\nnamespace %s {\n\n" % s.namespace)
        out.append("%s* %s::sInstance = nullptr;\n\n" % (M, M))
        out.append("void %s::registerModule(%sModel* model) {\n" % (M, CORE))
        out.append("    if (sInstance)\n        return;\n")
        for d in s.deps:
            out.append("    %s::registerModule(model);\n" % self.module_ref(d))
        out.append("    base::core::SmartPtr<%s> module(new %s);\n" % (M, M))
        out.append("    model->registerModule(module.get());\n")
        out.append("    module->init();\n}\n\n")
        out.append("%s::%s() : ModuleDefinition(base::core::String(%s)) {\n" % (M, M, cpp_string(s.name)))
        out.append("    sInstance = this;\n")
        if s.classes or s.enums:
            out.append("    try {\n")
            for c in s.classes:
                out.append("        m%sClass = new %sClass;\n        registerClass(m%sClass.get());\n" % (c.cname, c.cname, c.cname))
            for e in s.enums:
                out.append("        m%sEnum = new %sDefinition;\n        registerEnum(m%sEnum.get());\n" % (e.cname, e.cname, e.cname))
            out.append("    } catch (...) {\n        release();\n        sInstance = nullptr;\n        throw;\n    }\n")
        out.append("}\n\n")
        out.append("%s::~%s() {\n    sInstance = nullptr;\n    release();\n}\n\n" % (M, M))
        out.append("// Last registered first.\nvoid %s::release() {\n" % M)
        for e in reversed(s.enums):
            out.append("    m%sEnum = nullptr;\n" % e.cname)
        for c in reversed(s.classes):
            out.append("    m%sClass = nullptr;\n" % c.cname)
        out.append("}\n\n")
        out.append("void %s::init() {\n" % M)
        for d in s.dependencies:
            if d == "core":
                out.append("    addDependency(getModel()->getCoreModuleDefinition());\n")
            else:
                out.append("    addDependency(%s::getInstance());\n" % self.module_ref(s.deps[[x.name for x in s.deps].index(d)]))
        if s.classes:
            self.init_classes(out)
        out.append("}\n\n} // namespace %s\n" % s.namespace)
        return "".join(out)

    # ---- all files ----

    def raw_files(self):
        result = {}
        for e in self.s.enums:
            result[e.cname + ".h"] = self.enum_header(e)
            result[e.cname + ".cpp"] = self.enum_source(e)
            if self.s.registered:
                result[e.cname + "Definition.h"] = self.enum_definition_header(e)
                result[e.cname + "Definition.cpp"] = self.enum_definition_source(e)
        if not self.s.registered:
            return result
        return self.class_and_module_files(result)

    # ---- registry listing ----

    def registry(self):
        """Classes and then enumerations in registration order, with every member of every class."""
        out = []
        for c in self.s.classes:
            parent = ("%s.%s" % (c.parent.module.name, c.parent.name)) if c.parent else "core.object"
            out.append("class %d %s.%s parent=%s abstract=%s newInstance=%s\n"
                       % (c.id, self.s.name, c.name, parent, str(c.abstract).lower(), str(c.new_instance).lower()))
            out.append("  member 14 managed_object_ID int32 transient default=none min=none max=none\n")
            for m in c.all_members_with_redefinitions():
                out.append("  member %d %s %s\n" % (m.id, m.name, self.registry_details(m)))
        for e in self.s.enums:
            out.append("enum %d %s\n" % (e.id, e.full_name))
            for name, ordinal, constant in e.values:
                out.append("  value %d %s\n" % (ordinal, name))
        return "".join(out)

    def registry_details(self, m):
        if m.kind == "operation":
            # What the definitions themselves answer: who handles an operation is a fact of the storage class.
            words = ["operation"]
            if m.reducible:
                words.append("reducible")
            words.append("(%s)" % ", ".join(p["name"] for p in m.parameters))
            return " ".join(words)
        if m.kind == "attribute" and m.type is ENUM_TYPE:
            words = ["enum"]
            if m.transient:
                words.append("transient")
            words.append("type=" + m.enum.full_name)
            default = m.data.get("default")
            words.append("default=%s" % ("none" if default is None else default))
        elif m.kind == "relationship":
            # An inherited member's target is named in the module that declares it.
            target = (m.owner.module or self.s).target_class(m)
            words = [m.rel + (" movable" if m.movable else "")]
            if m.transient:
                words.append("transient")
            words.append("target=%s" % ("%s.%s" % (target.module.name, target.name) if target else "core.object"))
            words.append("ownership=%s" % m.ownership.lower())
            words.append("role=%s" % m.role)
            if m.rel == "one_to_one":
                words.append("nullable" if m.data.get("nullable", False) else "required")
            else:
                max_count = m.data.get("maxCount")
                words.append("count=%d..%s" % (m.data.get("minCount", 0), "*" if max_count is None else max_count))
        else:
            words = [Generator.registry_details(self, m)]
        if m.kind == "relationship" and m.rel == "one_to_many":
            return " ".join(words)
        if not m.settable:
            words.append("not-settable")
        if m.kind == "attribute" and not m.reducible:
            words.append("not-reducible")
        return " ".join(words)

    def scaffold(self, root):
        raise SchemaError("the document models' hand-written classes are written by hand")


# Lower numbers are built first; every initialiser without a priority comes after all of these. The
# enumeration values take the first priority of their step's band, 200 + 50 * step (step 16: 1000).
ENUM_PROCESS_START_STEP = 16


def generator_for(schema):
    return DocumentGenerator(schema) if schema.document else Generator(schema)


def write_tree(files, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(files):
        path = os.path.join(out_dir, name)
        text = files[name]
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                if handle.read() == text:
                    continue
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)
    for name in sorted(os.listdir(out_dir)):
        if name not in files and (name.endswith(".h") or name.endswith(".cpp")):
            os.remove(os.path.join(out_dir, name))


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "--registry":
            sys.stdout.write(generator_for(Schema(argv[1])).registry())
            return 0
        if len(argv) == 3 and argv[0] == "--scaffold":
            for path in generator_for(Schema(argv[1])).scaffold(argv[2]):
                print("wrote " + path)
            return 0
        if len(argv) == 2 and not argv[0].startswith("-"):
            write_tree(generator_for(Schema(argv[0])).files(), argv[1])
            return 0
    except SchemaError as error:
        sys.stderr.write("model-gen: %s\n" % error)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
