/*
 * Stops the process when a creator that holds no singleton is used.
 */
#include "src/main/cpp/core/ProcessorCreator.h"

#include "base/core/Assert.h"

namespace engine {

void ProcessorCreator::failWithoutSingleton() {
    QUENDA_ILLEGAL_STATE("Cannot create a processor: its specification has no processor creator");
}

} // namespace engine
