#include "engine/gain_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using Complex = std::complex<double>;
using flm::test::kPi;

Complex analogResponse(const GainNetworkAnalog& a, double hz) {
    const Complex s(0.0, 2.0 * kPi * hz);
    Complex num = 0.0, den = 0.0, sk = 1.0;
    for (int k = 0; k <= a.order; ++k) {
        num += a.n[k] * sk;
        den += a.d[k] * sk;
        sk *= s;
    }
    return num / den;
}

Complex digitalResponse(const GainNetworkCoefficients& c, double hz, double fs) {
    const Complex zinv = std::polar(1.0, -2.0 * kPi * hz / fs);
    Complex num = 0.0, den = 1.0, zk = 1.0;
    for (int j = 0; j <= kGainNetworkMaxOrder; ++j) {
        num += c.b[j] * zk;
        if (j > 0) {
            den -= c.na[j - 1] * zk;
        }
        zk *= zinv;
    }
    return num / den;
}

double db(Complex h) {
    return 20.0 * std::log10(std::abs(h));
}

void settle(GainNetwork& net) {
    std::vector<double> zeros(static_cast<size_t>(0.03 * net.sampleRate()), 0.0);
    net.process(zeros.data(), static_cast<int>(zeros.size()));
    ASSERT_FALSE(net.crossfading());
}

TEST(GainNetworkTest, PotLawFiguresOfTheChannelTopology) {
    const struct {
        double pot, passbandDb, cornerHz;
    } cases[] = {{1.0, -0.045, 28.79}, {0.5, -13.56, 15.19}, {0.02, -67.98, 14.43}};
    for (const auto& c : cases) {
        const GainNetworkAnalog a = gainNetworkAnalog(0, c.pot * c.pot);
        EXPECT_EQ(a.order, 1);
        EXPECT_NEAR(20.0 * std::log10(a.n[1] / a.d[1]), c.passbandDb, 0.005) << c.pot;
        EXPECT_NEAR(a.d[0] / a.d[1] / (2.0 * kPi), c.cornerHz, 0.005) << c.pot;
        // The digital filter at 44100 Hz keeps the same passband and corner.
        const GainNetworkCoefficients d = bilinearGainNetwork(a, 44100.0);
        EXPECT_NEAR(db(digitalResponse(d, 5000.0, 44100.0)), c.passbandDb, 0.01);
        EXPECT_NEAR(db(digitalResponse(d, c.cornerHz, 44100.0)),
                    c.passbandDb - 10.0 * std::log10(2.0), 0.02);
    }
    const GainNetworkAnalog full = gainNetworkAnalog(0, 1.0);
    EXPECT_NEAR(std::abs(full.n[1] / full.d[1]), 0.99483, 5e-6);
    EXPECT_NEAR(db(analogResponse(full, 20.0)), -4.9, 0.05);
    EXPECT_NEAR(db(analogResponse(full, 100.0)), -0.4, 0.05);
}

TEST(GainNetworkTest, DigitalEqualsAnalogueAtOneKilohertz) {
    for (int t = 0; t < kGainNetworkTopologies; ++t) {
        for (double pot : {0.1, 0.5, 0.8, 1.0}) {
            const GainNetworkAnalog a = gainNetworkAnalog(t, pot * pot);
            for (double fs : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
                const Complex ha = analogResponse(a, 1000.0);
                const Complex hd = digitalResponse(bilinearGainNetwork(a, fs), 1000.0, fs);
                EXPECT_LT(std::abs(hd - ha), 1e-9 * std::abs(ha) + 1e-15)
                    << "topology " << t << " pot " << pot << " fs " << fs;
            }
        }
    }
}

TEST(GainNetworkTest, EveryTopologyBlocksDc) {
    for (int t = 0; t < kGainNetworkTopologies; ++t) {
        for (double pot : {0.3, 1.0}) {
            const GainNetworkCoefficients c =
                bilinearGainNetwork(gainNetworkAnalog(t, pot * pot), 44100.0);
            double sum = 0.0, scale = 0.0;
            for (double b : c.b) {
                sum += b;
                scale += std::fabs(b);
            }
            EXPECT_LT(std::fabs(sum), 1e-12 * scale) << t;
        }
        GainNetwork net;
        net.setAllParameters(t, 0.7);
        // Topologies 1 and 2 have a pole near 1 rad/s, so give them 15 s.
        std::vector<double> x(15 * 44100, 1.0);
        net.process(x.data(), static_cast<int>(x.size()));
        EXPECT_LT(std::fabs(x.back()), 1e-5) << "topology " << t;
    }
}

