// The whole rig end to end: through the command-line host as a user renders
// a file, and through the Effect as a plug-in host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/amp_engine.h"
#include "plugin/effect.h"
#include "tests/host_run.h"
#include "tests/test_support.h"

namespace flm {
namespace {

using flm::test::kPi;
constexpr int kRate = 44100;

double toDb(double ratio) {
    return 20.0 * std::log10(ratio);
}

// Amplitude of the component at hz in samples [from, to), by correlation;
// exact when the window holds whole cycles of every component.
double amplitudeAt(const std::vector<double>& x, double hz, size_t from, size_t to) {
    double s = 0.0;
    double c = 0.0;
    for (size_t n = from; n < to; ++n) {
        const double phase = 2.0 * kPi * hz * static_cast<double>(n) / kRate;
        s += x[n] * std::sin(phase);
        c += x[n] * std::cos(phase);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(to - from);
}

// Bilinear prototypes prewarped at their corner: w is the warped frequency
// ratio tan(pi f / fs) / tan(pi fc / fs).
double warped(double hz, double cornerHz) {
    return std::tan(kPi * hz / kRate) / std::tan(kPi * cornerHz / kRate);
}
double lowPass2Magnitude(double hz, double cornerHz, double q) {
    const double w = warped(hz, cornerHz);
    return 1.0 / std::sqrt((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
}
double highPass1Magnitude(double hz, double cornerHz) {
    const double w = warped(hz, cornerHz);
    return w / std::sqrt(1.0 + w * w);
}

class HostRender : public flm::test::ScratchFolderTest {
  protected:
    HostRender() : ScratchFolderTest("engine_chain_work") {}

    // Renders input through flmhost with the options; the left channel.
    std::vector<double> render(const std::vector<float>& input, const std::string& options) {
        const std::string in = dir + "/in.wav";
        const std::string out = dir + "/out.wav";
        EXPECT_TRUE(flmtest::writeMonoFloatWav(in, input, kRate));
        const flmtest::Result r =
            flmtest::runProgram(std::string(FLM_BINARY_DIR) + "/host/flmhost",
                                "render '" + in + "' '" + out + "' " + options, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        flmtest::Wav wav;
        EXPECT_TRUE(flmtest::readWav(out, wav));
        std::vector<double> left;
        for (size_t k = 0; k < wav.frames(); ++k) {
            left.push_back(wav.samples[2 * k]);
        }
        return left;
    }
};

// The tone filters and the equaliser sit after every non-linear stage, so the
// change of one of their parameters scales each frequency of the output by
// the ratio of the designed responses the parameter map chooses, whatever the
// amplifier channel makes of the input.
TEST_F(HostRender, ToneFiltersAndEqualiserScaleTheOutputAsTheirMapsSay) {
    const double tones[] = {60.0, 340.0, 5000.0};
    std::vector<float> input(static_cast<size_t>(0.75 * kRate));
    for (size_t n = 0; n < input.size(); ++n) {
        double v = 0.0;
        for (double hz : tones) {
            v += 0.1 * std::sin(2.0 * kPi * hz * static_cast<double>(n) / kRate);
        }
        input[n] = static_cast<float>(v);
    }
    // Time-varying and switched stages out of the way, every varied parameter
    // at a known value.
    const std::string base =
        "--set Chorus=0 --set Reverb=0 --set Cabinet=0 --set EQ=1 --set Bright=0 --set Deep=0 "
        "--set EQ6=0.5 --set EQLevel=0.5 --set Volume=0.5 ";
    const std::vector<double> reference = render(input, base);
    ASSERT_EQ(reference.size(), input.size());
    const size_t from = input.size() - kRate / 2;  // whole cycles of every tone

    struct Case {
        const char* set;
        double hz;
        double expectedDb;
    };
    const Case cases[] = {
        // Bright: two low-passes move from 2500 to 6000 Hz.
        {"Bright=1", 5000.0,
         2.0 * toDb(lowPass2Magnitude(5000, 6000, 0.7071) / lowPass2Magnitude(5000, 2500, 0.7071))},
        // Deep: the high-pass moves from 150 down to 15 Hz.
        {"Deep=1", 60.0, toDb(highPass1Magnitude(60, 15) / highPass1Magnitude(60, 150))},
        // Band 6 is centred on 340 Hz.
        {"EQ6=1", 340.0, 15.0},
        {"EQLevel=0.75", 5000.0, 7.5},
        // Volume -3 dB to +6 dB.
        {"Volume=1", 60.0, 9.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> changed = render(input, base + "--set " + c.set);
        ASSERT_EQ(changed.size(), input.size()) << c.set;
        const double before = amplitudeAt(reference, c.hz, from, input.size());
        ASSERT_GT(before, 1e-4) << c.set;
        const double db = toDb(amplitudeAt(changed, c.hz, from, input.size()) / before);
        EXPECT_NEAR(db, c.expectedDb, 0.05) << c.set << " at " << c.hz << " Hz";
    }
}

std::vector<float> sineInput(double seconds, double amplitude, double hz) {
    std::vector<float> x(static_cast<size_t>(seconds * kRate));
    for (size_t n = 0; n < x.size(); ++n) {
        x[n] = static_cast<float>(amplitude *
                                  std::sin(2.0 * kPi * hz * static_cast<double>(n) / kRate));
    }
    return x;
}

bool allFinite(const std::vector<double>& x) {
    for (double v : x) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

double peakFrom(const std::vector<double>& x, size_t from) {
    double peak = 0.0;
    for (size_t n = from; n < x.size(); ++n) {
        peak = std::fmax(peak, std::fabs(x[n]));
    }
    return peak;
}

// The factory program drives its tube stages: a clean sine comes out with a
// strong third harmonic (the curve is odd), which a clean setting does not
// produce.
TEST_F(HostRender, BigClassicRigDrivesTheAmplifier) {
    const std::vector<float> sine = sineInput(1.0, 0.3, 110.0);
    const size_t from = sine.size() / 2;
    const std::vector<double> driven = render(sine, "--program 'Big Classic Rig'");
    ASSERT_EQ(driven.size(), sine.size());
    ASSERT_TRUE(allFinite(driven));
    const double fundamental = amplitudeAt(driven, 110.0, from, sine.size());
    ASSERT_GT(fundamental, 0.05);
    EXPECT_GT(toDb(amplitudeAt(driven, 330.0, from, sine.size()) / fundamental), -30.0);

    const std::vector<double> clean =
        render(sine, "--program 'Big Classic Rig' --set GainA=0 --set DriveA=0");
    const double cleanFundamental = amplitudeAt(clean, 110.0, from, sine.size());
    ASSERT_GT(cleanFundamental, 0.0);
    EXPECT_LT(toDb(amplitudeAt(clean, 330.0, from, sine.size()) / cleanFundamental), -60.0);

    // Past the start (where the program's switches still fade) and without the
    // cabinet's response, the output stays within the power amp's bound of 1:
    // the program's tone filters and volume add no gain after it.
    const std::vector<double> withoutCabinet =
        render(sine, "--program 'Big Classic Rig' --set Cabinet=0");
    EXPECT_LT(peakFrom(withoutCabinet, static_cast<size_t>(0.05 * kRate)), 1.0);

    flmtest::Result riff = flmtest::runProgram(std::string(FLM_BINARY_DIR) + "/host/make_bass_riff",
                                               "'" + dir + "/riff.wav' --seconds 1", dir);
    ASSERT_EQ(riff.status, 0) << riff.err;
    riff = flmtest::runProgram(
        std::string(FLM_BINARY_DIR) + "/host/flmhost",
        "render '" + dir + "/riff.wav' '" + dir + "/riff_out.wav' --program 'Big Classic Rig'",
        dir);
    ASSERT_EQ(riff.status, 0) << riff.err;
    flmtest::Wav out;
    ASSERT_TRUE(flmtest::readWav(dir + "/riff_out.wav", out));
    std::vector<double> samples(out.samples.begin(), out.samples.end());
    ASSERT_TRUE(allFinite(samples));
    double energy = 0.0;
    for (double v : samples) {
        energy += v * v;
    }
    EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 0.05) << "not silent";
}

double rms(const std::vector<double>& x, double fromSeconds, double toSeconds) {
    const size_t from = static_cast<size_t>(fromSeconds * kRate);
    const size_t to = static_cast<size_t>(toSeconds * kRate);
    double energy = 0.0;
    for (size_t n = from; n < to; ++n) {
        energy += x[n] * x[n];
    }
    return std::sqrt(energy / static_cast<double>(to - from));
}

// The whole path with both time effects on: the output stays finite, the two
// channels differ, and once the input stops the reverb tail rings on and then
// dies away.
TEST_F(HostRender, ChorusAndReverbTailRingOnAndDecay) {
    std::vector<float> input = sineInput(0.5, 0.3, 110.0);
    input.resize(static_cast<size_t>(3.0 * kRate), 0.0f);
    const std::string in = dir + "/burst.wav";
    const std::string out = dir + "/burst_out.wav";
    ASSERT_TRUE(flmtest::writeMonoFloatWav(in, input, kRate));
    const flmtest::Result r = flmtest::runProgram(
        std::string(FLM_BINARY_DIR) + "/host/flmhost",
        "render '" + in + "' '" + out +
            "' --program 'Big Classic Rig' --set Chorus=1 --set CLevel=0.6 --set Reverb=1 "
            "--set RLevel=1 --set RDecay=0.6",
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    flmtest::Wav wav;
    ASSERT_TRUE(flmtest::readWav(out, wav));
    ASSERT_EQ(wav.frames(), input.size());
    std::vector<double> left, right;
    for (size_t k = 0; k < wav.frames(); ++k) {
        left.push_back(wav.samples[2 * k]);
        right.push_back(wav.samples[2 * k + 1]);
    }
    ASSERT_TRUE(allFinite(left));
    ASSERT_TRUE(allFinite(right));
    EXPECT_NE(left, right);

    const double burst = rms(left, 0.1, 0.5);
    const double earlyTail = rms(left, 0.55, 0.75);
    const double lateTail = rms(left, 2.5, 3.0);
    ASSERT_GT(burst, 0.05);
    EXPECT_GT(earlyTail, 0.02 * burst) << "the reverb rings on after the input stops";
    EXPECT_LT(lateTail, 0.1 * earlyTail) << "and dies away";
    EXPECT_LT(lateTail, 1e-3 * burst);
}

// Largest sample-by-sample difference of two equally long signals.
double maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0.0;
    for (size_t n = 0; n < a.size(); ++n) {
        d = std::fmax(d, std::fabs(double(a[n]) - double(b[n])));
    }
    return d;
}

double peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x) {
        p = std::fmax(p, std::fabs(double(v)));
    }
    return p;
}

// Drives an Effect with a mono float signal in blocks, as a host would.
class EffectRun {
  public:
    EffectRun() : effect(new Effect(nullptr)) {}

    // Plays seconds of a sine of the given amplitude; returns the left output.
    std::vector<float> sine(double seconds, double amplitude, double hz = 110.0) {
        const int total = static_cast<int>(seconds * kRate);
        std::vector<float> in(static_cast<size_t>(total)), left(in.size()), right(in.size());
        for (int n = 0; n < total; ++n) {
            in[static_cast<size_t>(n)] = static_cast<float>(
                amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(time_ + n) / kRate));
        }
        time_ += total;
        for (int at = 0; at < total; at += kBlock) {
            const int n = std::min(kBlock, total - at);
            float* ins[2] = {in.data() + at, nullptr};
            float* outs[2] = {left.data() + at, right.data() + at};
            effect->processReplacing(ins, outs, n);
        }
        lastRight = right;
        return left;
    }

    std::vector<double> meters() {
        std::vector<double> m;
        for (int type = 1; type <= 4; ++type) {
            m.push_back(effect->getMeterValue(type));
        }
        return m;
    }

    static constexpr int kBlock = 512;
    std::unique_ptr<Effect> effect;
    std::vector<float> lastRight;

  private:
    long time_ = 0;
};

TEST(EffectChain, ChannelMetersAnswerForTheChannelsThatPlay) {
    struct Case {
        float channel;  // the Channel selector: B, A+B, A
        bool aPlays, bPlays;
    };
    const Case cases[] = {{0.0f, false, true}, {0.5f, true, true}, {1.0f, true, false}};
    for (const Case& c : cases) {
        EffectRun run;
        run.effect->setParameter(flm::AmpEngine::kChannel, c.channel);
        run.sine(0.3, 0.8);
        const std::vector<double> m = run.meters();
        for (int k = 0; k < 4; ++k) {
            const bool plays = k < 2 ? c.aPlays : c.bPlays;
            if (plays) {
                EXPECT_GT(m[static_cast<size_t>(k)], 0.0)
                    << "meter " << k + 1 << " with Channel " << c.channel;
            } else {
                EXPECT_EQ(m[static_cast<size_t>(k)], 0.0)
                    << "meter " << k + 1 << " with Channel " << c.channel;
            }
            EXPECT_TRUE(m[static_cast<size_t>(k)] == 0.0 || m[static_cast<size_t>(k)] == 1.0 ||
                        std::fabs(m[static_cast<size_t>(k)] * 3.0 -
                                  std::round(m[static_cast<size_t>(k)] * 3.0)) < 1e-12)
                << "an LED step";
        }
        EXPECT_GT(run.effect->getMeterValue(5), 0.0);
        EXPECT_GT(run.effect->getMeterValue(6), 0.0);
    }

    // A quiet input lights nothing once the held levels have fallen.
    EffectRun quiet;
    quiet.effect->setParameter(flm::AmpEngine::kChannel, 0.5f);
    quiet.sine(0.8, 1e-4);
    EXPECT_EQ(quiet.meters(), std::vector<double>(4, 0.0));
}

// Each channel's parameters reach only that channel: a change of channel B's
// gain alters the output exactly when channel B plays.
TEST(EffectChain, ChannelParametersReachOnlyTheirChannel) {
    for (float channel : {0.0f, 1.0f}) {
        EffectRun plain, changed;
        for (EffectRun* r : {&plain, &changed}) {
            r->effect->setParameter(flm::AmpEngine::kChannel, channel);
            r->effect->setParameter(flm::AmpEngine::kChorus, 0.0f);  // chorus off
            r->effect->setParameter(flm::AmpEngine::kReverb, 0.0f);  // reverb off
        }
        changed.effect->setParameter(flm::AmpEngine::kGainB, 0.05f);  // GainB
        // Past the 20 ms fade of a channel just switched off, and past the
        // decay of what it left in the filters downstream.
        plain.sine(0.3, 0.5);
        changed.sine(0.3, 0.5);
        const std::vector<float> a = plain.sine(0.2, 0.5);
        const std::vector<float> b = changed.sine(0.2, 0.5);
        const double difference = maxDifference(a, b);
        if (channel == 1.0f) {
            EXPECT_LT(difference, 1e-6) << "channel A alone ignores channel B's gain";
        } else {
            EXPECT_GT(difference, 1e-3) << "channel B alone follows its gain";
        }
    }
}

// Only the time effects make the two channels differ: with both off the
// channels are equal; the chorus alone spreads them.
TEST(EffectChain, ChorusSpreadsTheChannels) {
    for (float chorus : {0.0f, 1.0f}) {
        EffectRun run;
        run.effect->setParameter(flm::AmpEngine::kChorus, chorus);
        run.effect->setParameter(flm::AmpEngine::kCLevel, 0.7f);  // CLevel
        run.effect->setParameter(flm::AmpEngine::kReverb, 0.0f);  // reverb off
        run.sine(0.2, 0.4);
        const std::vector<float> left = run.sine(0.3, 0.4);
        const std::vector<float>& right = run.lastRight;
        const double difference = maxDifference(left, right);
        const double level = peak(left);
        ASSERT_GT(level, 0.01);
        if (chorus == 0.0f) {
            EXPECT_EQ(difference, 0.0) << "chorus off: the channels are equal";
        } else {
            EXPECT_GT(difference, 0.01 * level) << "chorus on: the channels differ";
        }
    }
}

// Every cabinet position voices the rig differently.
TEST(EffectChain, EachCabinetSelectionChangesTheOutput) {
    const float positions[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};  // Off, D.I., 1x15, 4x10, 8x10
    std::vector<std::vector<float>> outputs;
    for (float cabinet : positions) {
        EffectRun run;
        run.effect->setParameter(flm::AmpEngine::kChorus, 0.0f);  // chorus off
        run.effect->setParameter(flm::AmpEngine::kReverb, 0.0f);  // reverb off
        run.effect->setParameter(flm::AmpEngine::kCabinet, cabinet);
        run.sine(0.1, 0.4, 110.0);
        outputs.push_back(run.sine(0.2, 0.4, 110.0));
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            const double difference = maxDifference(outputs[i], outputs[j]);
            const double level = peak(outputs[i]);
            ASSERT_GT(level, 0.01) << positions[i];
            EXPECT_GT(difference, 0.01 * level) << positions[i] << " against " << positions[j];
        }
    }
}

}  // namespace
}  // namespace flm
