// The value type of a decimal value atom: its range, default, domains and value origin. Every setting the
// application makes is stored when it differs and then always sent to the value atom's node, which acts on
// it (also when unchanged, so the node can re-apply it). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DecimalValueTypeBase.h"

namespace engine {
class Arguments;
}

namespace mvr::core {

class EngineObject;

class DecimalValueType : public DecimalValueTypeBase {
public:
    // The node messages of the settings.
    static constexpr unsigned int SET_MIN = 3;
    static constexpr unsigned int SET_MAX = 4;
    static constexpr unsigned int SET_DOMAIN = 5;
    static constexpr unsigned int SET_ENGINE_DOMAIN = 6;
    static constexpr unsigned int SET_VALUE_ORIGIN = 7;
    static constexpr unsigned int SET_DEFAULT_VALUE = 8;

    DecimalValueType() = default;
    ~DecimalValueType() override;

    void doSetMin(double min) override;
    void doSetMax(double max) override;
    void doSetDomain(NumericDomain* domain) override;
    void doSetEngineDomain(NumericDomain* engineDomain) override;
    void doSetValueOrigin(ValueOriginMode* valueOrigin) override;
    void doSetDefaultValue(double defaultValue) override;

private:
    // The value atom that holds this type, when it has a node; else null, and no argument block is taken.
    EngineObject const* getOwnerWithNode() const;
};

} // namespace mvr::core
