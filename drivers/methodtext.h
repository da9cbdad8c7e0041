#pragma once
// Texts of the integrator's last method and order, as the progress line and
// the report's technical section print them.

namespace enzolt {

// "st", "nd", "rd" for orders 1, 2, 3, "th" for every other order.
const char* orderSuffix(int order);
// "adams" for method 1, "gear " (five characters) otherwise.
const char* methodName(int method);

}  // namespace enzolt
