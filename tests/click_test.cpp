// Clicks from parameter changes, measured as a listener hears them: a steady
// 55 Hz tone through the plug-in, one change, and the energy above 4 kHz in
// 5 ms windows after it, against the loudest window of the steady renders
// with the settings before and after the change. The measure is calibrated
// below on a plain gain step and a gain ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugin/effect.h"
#include "plugin/factory_programs.h"
#include "plugin/parameter_table.h"
#include "tests/test_support.h"

namespace {

using flm::Effect;

constexpr double kRate = 44100.0;
using flm::test::kPi;
// The change comes once the rig has settled on the tone; the level is
// compared over the last 100 ms, 500 ms after the change.
constexpr int kChangeAt = 26460;  // 0.6 s
constexpr int kSettle = 22050;    // 0.5 s
constexpr int kTotal = kChangeAt + kSettle + 4410;
constexpr int kWindow = 220;  // 5 ms
constexpr int kPeriod = 802;  // of the tone, in samples

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;
};

// Energy above 4 kHz of both channels in 5 ms Hann windows from `from`, half
// a window apart so that nothing falls between windows: what a short-time
// spectrum shows above 4 kHz.
std::vector<double> windowEnergies(const Stereo& s, int from, int to) {
    // Bins below 4 kHz; the rest of the window's energy lies above.
    const int low = static_cast<int>(std::ceil(4000.0 * kWindow / kRate));
    std::vector<double> hann(kWindow), cosTable(kWindow), sinTable(kWindow);
    for (int i = 0; i < kWindow; ++i) {
        hann[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / kWindow);
        cosTable[static_cast<std::size_t>(i)] = std::cos(2.0 * kPi * i / kWindow);
        sinTable[static_cast<std::size_t>(i)] = std::sin(2.0 * kPi * i / kWindow);
    }
    std::vector<double> out;
    std::vector<double> x(kWindow);
    for (int start = from; start + kWindow <= to; start += kWindow / 2) {
        double total = 0.0;
        double below = 0.0;
        for (const std::vector<double>* ch : {&s.left, &s.right}) {
            for (int i = 0; i < kWindow; ++i) {
                x[static_cast<std::size_t>(i)] =
                    hann[static_cast<std::size_t>(i)] * (*ch)[static_cast<std::size_t>(start + i)];
                total += x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
            }
            for (int k = 0; k < low; ++k) {
                double re = 0.0;
                double im = 0.0;
                for (int i = 0, j = 0; i < kWindow; ++i, j = (j + k) % kWindow) {
                    re += x[static_cast<std::size_t>(i)] * cosTable[static_cast<std::size_t>(j)];
                    im += x[static_cast<std::size_t>(i)] * sinTable[static_cast<std::size_t>(j)];
                }
                // Bin k and its mirror -k, except the mean.
                below += (k == 0 ? 1.0 : 2.0) * (re * re + im * im) / kWindow;
            }
        }
        out.push_back(std::max(total - below, 0.0));
    }
    return out;
}

// The rig's own dynamics may lift the high band a little while they follow a
// change; a click stands far above that.
constexpr double kAllowanceDb = 1.0;

// The loudest high-band window of a render from `from` to `to`.
double loudestWindow(const Stereo& s, int from, int to) {
    const std::vector<double> e = windowEnergies(s, from, to);
    return *std::max_element(e.begin(), e.end());
}

// How far, in dB, the loudest high-band window from the change at `at` on
// rises above `steady`, the loudest window of the steady renders (before the
// change, after it, and of any state it passes through) over the same stretch,
// less the allowance. Above 0 is a click.
double clickDb(const Stereo& changed, double steady, int at) {
    const double loudest = loudestWindow(changed, at, at + kSettle);
    return 10.0 * std::log10(loudest / std::max(steady, 1e-300)) - kAllowanceDb;
}

double levelDb(const Stereo& s, int from, int to) {
    double e = 0.0;
    for (int i = from; i < to; ++i) {
        e += s.left[static_cast<std::size_t>(i)] * s.left[static_cast<std::size_t>(i)] +
             s.right[static_cast<std::size_t>(i)] * s.right[static_cast<std::size_t>(i)];
    }
    return 10.0 * std::log10(e / (to - from));
}

