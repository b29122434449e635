// The first 10000 primes and rounding to the nearest of them, for delay
// lengths that share no common factors.
#pragma once

#include <array>
#include <cstdint>

namespace flm {

constexpr int kPrimeCount = 10000;

// Ascending, 2 to 104729.
extern const std::array<std::int32_t, kPrimeCount> kFirstPrimes;

// Index of the prime nearest to x; a tie keeps the lower prime.
int nearestPrimeIndex(double x);
// The prime nearest to x, from the table.
int nearestPrime(double x);

}  // namespace flm