TEST(GainNetworkTest, PotZeroIsSilentForEveryTopology) {
    for (int t = 0; t < kGainNetworkTopologies; ++t) {
        GainNetwork net;
        net.setAllParameters(t, 0.0);
        settle(net);
        std::vector<double> x(512);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = std::sin(0.1 * static_cast<double>(i));
        }
        net.process(x.data(), static_cast<int>(x.size()));
        for (double v : x) {
            ASSERT_EQ(v, 0.0) << t;
        }
    }
}

TEST(GainNetworkTest, ModuleFiltersWithTheDesignedSet) {
    GainNetwork net;
    net.setParameter(GainNetwork::kPot, 1.0);
    settle(net);
    const GainNetworkCoefficients c = net.currentCoefficients();
    const GainNetworkCoefficients d = bilinearGainNetwork(gainNetworkAnalog(0, 1.0), 44100.0);
    for (int j = 0; j <= kGainNetworkMaxOrder; ++j) {
        EXPECT_EQ(c.b[j], d.b[j]);
    }
    EXPECT_EQ(c.na[0], d.na[0]);
    EXPECT_EQ(c.b[1], -c.b[0]);
    EXPECT_EQ(c.b[2], 0.0);
    EXPECT_EQ(c.na[1], 0.0);
    // Steady 1 kHz sine comes out at the designed gain.
    const double fs = 44100.0;
    std::vector<double> x(4410);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / fs);
    }
    net.process(x.data(), static_cast<int>(x.size()));
    double peak = 0.0;
    for (size_t i = 2205; i < x.size(); ++i) {
        peak = std::fmax(peak, std::fabs(x[i]));
    }
    EXPECT_NEAR(peak, std::abs(digitalResponse(c, 1000.0, fs)), 1e-3);
}

TEST(GainNetworkTest, TopologyRoundingAndPotRange) {
    GainNetwork net;
    settle(net);
    const struct {
        unsigned index;
        double value;
        bool accepted;
        int topology;
        double pot;
    } cases[] = {
        {0, 5.4, true, 5, 0.5},    {0, 5.5, false, 5, 0.5},          {0, -0.6, false, 5, 0.5},
        {0, -0.4, true, 0, 0.5},   {0, 0.0, true, 0, 0.5},           {1, 0.5, false, 0, 0.5},
        {1, -0.01, false, 0, 0.5}, {1, 1.01, false, 0, 0.5},         {1, 1.0, true, 0, 1.0},
        {2, 0.3, false, 0, 1.0},   {0, std::nan(""), false, 0, 1.0},
    };
    for (const auto& c : cases) {
        net.setParameter(c.index, c.value);
        EXPECT_EQ(net.dirty(), c.accepted) << c.index << " " << c.value;
        EXPECT_EQ(net.topology(), c.topology);
        EXPECT_EQ(net.pot(), c.pot);
        settle(net);
    }
}

TEST(GainNetworkTest, IgnoresRatesThatAreNotPositive) {
    GainNetwork net;
    settle(net);
    net.setSampleRate(0.0);
    net.setSampleRate(-44100.0);
    EXPECT_EQ(net.sampleRate(), 44100.0);
    EXPECT_FALSE(net.dirty());
}

TEST(GainNetworkTest, CountZeroStartsPendingCrossfadeAndLaterChangesWait) {
    GainNetwork net;
    settle(net);
    net.setParameter(GainNetwork::kPot, 0.9);
    net.process(nullptr, 0);
    EXPECT_TRUE(net.crossfading());
    EXPECT_FALSE(net.dirty());
    net.setParameter(GainNetwork::kPot, 0.2);
    double block[32] = {};
    net.process(block, 32);
    EXPECT_TRUE(net.dirty());  // waits for the running crossfade
    settle(net);
    EXPECT_TRUE(net.dirty());
    net.process(block, 0);
    EXPECT_FALSE(net.dirty());
    EXPECT_TRUE(net.crossfading());
}

// The gain network as plainly written from its public pieces: every order's
// terms in every sample, the same crossfade of two sets.
class PlainGainNetwork {
  public:
    // Built like the module, at topology 0, then moved to the topology.
    explicit PlainGainNetwork(int topology) {
        sets_.setSampleRate(44100.0);
        sets_.designBoth([this](GainNetworkSet& s) { design(s); });
        topology_ = topology;
        sets_.markDirty();
    }
    void setPot(double pot) {
        potSquared_ = pot * pot;
        sets_.markDirty();
    }
    void process(double* block, int n) {
        sets_.begin([this](GainNetworkSet& s) { design(s); });
        sets_.process(
            block, n,
            [](GainNetworkSet& set, double* b, int count) {
                for (int i = 0; i < count; ++i) b[i] = tick(set, b[i]);
            },
            tick);
    }

