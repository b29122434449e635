// Conversions between normalised parameter values (0 to 1) and module units.
// Shared by the parameter map, the modules and the display texts so that a
// value maps the same way wherever it is used. None of them clamps.
#pragma once

namespace flm {

// a + (b - a) x.
double mapLinear(double x, double a, double b);
// Inverse of mapLinear for a != b.
double unmapLinear(double v, double a, double b);
// Interpolates the exponent: 0 gives a, 1 gives b, 0.5 the geometric mean (a, b > 0).
double mapLog(double x, double a, double b);
// Interpolates in decibels from a to b and returns the linear gain.
double mapDbToGain(double x, double a, double b);
// 1-based position of an n-way selector; half-way values take the upper
// position. Not limited to 1..n; out-of-int-range results give INT_MIN.
int selectorIndex(double x, int n);
// Normalised value of whole position v of an n-way selector.
double selectorValue(double v, int n);
// LED step of a held power level: 0, 1/3, 2/3 or 1 for above t1Db, above
// t2Db, above -20 dB, or anything lower (0 and NaN included). Comparisons are
// strict.
double ledReading(double level, double t1Db, double t2Db);

}  // namespace flm
