#include "engine/primes.h"

#include <cmath>
#include <limits>

namespace flm {

namespace {

// The 10000th prime bounds the sieve.
constexpr int kSieveLimit = 104729;

constexpr std::array<std::int32_t, kPrimeCount> sieveFirstPrimes() {
    std::array<bool, kSieveLimit + 1> composite{};
    std::array<std::int32_t, kPrimeCount> primes{};
    int count = 0;
    for (int n = 2; n <= kSieveLimit && count < kPrimeCount; ++n) {
        if (composite[static_cast<std::size_t>(n)]) {
            continue;
        }
        primes[static_cast<std::size_t>(count++)] = n;
        for (long long m = static_cast<long long>(n) * n; m <= kSieveLimit; m += n) {
            composite[static_cast<std::size_t>(m)] = true;
        }
    }
    return primes;
}

constexpr std::array<std::int32_t, kPrimeCount> kTable = sieveFirstPrimes();
static_assert(kTable[0] == 2 && kTable[kPrimeCount - 1] == kSieveLimit,
              "the sieve must yield exactly the first 10000 primes");

}  // namespace

const std::array<std::int32_t, kPrimeCount> kFirstPrimes = kTable;

int nearestPrimeIndex(double x) {
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kPrimeCount; ++i) {
        const double distance = std::fabs(x - kFirstPrimes[static_cast<std::size_t>(i)]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int nearestPrime(double x) {
    return kFirstPrimes[static_cast<std::size_t>(nearestPrimeIndex(x))];
}

}  // namespace flm
