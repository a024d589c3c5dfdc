/*
 * Defines only the placeholder's destructor, out of line; its other behaviour comes from the base
 * class.
 */
#include "src/main/model-cpp/atoms/frames-delays/UserConfigurableProcessingDelayPlaceholderComponent.h"

namespace mvr::common_atoms {

UserConfigurableProcessingDelayPlaceholderComponent::~UserConfigurableProcessingDelayPlaceholderComponent() = default;

} // namespace mvr::common_atoms
