// The catalogue of definitions through which everything else finds classes and enumerations.
//
// A model holds its registered modules (the core module "core" first, made by the constructor) and
// indexes all their classes and enumerations by qualified name (module name, ".", plain name) and by
// id; class ids and enumeration ids are separate number spaces. A module is indexed with what it holds
// when it is registered, so it must be registered after its classes, enumerations and dependencies.
// Built on the main thread at start-up; read-only and lock-free afterwards.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/io/ClassIdentifier.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace base::core {
class FilePath;
class FileSystem;
} // namespace base::core

namespace pindra::io {
class ObjectInput;
class SerializationFormat;
} // namespace pindra::io

namespace pindra::core {

class ClassDefinition;
class CoreModuleDefinition;
class Definition;
class EnumDefinition;
class ModelObject;
class ModuleDefinition;
class ReadOptions;

class Model : public base::core::Object {
public:
    Model();
    ~Model() override;

    // Takes a reference and indexes the module's classes and enumerations; replaces silently.
    virtual void registerModule(ModuleDefinition* module);
    virtual ModuleDefinition* getModuleDefinition(base::core::String const& name) const;
    virtual CoreModuleDefinition* getCoreModuleDefinition() const;
    // By qualified name or by id; null when absent.
    virtual ClassDefinition* getClassDefinition(base::core::String const& qualifiedName) const;
    virtual ClassDefinition* getClassDefinition(int32_t id) const;
    // Never null: by id when the id is not 0 (the name is then not consulted), else by qualified name;
    // throws UnknownClassIDException or UnknownClassNameException.
    virtual ClassDefinition* getClassDefinition(pindra::io::ClassIdentifier const& identifier) const;
    // Distinct qualified names.
    virtual uint64_t getClassDefinitionCount() const { return mClassesByQualifiedName.size(); }
    virtual std::vector<ClassDefinition*> const& getClassDefinitions() const { return mClassDefinitions; }
    virtual EnumDefinition* getEnumDefinition(base::core::String const& qualifiedName) const;
    virtual EnumDefinition* getEnumDefinition(int32_t id) const;
    virtual uint64_t getEnumDefinitionCount() const { return mEnumsByQualifiedName.size(); }
    virtual std::vector<EnumDefinition*> const& getEnumDefinitions() const { return mEnumDefinitions; }
    // The class of that qualified name, else the enumeration, else null.
    virtual Definition* getDefinition(base::core::String const& qualifiedName) const;
    virtual uint64_t getModuleDefinitionCount() const { return mModulesByName.size(); }
    virtual std::vector<base::core::SmartPtr<ModuleDefinition>> const& getModuleDefinitions() const {
        return mModuleDefinitions;
    }

    // An object of any concrete class, read through the core class "object" (see ClassDefinition).
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes) const;
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes, ReadOptions* options) const;
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes,
                                                 pindra::io::SerializationFormat* format) const;
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes,
                                                 pindra::io::SerializationFormat* format, ReadOptions* options) const;
    base::core::SmartPtr<ModelObject> readObject(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                                                 pindra::io::SerializationFormat* format) const;
    base::core::SmartPtr<ModelObject> readObject(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                                                 pindra::io::SerializationFormat* format, ReadOptions* options) const;
    base::core::SmartPtr<ModelObject> readObject(pindra::io::ObjectInput* input) const;
    base::core::SmartPtr<ModelObject> readObject(pindra::io::ObjectInput* input, ReadOptions* options) const;

private:
    ClassDefinition* objectClass() const;

    base::core::SmartPtr<CoreModuleDefinition> mCoreModuleDefinition;
    std::vector<base::core::SmartPtr<ModuleDefinition>> mModuleDefinitions;
    std::vector<ClassDefinition*> mClassDefinitions;
    std::map<base::core::String, ModuleDefinition*> mModulesByName;
    std::map<base::core::String, ClassDefinition*> mClassesByQualifiedName;
    // Hashed: every object header that a reader meets is looked up here.
    std::unordered_map<int32_t, ClassDefinition*> mClassesById;
    std::vector<EnumDefinition*> mEnumDefinitions;
    std::map<base::core::String, EnumDefinition*> mEnumsByQualifiedName;
    std::map<int32_t, EnumDefinition*> mEnumsById;
};

} // namespace pindra::core
