#include "engine/value_maps.h"

#include <climits>
#include <cmath>

namespace flm {

double mapLinear(double x, double a, double b) {
    return a + (b - a) * x;
}

double unmapLinear(double v, double a, double b) {
    return (v - a) / (b - a);
}

double mapLog(double x, double a, double b) {
    return std::pow(10.0, mapLinear(x, std::log10(a), std::log10(b)));
}

double mapDbToGain(double x, double a, double b) {
    return std::pow(10.0, mapLinear(x, a, b) / 20.0);
}

int selectorIndex(double x, int n) {
    const double sum = static_cast<double>(n - 1) * x + 0.5;
    const double position = std::floor(sum) + 1.0;
    // NaN fails both comparisons and lands here too.
    if (!(position >= static_cast<double>(INT_MIN) && position <= static_cast<double>(INT_MAX))) {
        return INT_MIN;
    }
    return static_cast<int>(position);
}

double selectorValue(double v, int n) {
    return (v - 1.0) / static_cast<double>(n - 1);
}

double ledReading(double level, double t1Db, double t2Db) {
    const double db = 10.0 * std::log10(level);
    int step = 1;
    if (db > t1Db) {
        step = 4;
    } else if (db > t2Db) {
        step = 3;
    } else if (db > -20.0) {
        step = 2;
    }
    return selectorValue(step, 4);
}

}  // namespace flm