int programNumber(const char* name) {
    for (int p = 0; p < flm::kFactoryProgramCount; ++p) {
        if (std::string(flm::factoryProgramName(p)) == name) {
            return p;
        }
    }
    ADD_FAILURE() << "no program " << name;
    return 0;
}

struct Setting {
    int index;
    float value;
};

// Settings the host delivers at a sample position.
struct Timed {
    int at;
    std::vector<Setting> settings;
};

// Renders the tone through a fresh plug-in: the program, then `initial`, then
// each of `changes` at its position. Blocks are `block` long on a fixed grid;
// a change that falls inside a block splits it there, as a host with
// sample-accurate automation does.
Stereo render(const char* program, const std::vector<Setting>& initial,
              const std::vector<Timed>& changes, int block) {
    auto effect = std::make_unique<Effect>(&silentHost);
    effect->setSampleRate(static_cast<float>(kRate));
    effect->resume();
    effect->setProgram(programNumber(program));
    for (const Setting& s : initial) {
        effect->setParameter(s.index, s.value);
    }
    std::vector<float> in(kTotal);
    for (int i = 0; i < kTotal; ++i) {
        in[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 * std::sin(2.0 * kPi * 55.0 * i / kRate));
    }
    std::vector<float> outL(kTotal);
    std::vector<float> outR(kTotal);
    for (int pos = 0; pos < kTotal;) {
        int end = std::min((pos / block + 1) * block, kTotal);
        for (const Timed& t : changes) {
            if (t.at == pos) {
                for (const Setting& s : t.settings) {
                    effect->setParameter(s.index, s.value);
                }
            }
            if (t.at > pos && t.at < end) {
                end = t.at;
            }
        }
        float* ins[2] = {in.data() + pos, nullptr};
        float* outs[2] = {outL.data() + pos, outR.data() + pos};
        effect->processReplacing(ins, outs, end - pos);
        pos = end;
    }
    Stereo s;
    s.left.assign(outL.begin(), outL.end());
    s.right.assign(outR.begin(), outR.end());
    return s;
}

// A steady render of a rig, as the material the measure is calibrated on.
const Stereo& calibrationSignal() {
    static const Stereo s = render("Big Classic Rig", {}, {}, 512);
    return s;
}

// The signal with its gain moving from `from` to `to`: at once at `at`, or
// linearly over `ramp` samples from there.
Stereo withGain(const Stereo& s, double from, double to, int at, int ramp) {
    Stereo out = s;
    for (int i = 0; i < kTotal; ++i) {
        double g = from;
        if (i >= at) {
            g = ramp > 0 ? from + (to - from) * std::min(1.0, static_cast<double>(i - at) / ramp)
                         : to;
        }
        out.left[static_cast<std::size_t>(i)] *= g;
        out.right[static_cast<std::size_t>(i)] *= g;
    }
    return out;
}

// The sample of the largest magnitude in the tone's period from `from` on:
// where a gain step shows most.
int peakAfter(const Stereo& s, int from) {
    int best = from;
    for (int i = from; i < from + kPeriod; ++i) {
        if (std::fabs(s.left[static_cast<std::size_t>(i)]) >
            std::fabs(s.left[static_cast<std::size_t>(best)])) {
            best = i;
        }
    }
    return best;
}

TEST(ClickMeasure, FlagsAGainStepAndPassesAGainRamp) {
    const Stereo& s = calibrationSignal();
    const Stereo quiet = withGain(s, 0.5, 0.5, 0, 0);
    const int at = peakAfter(s, kChangeAt);
    for (bool up : {true, false}) {
        const double from = up ? 0.5 : 1.0;
        const double to = up ? 1.0 : 0.5;
        const Stereo step = withGain(s, from, to, at, 0);
        const Stereo ramp = withGain(s, from, to, at, 882);
        const double steady = std::max(loudestWindow(quiet, kChangeAt, kChangeAt + kSettle),
                                       loudestWindow(s, kChangeAt, kChangeAt + kSettle));
        const double stepDb = clickDb(step, steady, kChangeAt);
        const double rampDb = clickDb(ramp, steady, kChangeAt);
        std::printf("calibration %s: step %+.1f dB, 20 ms ramp %+.1f dB\n", up ? "up" : "down",
                    stepDb, rampDb);
        EXPECT_GT(stepDb, 0.0) << "a 6 dB step is a click";
        EXPECT_LE(rampDb, 0.0) << "a 20 ms ramp is not";
    }
}

