#include "engine/primes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flm {
namespace {

TEST(Primes, TableIsTheFirstTenThousandPrimes) {
    EXPECT_EQ(kFirstPrimes[0], 2);
    EXPECT_EQ(kFirstPrimes[1], 3);
    EXPECT_EQ(kFirstPrimes[24], 97);
    EXPECT_EQ(kFirstPrimes[999], 7919);
    EXPECT_EQ(kFirstPrimes[kPrimeCount - 1], 104729);
    // Independent trial division over a stretch of the table.
    for (int i = 0; i < kPrimeCount; i += 97) {
        const int p = kFirstPrimes[static_cast<std::size_t>(i)];
        for (int d = 2; d * d <= p; ++d) ASSERT_NE(p % d, 0) << p;
        if (i > 0) {
            for (int q = kFirstPrimes[static_cast<std::size_t>(i - 1)] + 1; q < p; ++q) {
                bool composite = false;
                for (int d = 2; d * d <= q && !composite; ++d) composite = q % d == 0;
                ASSERT_TRUE(composite) << "missing prime " << q;
            }
        }
    }
}

TEST(Primes, NearestPrime) {
    struct Case {
        double x;
        int prime;
    };
    const Case cases[] = {{4.0, 3},           {9.0, 7},       {1.0, 2},  {0.3, 2},
                          {200000.0, 104729}, {1117.2, 1117}, {-5.0, 2}, {NAN, 2}};
    for (const Case& c : cases) EXPECT_EQ(nearestPrime(c.x), c.prime) << c.x;
    EXPECT_EQ(nearestPrimeIndex(200000.0), kPrimeCount - 1);
    EXPECT_EQ(nearestPrimeIndex(4.0), 1);
}

}  // namespace
}  // namespace flm