  private:
    static double tick(GainNetworkSet& s, double x) {
        const GainNetworkCoefficients& k = s.k;
        double y = k.b[0] * x;
        y = y + k.b[1] * s.x[0];
        y = y + k.b[2] * s.x[1];
        y = y + k.b[3] * s.x[2];
        y = y + k.na[0] * s.y[0];
        y = y + k.na[1] * s.y[1];
        y = y + k.na[2] * s.y[2];
        y = (y + 1e-10) - 1e-10;
        s.y[2] = s.y[1];
        s.y[1] = s.y[0];
        s.y[0] = y;
        s.x[2] = s.x[1];
        s.x[1] = s.x[0];
        s.x[0] = x;
        return y;
    }
    void design(GainNetworkSet& s) const {
        s = GainNetworkSet();
        s.k = bilinearGainNetwork(gainNetworkAnalog(topology_, potSquared_), 44100.0);
    }

    int topology_ = 0;
    double potSquared_ = 0.25;
    CoefficientCrossfade<GainNetworkSet> sets_{1.05, 0.02};
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Blocks of every length, with pot changes mid-stream (crossfades, changes
// waiting for one to end) and inputs that take the full filter: NaN,
// infinities, values near overflow. Alone and side by side with a second
// network, the outputs have the bits of the plain network.
TEST(GainNetworkTest, EveryPathGivesTheBitsOfThePlainFilter) {
    struct Step {
        int n;
        double pot;      // < 0: no change before this block
        double special;  // put into the block's middle sample unless 0
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Step steps[] = {{512, -1, 0},  {1, -1, 0},     {3, 0.9, 0},      {64, -1, 0},
                          {511, -1, 0},  {512, 0.02, 0}, {512, 1.0, 0},    {512, -1, 0},
                          {3, -1, 0},    {1, 0.5, 0},    {511, -1, 0},     {512, -1, 1e200},
                          {64, -1, 0},   {512, -1, 0},   {512, -1, inf},   {512, -1, 0},
                          {512, 0.7, 0}, {512, -1, 0},   {64, -1, -1e300}, {512, -1, 0}};
    for (int topology = 0; topology < kGainNetworkTopologies; ++topology) {
        for (int form = 0; form < 2; ++form) {
            GainNetwork net;
            GainNetwork partner;
            net.setParameter(GainNetwork::kTopology, topology);
            partner.setParameter(GainNetwork::kTopology, topology);
            PlainGainNetwork plain(topology);
            PlainGainNetwork plainPartner(topology);
            bool sawNaN = false;
            int t = 0;
            for (const Step& st : steps) {
                if (st.pot >= 0.0) {
                    net.setParameter(GainNetwork::kPot, st.pot);
                    plain.setPot(st.pot);
                }
                const auto n = static_cast<size_t>(st.n);
                std::vector<double> x(n);
                std::vector<double> other(n);
                for (size_t i = 0; i < n; ++i, ++t) {
                    x[i] = 0.8 * std::sin(0.013 * t) + 0.1 * std::sin(0.41 * t);
                    other[i] = 0.5 * std::cos(0.007 * t);
                }
                if (st.special != 0.0 && n > 0) {
                    x[n / 2] = st.special;
                }
                std::vector<double> expected = x;
                std::vector<double> expectedOther = other;
                plain.process(expected.data(), st.n);
                plainPartner.process(expectedOther.data(), st.n);
                if (form == 0) {
                    net.process(x.data(), st.n);
                    partner.process(other.data(), st.n);
                } else {
                    GainNetwork::processPair(net, x.data(), partner, other.data(), st.n);
                }
                ASSERT_TRUE(sameBits(x, expected)) << topology << " " << form << " at " << t;
                ASSERT_TRUE(sameBits(other, expectedOther)) << topology << " " << form;
                sawNaN = sawNaN || (n > 0 && std::isnan(x[n - 1]));
            }
            // The infinite sample reached the filter state, until a new set
            // started from silence.
            EXPECT_TRUE(sawNaN) << topology;
        }
    }
}

}  // namespace
}  // namespace flm