// Parameter index by the name the plug-in reports.
int parameter(const char* name) {
    for (int i = 0; i < flm::kParameterCount; ++i) {
        if (std::string(flm::kParameterTable[i].name) == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

struct ClickCase {
    const char* what;
    const char* program;
    std::vector<Setting> before;     // applied after the program, before the first block
    std::vector<Setting> after;      // the change
    std::vector<Setting> then = {};  // a second change 10 ms later, if any
};

const std::vector<ClickCase>& clickCases() {
    static const std::vector<ClickCase> cases = {
        // Every module switch, switched on or off.
        {"CompA on", "Big Classic Rig", {{parameter("CompA"), 0.0f}}, {{parameter("CompA"), 1.0f}}},
        {"CompB off", "Harmonic Hell", {}, {{parameter("CompB"), 0.0f}}},
        {"BoostA on", "Start Here", {}, {{parameter("BoostA"), 1.0f}}},
        {"BoostB off", "Harmonic Hell", {}, {{parameter("BoostB"), 0.0f}}},
        {"channel B on", "XYZ", {{parameter("Channel"), 1.0f}}, {{parameter("Channel"), 0.5f}}},
        {"channel A off", "Start Here", {}, {{parameter("Channel"), 0.0f}}},
        {"EQ on", "Big Classic Rig", {}, {{parameter("EQ"), 1.0f}}},
        {"EQ off", "Harmonic Hell", {}, {{parameter("EQ"), 0.0f}}},
        {"chorus on", "Rich Tone", {}, {{parameter("Chorus"), 1.0f}}},
        {"chorus off", "XYZ", {}, {{parameter("Chorus"), 0.0f}}},
        {"reverb on", "Harmonic Hell", {}, {{parameter("Reverb"), 1.0f}}},
        {"reverb off", "XYZ", {}, {{parameter("Reverb"), 0.0f}}},
        // Off and on again before the off fade has ended.
        {"chorus off and on",
         "XYZ",
         {},
         {{parameter("Chorus"), 0.0f}},
         {{parameter("Chorus"), 1.0f}}},
        {"reverb off and on",
         "XYZ",
         {},
         {{parameter("Reverb"), 0.0f}},
         {{parameter("Reverb"), 1.0f}}},
        // Reverb level and decay down and up.
        {"reverb level down", "XYZ", {}, {{parameter("RLevel"), 0.001f}}},
        {"reverb level down", "Rich Tone", {}, {{parameter("RLevel"), 0.001f}}},
        {"reverb level up", "Rich Tone", {}, {{parameter("RLevel"), 1.0f}}},
        {"reverb decay down", "XYZ", {}, {{parameter("RDecay"), 0.001f}}},
        {"reverb decay up", "Rich Tone", {}, {{parameter("RDecay"), 1.0f}}},
        {"reverb damping", "XYZ", {}, {{parameter("RDamping"), 0.0f}}},
        // Coefficient changes.
        {"gain A", "Big Classic Rig", {}, {{parameter("GainA"), 0.45f}}},
        {"bass A", "Start Here", {}, {{parameter("BassA"), 0.9f}}},
        {"EQ band", "XYZ", {}, {{parameter("EQ5"), 0.1f}}},
        {"bright", "Big Classic Rig", {}, {{parameter("Bright"), 0.0f}}},
        {"chorus level", "XYZ", {}, {{parameter("CLevel"), 0.1f}}},
        {"chorus speed", "Harmonic Hell", {}, {{parameter("CSpeed"), 0.9f}}},
        {"chorus cut-off", "XYZ", {}, {{parameter("CCutoff"), 0.2f}}},
        {"volume", "Start Here", {}, {{parameter("Volume"), 0.9f}}},
    };
    return cases;
}

// The settings of a case up to and including its `stages` first changes,
// for the steady render of that state.
std::vector<Setting> upTo(const ClickCase& c, int stages) {
    std::vector<Setting> out = c.before;
    if (stages >= 1) {
        out.insert(out.end(), c.after.begin(), c.after.end());
    }
    if (stages >= 2) {
        out.insert(out.end(), c.then.begin(), c.then.end());
    }
    return out;
}

struct Measured {
    int block;
    int at;
    double clickDb;
    double settledGapDb;  // level 500 ms on, against the steady render after
};

// Renders a case at blocks of 512 and 64, the change on a block boundary and
// a third of the way into a block, and measures each run.
std::vector<Measured> measure(const ClickCase& c) {
    std::vector<Measured> runs;
    for (int block : {512, 64}) {
        const int boundary = kChangeAt - kChangeAt % block;
        runs.push_back({block, boundary, 0.0, 0.0});
        runs.push_back({block, boundary + block / 3, 0.0, 0.0});
    }
    int from = kTotal;
    int to = 0;
    for (const Measured& r : runs) {
        from = std::min(from, r.at);
        to = std::max(to, r.at + kSettle);
    }
    // The steady output does not depend on the block length, so one render of
    // each state serves every run.
    const Stereo after = render(c.program, upTo(c, 2), {}, 512);
    double steady = std::max(loudestWindow(render(c.program, c.before, {}, 512), from, to),
                             loudestWindow(after, from, to));
    if (!c.then.empty()) {
        // Off for a moment between the two switches: the dry state counts too.
        steady = std::max(steady, loudestWindow(render(c.program, upTo(c, 1), {}, 512), from, to));
    }
    for (Measured& r : runs) {
        const Stereo changed =
            render(c.program, c.before, {{r.at, c.after}, {r.at + 441, c.then}}, r.block);
        r.clickDb = clickDb(changed, steady, r.at);
        r.settledGapDb =
            levelDb(changed, r.at + kSettle, kTotal) - levelDb(after, r.at + kSettle, kTotal);
        std::printf("%-18s %-16s block %3d at %5d: click %+6.1f dB, settled %+.3f dB\n", c.what,
                    c.program, r.block, r.at, r.clickDb, r.settledGapDb);
    }
    return runs;
}

// The cabinet selection switches at once by design and drops the old
// cabinet's tail: a click of the engine's own that the measure must see.
TEST(ClickMeasure, FlagsTheCabinetSwitchingAtOnce) {
    for (const Measured& r :
         measure({"cabinet", "Start Here", {}, {{parameter("Cabinet"), 1.0f}}})) {
        EXPECT_GT(r.clickDb, 0.0) << "block " << r.block << " at " << r.at;
    }
}

class ClickTable : public ::testing::TestWithParam<int> {};

TEST_P(ClickTable, ChangeIsClickFreeAndSettlesToTheSteadyLevel) {
    for (const Measured& r : measure(clickCases()[static_cast<std::size_t>(GetParam())])) {
        EXPECT_LE(r.clickDb, 0.0) << "block " << r.block << " at " << r.at;
        EXPECT_NEAR(r.settledGapDb, 0.0, 0.1) << "block " << r.block << " at " << r.at;
    }
}

std::string caseName(const ::testing::TestParamInfo<int>& info) {
    const ClickCase& c = clickCases()[static_cast<std::size_t>(info.param)];
    std::string name;
    for (const char* text : {c.what, " ", c.program}) {
        for (const char* ch = text; *ch != '\0'; ++ch) {
            if (std::isalnum(static_cast<unsigned char>(*ch))) {
                name += *ch;
            } else if (*ch == ' ' && !name.empty() && name.back() != '_') {
                name += '_';
            }
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Changes, ClickTable,
                         ::testing::Range(0, static_cast<int>(clickCases().size())), caseName);

}  // namespace
