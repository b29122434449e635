#include "engine/cabinet_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/biquad.h"
#include "engine/cabinet_impulses.h"
#include "tests/test_support.h"

namespace flm {
namespace {

using test::maxDifference;

std::vector<double> randomSignal(int n, unsigned seed) {
    return test::noise(n, seed, 0.5);
}

// The stage's direct-injection voicing, built on its own.
struct LowPassPair {
    Biquad first;
    Biquad second;

    explicit LowPassPair(double rate) {
        first.setAllParameters(true, kBiquadLowPass2, 4590.0, 1.57, 0.0);
        second.setAllParameters(true, kBiquadLowPass2, 4520.0, 0.728, 0.0);
        first.setSampleRate(rate);
        second.setSampleRate(rate);
    }
    void process(double* block, int n) {
        first.process(block, n);
        second.process(block, n);
    }
};

const double* cabinetResponse(int rateSet, int cabinet) {
    return kCabinetImpulses + rateSet * kCabinetSetStride + cabinet * kCabinetTaps;
}

std::vector<double> directConvolution(const std::vector<double>& x, const double* h) {
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n) {
        const size_t taps = std::min<size_t>(kCabinetTaps, n + 1);
        for (size_t k = 0; k < taps; ++k) {
            y[n] += h[k] * x[n - k];
        }
    }
    return y;
}

// Runs a block through the stage; returns the left output and checks that the
// right one is identical.
std::vector<double> run(CabinetSim& sim, std::vector<double>& in) {
    std::vector<double> left(in.size(), 7.0);
    std::vector<double> right(in.size(), -7.0);
    sim.process(in.data(), left.data(), right.data(), static_cast<int>(in.size()));
    EXPECT_EQ(left, right);
    return left;
}

TEST(CabinetSim, OffCopiesTheInputAndLeavesItUnchanged) {
    auto sim = std::make_unique<CabinetSim>();
    ASSERT_TRUE(sim->selectCabinet(0));
    const std::vector<double> x = randomSignal(600, 1u);
    std::vector<double> in = x;
    EXPECT_EQ(run(*sim, in), x);
    EXPECT_EQ(in, x);
}

TEST(CabinetSim, DirectInjectionLeavesTheFilteredSignalInTheInput) {
    auto sim = std::make_unique<CabinetSim>();
    LowPassPair reference(44100.0);
    std::vector<double> expected = randomSignal(3000, 2u);
    std::vector<double> in = expected;
    reference.process(expected.data(), static_cast<int>(expected.size()));
    const std::vector<double> out = run(*sim, in);
    EXPECT_EQ(in, expected);
    EXPECT_EQ(out, expected);
    EXPECT_GT(maxDifference(in, randomSignal(3000, 2u)), 0.01);
}

// Filtered input convolved with the expected response, from the first sample.
void expectCabinet(CabinetSim& sim, double rate, int rateSet, int cabinet, unsigned seed) {
    LowPassPair reference(rate);
    std::vector<double> filtered = randomSignal(1500, seed);
    filtered[0] = 0.4;
    std::vector<double> in = filtered;
    reference.process(filtered.data(), static_cast<int>(filtered.size()));
    const std::vector<double> out = run(sim, in);
    EXPECT_NE(out[0], 0.0);
    EXPECT_LT(maxDifference(out, directConvolution(filtered, cabinetResponse(rateSet, cabinet))),
              1e-14)
        << "rate " << rate << " cabinet " << cabinet;
}

TEST(CabinetSim, CabinetsStartOnTheFirstSampleWithTheirOwnResponse) {
    for (int selection = 2; selection <= 4; ++selection) {
        auto sim = std::make_unique<CabinetSim>();
        ASSERT_TRUE(sim->selectCabinet(selection));
        expectCabinet(*sim, 44100.0, 0, selection - 2, 10u + static_cast<unsigned>(selection));
    }
}

TEST(CabinetSim, RateSetsChangeHalfwayBetweenTheirRates) {
    const struct {
        double rate;
        int rateSet;
    } cases[] = {{46049.9, 0}, {46050.0, 1}, {68099.9, 1}, {68100.0, 2},
                 {92099.9, 2}, {92100.0, 3}, {192000.0, 3}};
    for (const auto& c : cases) {
        auto sim = std::make_unique<CabinetSim>();
        sim->setSampleRate(c.rate);
        ASSERT_TRUE(sim->selectCabinet(3));
        expectCabinet(*sim, c.rate, c.rateSet, 1, 20u);
    }
}

// Two stages with the same cabinet, each after the same block: whatever is
// done to one alone must leave its next block equal to the other's.
struct Twins {
    std::unique_ptr<CabinetSim> sim = std::make_unique<CabinetSim>();
    std::unique_ptr<CabinetSim> twin = std::make_unique<CabinetSim>();

