// The engine's denormal guard. Adding and subtracting 1e-10 in double
// precision rounds a value to the grid of doubles near 1e-10 (spacing about
// 1.3e-26), so magnitudes below about 6.5e-27 become exactly 0: recursive
// states decay to zero instead of into denormals, without touching the
// processor's floating-point mode. Builds must not use -ffast-math, which
// would fold the pair away.
#pragma once

namespace flm {

inline double denormalGuard(double x) {
    x = x + 1e-10;
    x = x - 1e-10;
    return x;
}

}  // namespace flm
