// A hardware controller of the open document with its fixed set of controls, which arrive with it. It
// finds the document's request buffer for its relative controls, whose movements made in the engine go to
// the application through it. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/HardwareControllerBase.h"

namespace mvr::core {

class MavroDocumentRequestBuffer;

class HardwareController : public HardwareControllerBase {
public:
    HardwareController() = default;
    ~HardwareController() override = default;

    // The controls come with the controller and stay: every edit of the list stops the process ("Cannot
    // edit items"), as for any list that cannot be edited. The document's request buffer relies on it, as it
    // holds the controls without counting them.
    void doAddHardwareControl(HardwareControl* control, uint64_t index) override;
    void doRemoveHardwareControl(HardwareControl* control, uint64_t index, bool deleted) override;
    void doClearHardwareControls() override;
    // The controller's node with the nodes of its controls.
    EngineObjectNode* doCreateNode() override;

    // The request buffer of the nearest enclosing document, asked for once and kept; null while the
    // controller is in no document or the document has no client.
    MavroDocumentRequestBuffer* getRequestBuffer();
    // The document lets the controller go: the kept buffer (the controller's and its controls') is
    // dropped, so that a movement arriving later is not recorded for a controller outside the document.
    void forgetRequestBuffer();

private:
    MavroDocumentRequestBuffer* mRequestBuffer = nullptr;
};

} // namespace mvr::core
