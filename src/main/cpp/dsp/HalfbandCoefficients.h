// The allpass coefficients of the polyphase IIR half-band filters, per order (1 to 6) and family:
// H(z) = (A(z^2) + z^-1 B(z^2)) / 2, A and B cascades of (a + z^-2) / (1 + a z^-2) over branch A's and
// branch B's coefficients. The steep family has coefficients closer to 1 and a sharper transition.
#pragma once

namespace engine::halfband {

constexpr unsigned MAX_ORDER = 6;

// The order whose coefficient set serves `order`: 2-6 themselves, every other order the order-1 pair
// (0 keeps no sections at all).
inline unsigned effectiveTableOrder(unsigned order) {
    return order >= 2 && order <= MAX_ORDER ? order : 1;
}

// The number of sections a filter of `order` runs: the order itself for 0-6; orders above 6 are not
// supported and run as order 1, whose table row they use.
inline unsigned sectionCount(unsigned order) {
    return order == 0 ? 0 : effectiveTableOrder(order);
}

// Branch A and B coefficients of the table row for `order` (any order; see effectiveTableOrder).
float const* branchA(unsigned order, bool steep);
float const* branchB(unsigned order, bool steep);

} // namespace engine::halfband
