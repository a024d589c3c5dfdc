/*
 * Presents the configuration tree and the document trees as one space of objects. find turns a
 * designator into the tree that holds the object, that tree's label and the object itself; callers
 * then work on the tree and use the label to choose connections. Ids and names have to stay unique
 * across the trees, because lookups stop at the first tree that knows one, and add guards this for
 * names.
 */
#include "test/standin/ServedTrees.h"

#include "test/standin/ScriptError.h"

#include <cerrno>
#include <cstdlib>

namespace standin {

namespace {

char const DOCUMENT_PREFIX[] = "document:";

std::string documentLabel(int32_t id) {
    return DOCUMENT_PREFIX + std::to_string(id);
}

} // namespace

// An id given twice is served once: the second is skipped, so the tree made first stays.
ServedTrees::ServedTrees(std::vector<int32_t> const& documentIds) {
    for (int32_t id : documentIds) {
        if (!mDocuments.count(id))
            mDocuments[id] = ModelTree::makeDocument(id);
    }
}

ModelTree* ServedTrees::findDocument(int32_t id) const {
    auto found = mDocuments.find(id);
    return found == mDocuments.end() ? nullptr : found->second.get();
}

ServedTrees::Found ServedTrees::find(std::string const& designator) {
    if (designator.rfind(DOCUMENT_PREFIX, 0) == 0) {
        size_t start = sizeof DOCUMENT_PREFIX - 1;
        // For "document:5.transport" start is 9 and dot is 10, which gives the number "5" and the
        // path "transport".
        size_t dot = designator.find('.', start);
        std::string number = designator.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        errno = 0;
        char* end = nullptr;
        long id = std::strtol(number.c_str(), &end, 10);
        ModelTree* tree = nullptr;
        // errno was cleared above because strtol sets it on overflow but does not reset it. The
        // range test comes before the cast, so a larger number cannot wrap round to a served id. A
        // bad number leaves tree null and gets the same error as an unserved document.
        if (!number.empty() && *end == '\0' && errno == 0 && id > 0 && id <= INT32_MAX)
            tree = findDocument(static_cast<int32_t>(id));
        if (!tree)
            throw ScriptError("no document " + number + " is served");
        std::string label = documentLabel(static_cast<int32_t>(id));
        if (dot == std::string::npos)
            return {tree, label, tree->getRoot()};
        return {tree, label, tree->find(designator.substr(dot + 1))};
    }
    // "@root" is the configuration's root, as "root" is.
    if (designator.size() > 1 && (designator[0] == '#' || designator[0] == '@') && designator != "@root") {
        // Ids and names are unique across the trees: the tree that knows the object holds it.
        bool byName = designator[0] == '@';
        for (auto const& [id, tree] : mDocuments) {
            bool here = byName ? tree->hasName(designator.substr(1))
                               : tree->findById(std::atoi(designator.c_str() + 1)) != nullptr;
            if (here)
                return {tree.get(), documentLabel(id), tree->find(designator)};
        }
    }
    // Also reached by ids and names that no document knows, so the configuration either finds them
    // or raises the error.
    return {&mConfiguration, "config", mConfiguration.find(designator)};
}

pindra::core::ModelObject* ServedTrees::findById(int32_t id) const {
    if (pindra::core::ModelObject* object = mConfiguration.findById(id))
        return object;
    for (auto const& entry : mDocuments) {
        if (pindra::core::ModelObject* object = entry.second->findById(id))
            return object;
    }
    return nullptr;
}

pindra::core::ModelObject* ServedTrees::add(Found const& parent, std::string const& relationship,
                                            std::string const& className, std::string const& name) {
    // An empty name means an unnamed object and is never taken.
    bool taken = !name.empty() && mConfiguration.hasName(name);
    for (auto const& entry : mDocuments)
        taken = taken || (!name.empty() && entry.second->hasName(name));
    if (taken)
        throw ScriptError("the name " + name + " is taken");
    return parent.tree->add(parent.object, relationship, className, name);
}

// listedTransportId in StandIn.h picks these lines apart by prefix and blanks, so a change of
// format has to be made there too.
std::vector<std::string> ServedTrees::describe() const {
    std::vector<std::string> lines;
    for (std::string const& line : mConfiguration.describe())
        lines.push_back("OBJECT " + line);
    for (auto const& [id, tree] : mDocuments) {
        for (std::string const& line : tree->describe())
            lines.push_back("OBJECT " + documentLabel(id) + " " + line);
    }
    return lines;
}

} // namespace standin
