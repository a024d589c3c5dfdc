// An atom node that writes down every message it is sent as "id code <slot type> <value>..." (codes as
// engine::Arguments numbers them), and an atom that makes one: Recorded<A> behaves as A otherwise.
#pragma once

#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <cmath>
#include <string>

namespace componenttest {

// Turns messages into text that tests can compare. Each message becomes one journal string, built
// by walking the argument slots and reading each with the getter its type code calls for; a null
// argument list leaves just the id. The journal belongs to the atom and the node holds only a
// pointer to it, so the node must get no message once the atom is being destroyed.
inline std::string describeMessage(unsigned int id, engine::Arguments const* arguments) {
    std::string text = std::to_string(id);
    for (int i = 0; arguments != nullptr && i < arguments->getCount(); ++i) {
        int16_t type = arguments->getSlotType(size_t(i));
        text += " code " + std::to_string(type) + " ";
        switch (type) {
        case engine::Arguments::INT:
            text += std::to_string(arguments->getInt(size_t(i)));
            break;
        case engine::Arguments::INT64:
            text += std::to_string(arguments->getInt64(size_t(i)));
            break;
        case engine::Arguments::BOOL:
            text += arguments->getBool(size_t(i)) ? "true" : "false";
            break;
        case engine::Arguments::FLOAT:
            text += std::to_string(arguments->getFloat(size_t(i)));
            break;
        case engine::Arguments::DOUBLE: {
            double d = arguments->getDouble(size_t(i));
            // Spelled out because to_string may print a NaN with a sign; other values get six
            // decimals, so 0.5 reads 0.500000.
            text += std::isnan(d) ? std::string("nan") : std::to_string(d);
            break;
        }
        default:
            text += "?";
        }
    }
    return text;
}

class MessageRecordingNode : public mvr::core::AbstractAtomNode {
public:
    MessageRecordingNode(mvr::core::Atom const* atom, Journal* journal) : AbstractAtomNode(atom), mJournal(journal) {}
    void onMessage(unsigned int id, engine::Arguments const* arguments) override {
        // Recorded before the base class handles it, so the entry precedes anything that handling
        // adds to the journal.
        mJournal->push_back(describeMessage(id, arguments));
        AbstractAtomNode::onMessage(id, arguments);
    }

private:
    Journal* const mJournal;
};

template <typename A>
class Recorded : public A {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new MessageRecordingNode(this, &sent); }
    Journal sent;
};

} // namespace componenttest