    Twins(int selection, int n, unsigned seed) {
        EXPECT_TRUE(sim->selectCabinet(selection));
        EXPECT_TRUE(twin->selectCabinet(selection));
        std::vector<double> a = randomSignal(n, seed);
        std::vector<double> b = a;
        run(*sim, a);
        run(*twin, b);
    }
    void expectSameNextBlock(int n, unsigned seed) {
        std::vector<double> a = randomSignal(n, seed);
        std::vector<double> b = a;
        EXPECT_EQ(run(*sim, a), run(*twin, b));
    }
};

TEST(CabinetSim, OutOfRangeSelectionsAreRefusedAndChangeNothing) {
    Twins twins(4, 700, 3u);
    CabinetSim* sim = twins.sim.get();
    EXPECT_FALSE(sim->selectCabinet(5));
    EXPECT_FALSE(sim->selectCabinet(-1));
    twins.expectSameNextBlock(900, 4u);
}

TEST(CabinetSim, SameRateKeepsTheHistoryAndAnotherRateInTheSetReloads) {
    Twins twins(2, 500, 5u);
    CabinetSim* sim = twins.sim.get();
    // The same rate, and rates that are not positive, are ignored.
    sim->setSampleRate(44100.0);
    sim->setSampleRate(0.0);
    sim->setSampleRate(-48000.0);
    sim->setSampleRate(std::nan(""));
    twins.expectSameNextBlock(800, 6u);

    // 44000 Hz stays in set 0, but the convolver starts again from silence.
    LowPassPair reference(44100.0);
    std::vector<double> history = randomSignal(500, 5u);
    reference.process(history.data(), 500);
    history = randomSignal(800, 6u);
    reference.process(history.data(), 800);
    sim->setSampleRate(44000.0);
    reference.first.setSampleRate(44000.0);
    reference.second.setSampleRate(44000.0);
    std::vector<double> filtered = randomSignal(1200, 7u);
    std::vector<double> in = filtered;
    reference.process(filtered.data(), 1200);
    EXPECT_LT(maxDifference(run(*sim, in), directConvolution(filtered, cabinetResponse(0, 0))),
              1e-14);
}

// Requests made between blocks: each row ends with the cabinet that the next
// block must play from silence.
TEST(CabinetSim, SelectionRequestsTakeEffectAtTheNextBlockFromSilence) {
    const std::vector<std::vector<int>> cases = {{4}, {3, 2}, {0, 3}};
    for (const std::vector<int>& requests : cases) {
        auto sim = std::make_unique<CabinetSim>();
        ASSERT_TRUE(sim->selectCabinet(2));
        LowPassPair reference(44100.0);
        std::vector<double> first = randomSignal(400, 8u);
        std::vector<double> in = first;
        run(*sim, in);
        reference.process(first.data(), 400);
        for (int selection : requests) {
            ASSERT_TRUE(sim->selectCabinet(selection));
        }
        std::vector<double> filtered = randomSignal(1200, 9u);
        in = filtered;
        reference.process(filtered.data(), 1200);
        const double* h = cabinetResponse(0, requests.back() - 2);
        EXPECT_LT(maxDifference(run(*sim, in), directConvolution(filtered, h)), 1e-14)
            << "last request " << requests.back();
    }
}

TEST(CabinetSim, EmptyBlockChangesNothing) {
    Twins twins(3, 300, 13u);
    double sample = 0.25;
    double left = 1.0;
    double right = 2.0;
    twins.sim->process(&sample, &left, &right, 0);
    EXPECT_EQ(sample, 0.25);
    EXPECT_EQ(left, 1.0);
    EXPECT_EQ(right, 2.0);
    twins.expectSameNextBlock(600, 10u);
}

}  // namespace
}  // namespace flm

namespace flm {
namespace {

// Filters handed to the cabinet to run ahead of its low-passes give what
// they give when run before it, for every selection.
TEST(CabinetSimAhead, FiltersAheadGiveTheBitsOfFiltersRunBefore) {
    for (int selection = 0; selection <= 4; ++selection) {
        auto joinedCabinet = std::make_unique<CabinetSim>();
        auto apartCabinet = std::make_unique<CabinetSim>();
        CabinetSim& joined = *joinedCabinet;
        CabinetSim& apart = *apartCabinet;
        Biquad joinedFilters[3], apartFilters[3];
        for (int k = 0; k < 3; ++k) {
            for (Biquad* f : {&joinedFilters[k], &apartFilters[k]}) {
                f->setAllParameters(true, k == 2 ? kBiquadHighPass1 : kBiquadLowPass2,
                                    300.0 * (k + 1), 0.7071, 0.0);
            }
        }
        joined.selectCabinet(selection);
        apart.selectCabinet(selection);
        unsigned seed = 11;
        for (int block = 0; block < 24; ++block) {
            const int n = block % 5 == 2 ? 3 : 512;
            std::vector<double> a = test::noise(n, seed++, 0.5);
            std::vector<double> b = a;
            std::vector<double> aLeft(a.size()), aRight(a.size()), bLeft(a.size()),
                bRight(a.size());
            const BiquadLane ahead[] = {{&joinedFilters[0], a.data(), 0},
                                        {&joinedFilters[1], a.data(), 1},
                                        {&joinedFilters[2], a.data(), 2}};
            joined.process(a.data(), aLeft.data(), aRight.data(), n, ahead, 3);
            for (Biquad& f : apartFilters) {
                f.process(b.data(), n);
            }
            apart.process(b.data(), bLeft.data(), bRight.data(), n);
            ASSERT_EQ(aLeft, bLeft) << "selection " << selection << " block " << block;
            ASSERT_EQ(aRight, bRight);
        }
    }
}

}  // namespace
}  // namespace flm
