#pragma once
// Rounding used throughout: to nearest with ties to even, in the default rounding mode.
// Never qRound, std::round or lround: they round ties away from zero.
#include <cmath>
#include <cstdint>

namespace tw {

inline int Round(double x) { return static_cast<int>(std::nearbyint(x)); }
inline std::int64_t Round64(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }

}  // namespace tw
