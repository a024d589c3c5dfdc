// The trees one stand-in run serves: the engine configuration (label "config") and one document per
// served document id (label "document:<id>"). Their id ranges do not overlap, so "#<id>" names one
// object of the run; "@<name>" names are unique across the trees as well.
//
// Designators extend those of a single tree: "document:<id>" is that document's root and
// "document:<id>.<path>" a path from it; "root" and every other path start at the configuration's root.
//
// Built by the main thread before the stand-in listens; afterwards used under the server's lock.
#pragma once

#include "test/standin/ModelTree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace standin {

class ServedTrees {
public:
    // ScriptError for a document id out of range (ModelTree::makeDocument).
    explicit ServedTrees(std::vector<int32_t> const& documentIds);

    ModelTree& getConfiguration() { return mConfiguration; }
    // Null for a document that is not served.
    ModelTree* findDocument(int32_t id) const;

    struct Found {
        ModelTree* tree;
        std::string label;
        pindra::core::ModelObject* object;
    };
    // ScriptError for a designator that names no object.
    Found find(std::string const& designator);
    // In any tree; null when none has it.
    pindra::core::ModelObject* findById(int32_t id) const;
    // As ModelTree::add, with the name checked against every tree.
    pindra::core::ModelObject* add(Found const& parent, std::string const& relationship, std::string const& className,
                                   std::string const& name);

    // The configuration's "OBJECT <id> <class> <path>" lines, then each document's as
    // "OBJECT document:<id> <object id> <class> <path>", documents by id.
    std::vector<std::string> describe() const;

private:
    ModelTree mConfiguration;
    std::map<int32_t, std::unique_ptr<ModelTree>> mDocuments;
};

} // namespace standin
