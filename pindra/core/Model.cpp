#include "pindra/core/Model.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/UnknownClassIDException.h"
#include "pindra/core/UnknownClassNameException.h"

namespace pindra::core {

using base::core::String;

namespace {

template <typename Map, typename Key>
auto find(Map const& map, Key const& key) -> typename Map::mapped_type {
    auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

String qualified(String const& moduleName, String const& name) {
    return String(base::core::StringBuilder(moduleName) + "." + name);
}

} // namespace

Model::Model() : mCoreModuleDefinition(new CoreModuleDefinition) {
    registerModule(mCoreModuleDefinition.get());
}

Model::~Model() {
    // The indexes hold no references; the modules go in list order, the core module last.
    for (auto& module : mModuleDefinitions)
        module = nullptr;
    mCoreModuleDefinition = nullptr;
}

void Model::registerModule(ModuleDefinition* module) {
    module->setModel(this);
    String moduleName = module->getName();
    mModulesByName[moduleName] = module;
    mModuleDefinitions.emplace_back(module);
    for (auto const& classDefinition : module->getClassDefinitions()) {
        mClassesByQualifiedName[qualified(moduleName, classDefinition->getName())] = classDefinition.get();
        mClassDefinitions.push_back(classDefinition.get());
        if (classDefinition->getId() != 0)
            mClassesById[classDefinition->getId()] = classDefinition.get();
    }
    for (auto const& enumeration : module->getEnumDefinitions()) {
        mEnumsByQualifiedName[qualified(moduleName, enumeration->getName())] = enumeration.get();
        mEnumDefinitions.push_back(enumeration.get());
        if (enumeration->getId() != 0)
            mEnumsById[enumeration->getId()] = enumeration.get();
    }
}

ModuleDefinition* Model::getModuleDefinition(String const& name) const {
    return find(mModulesByName, name);
}

CoreModuleDefinition* Model::getCoreModuleDefinition() const {
    return mCoreModuleDefinition.get();
}

ClassDefinition* Model::getClassDefinition(String const& qualifiedName) const {
    return find(mClassesByQualifiedName, qualifiedName);
}

ClassDefinition* Model::getClassDefinition(int32_t id) const {
    return find(mClassesById, id);
}

ClassDefinition* Model::getClassDefinition(pindra::io::ClassIdentifier const& identifier) const {
    if (identifier.getClassID() != 0) {
        int32_t id = static_cast<int32_t>(identifier.getClassID());
        if (ClassDefinition* found = getClassDefinition(id))
            return found;
        throw UnknownClassIDException(id);
    }
    String name = identifier.getClassName();
    if (ClassDefinition* found = getClassDefinition(name))
        return found;
    throw UnknownClassNameException(name);
}

EnumDefinition* Model::getEnumDefinition(String const& qualifiedName) const {
    return find(mEnumsByQualifiedName, qualifiedName);
}

EnumDefinition* Model::getEnumDefinition(int32_t id) const {
    return find(mEnumsById, id);
}

Definition* Model::getDefinition(String const& qualifiedName) const {
    if (ClassDefinition* classDefinition = getClassDefinition(qualifiedName))
        return classDefinition;
    return getEnumDefinition(qualifiedName);
}

ClassDefinition* Model::objectClass() const {
    return mCoreModuleDefinition->getObjectClassDefinition();
}

base::core::SmartPtr<ModelObject> Model::readObject(std::vector<unsigned char> const& bytes) const {
    return objectClass()->readObject(bytes);
}

base::core::SmartPtr<ModelObject> Model::readObject(std::vector<unsigned char> const& bytes,
                                                    ReadOptions* options) const {
    return objectClass()->readObject(bytes, options);
}

base::core::SmartPtr<ModelObject> Model::readObject(std::vector<unsigned char> const& bytes,
                                                    pindra::io::SerializationFormat* format) const {
    return objectClass()->readObject(bytes, format);
}

base::core::SmartPtr<ModelObject> Model::readObject(std::vector<unsigned char> const& bytes,
                                                    pindra::io::SerializationFormat* format,
                                                    ReadOptions* options) const {
    return objectClass()->readObject(bytes, format, options);
}

base::core::SmartPtr<ModelObject> Model::readObject(base::core::FileSystem* fileSystem,
                                                    base::core::FilePath const& path,
                                                    pindra::io::SerializationFormat* format) const {
    return objectClass()->readObject(fileSystem, path, format);
}

base::core::SmartPtr<ModelObject> Model::readObject(base::core::FileSystem* fileSystem,
                                                    base::core::FilePath const& path,
                                                    pindra::io::SerializationFormat* format,
                                                    ReadOptions* options) const {
    return objectClass()->readObject(fileSystem, path, format, options);
}

base::core::SmartPtr<ModelObject> Model::readObject(pindra::io::ObjectInput* input) const {
    return objectClass()->readObject(input);
}

base::core::SmartPtr<ModelObject> Model::readObject(pindra::io::ObjectInput* input, ReadOptions* options) const {
    return objectClass()->readObject(input, options);
}

} // namespace pindra::core
