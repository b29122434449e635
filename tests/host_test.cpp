// The command-line host as a user runs it: listings, renders and the error
// cases, checked from the files and texts it leaves.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/amp_engine.h"
#include "platform/vst/aeffect.h"
#include "plugin/effect.h"
#include "plugin/parameter_table.h"
#include "tests/host_run.h"
#include "tests/test_support.h"

namespace {

using namespace flmtest;

const std::string kHost = std::string(FLM_BINARY_DIR) + "/host/flmhost";
const std::string kRiff = std::string(FLM_BINARY_DIR) + "/host/make_bass_riff";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string f; in >> f;) {
        result.push_back(f);
    }
    return result;
}

class HostTest : public flm::test::ScratchFolderTest {
  protected:
    HostTest() : ScratchFolderTest("host_test_work") {}

    struct ErrorCase {
        std::string args;
        const char* message;
    };
    // Each case fails with its one line and leaves out and the work folder's
    // entries as they were.
    void expectErrors(const std::vector<ErrorCase>& cases, const std::string& out,
                      int entriesBefore) {
        for (const ErrorCase& c : cases) {
            expectOneErrorLine(host(c.args), c.args, c.message);
            EXPECT_EQ(readAll(out), "previous") << c.args;
            EXPECT_EQ(entries(), entriesBefore) << c.args << ": a file was left";
        }
    }

    Result run(const std::string& program, const std::string& args) {
        return runProgram(program, args, dir);
    }

    Result host(const std::string& args) { return run(kHost, args); }

    std::string makeRiff(const std::string& name, const std::string& args) {
        const std::string path = dir + "/" + name;
        const Result r = run(kRiff, "'" + path + "' " + args);
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    // Number of names in the work directory, hidden temporaries included.
    int entries() {
        int n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
            }
            closedir(d);
        }
        return n;
    }
};

TEST_F(HostTest, RiffMakerRefusesAnOptionInPlaceOfItsOutputFile) {
    const int before = entries();
    for (const char* args : {"--help", "--seconds 1"}) {
        // Run inside the work folder, where a wrongly named output would land.
        const Result r =
            run("/bin/sh", "-c 'cd \"" + dir + "\" && \"" + kRiff + "\" " + args + "'");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: make_bass_riff"), std::string::npos) << args;
        EXPECT_EQ(entries(), before) << args << ": a file was written";
    }
}

TEST_F(HostTest, ParamsPrintsEveryNameLabelDisplayAndValue) {
    const Result r = host("params");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 54u);  // header and 53 parameters

    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    for (int i = 0; i < flm::kParameterCount; ++i) {
        const std::vector<std::string> f = fields(rows[static_cast<std::size_t>(i) + 1]);
        ASSERT_EQ(f.size(), 5u) << rows[static_cast<std::size_t>(i) + 1];
        char label[16], display[16];
        reference->getParameterLabel(i, label);
        reference->getParameterDisplay(i, display);
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[1], std::string(flm::kParameterTable[i].name).substr(0, 8));
        EXPECT_EQ(f[2], flm::kParameterTable[i].label);
        EXPECT_EQ(f[3], display);
        EXPECT_NEAR(std::stof(f[4]), reference->getParameter(i), 5e-7) << i;
    }
    EXPECT_EQ(fields(rows[2])[1], "Crossove");
}

TEST_F(HostTest, ProgramsListsTheTwentyNamesAndMarksTheCurrentOne) {
    const Result r = host("programs");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 20u);
    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    for (int p = 0; p < 20; ++p) {
        char name[32];
        reference->getProgramNameIndexed(0, p, name);
        const std::string& row = rows[static_cast<std::size_t>(p)];
        EXPECT_EQ(row.substr(6), name) << row;
        EXPECT_EQ(row[0] == '*', p == 2) << row;
    }
}

TEST_F(HostTest, RenderGivesStereoFloatOfTheInputsLengthAndRate) {
    struct Case {
        const char* riff;
        const char* options;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"--seconds 0.5 --rate 48000 --channels 2", "--block 300", 2, 48000},
        {"--seconds 0.2 --channels 1", "", 1, 44100},
    };
    for (const Case& c : cases) {
        const std::string in = makeRiff("in.wav", c.riff);
        const std::string out = dir + "/out.wav";
        const Result r = host("render '" + in + "' '" + out + "' " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        Wav source, rendered;
        ASSERT_TRUE(readWav(in, source));
        ASSERT_TRUE(readWav(out, rendered));
        EXPECT_EQ(source.channels, c.channels) << c.riff;
        EXPECT_EQ(rendered.channels, 2) << c.riff;
        EXPECT_EQ(rendered.format, 3) << c.riff;
        EXPECT_EQ(rendered.bits, 32) << c.riff;
        EXPECT_EQ(rendered.rate, c.rate) << c.riff;
        EXPECT_EQ(rendered.frames(), source.frames()) << c.riff;
        EXPECT_EQ(entries(), 2) << "no temporary file is left";
    }
}

TEST_F(HostTest, RenderMatchesTheSamePluginDrivenDirectly) {
    const std::string in = makeRiff("in.wav", "--seconds 0.3 --channels 2");
    const std::string out = dir + "/out.wav";
    const Result r = host("render '" + in + "' '" + out +
                          "' --program 5 --set VOLUME=0.3 --set chorus_enable=1 --set 28=0.7 "
                          "--block 1000");
    ASSERT_EQ(r.status, 0) << r.err;
    Wav source, rendered;
    ASSERT_TRUE(readWav(in, source));
    ASSERT_TRUE(readWav(out, rendered));

    std::unique_ptr<flm::Effect> effect(new flm::Effect(nullptr));
    effect->setSampleRate(44100.0f);
    effect->resume();
    effect->setProgram(5);
    effect->setParameter(flm::AmpEngine::kVolume, 0.3f);
    effect->setParameter(flm::AmpEngine::kChorus, 1.0f);
    effect->setParameter(flm::AmpEngine::kCLevel, 0.7f);
    const std::size_t frames = source.frames();
    std::vector<float> a(frames), b(frames), l(frames), rr(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        a[k] = source.samples[2 * k];
        b[k] = source.samples[2 * k + 1];
    }
    for (std::size_t at = 0; at < frames; at += 1000) {
        float* ins[2] = {a.data() + at, b.data() + at};
        float* outs[2] = {l.data() + at, rr.data() + at};
        effect->processReplacing(ins, outs,
                                 static_cast<VstInt32>(std::min<std::size_t>(1000, frames - at)));
    }
    ASSERT_EQ(rendered.frames(), frames);
    for (std::size_t k = 0; k < frames; ++k) {
        ASSERT_EQ(rendered.samples[2 * k], l[k]) << k;
        ASSERT_EQ(rendered.samples[2 * k + 1], rr[k]) << k;
    }
}

TEST_F(HostTest, EachErrorExitsNonZeroWithOneLineAndChangesNothing) {
    const std::string in = makeRiff("in.wav", "--seconds 0.1");
    const std::string text = dir + "/notes.txt";
    std::ofstream(text) << "not audio\n";
    const std::string out = dir + "/out.wav";
    std::ofstream(out) << "previous";

    expectErrors(
        {
            {"render '" + dir + "/missing.wav' '" + out + "'", "cannot read input"},
            {"render '" + dir + "' '" + out + "'", "is a directory"},
            {"render '" + text + "' '" + out + "'", "unsupported audio format"},
            {"render '" + in + "' '" + out + "' --set NoSuchKnob=0.5",
             "unknown parameter 'NoSuchKnob'"},
            {"render '" + in + "' '" + out + "' --set Volume=loud", "is not a number"},
            {"render '" + in + "' '" + out + "' --set Volume=", "is not a number"},
            {"render '" + in + "' '" + out + "' --set Volume=nan", "is not a number"},
            {"render '" + in + "' '" + out + "' --set Volume", "expects NAME=VALUE"},
            {"render '" + in + "' '" + out + "' --block 0", "not a positive integer"},
            {"render '" + in + "' '" + out + "' --block -4", "not a positive integer"},
            {"render '" + in + "' '" + out + "' --block 1.5", "not a positive integer"},
            {"render '" + in + "' '" + out + "' --block many", "not a positive integer"},
            {"render '" + in + "' '" + out + "' --block 99999999999", "not a positive integer"},
            {"render '" + in + "' '" + out + "' --block", "needs an argument"},
            {"render '" + in + "' '" + out + "' --program 20", "unknown program"},
            {"render '" + in + "' '" + out + "' --program Nonesuch", "unknown program"},
            {"render '" + in + "' '" + out + "' --frobnicate", "unknown option"},
            {"render '" + in + "'", "needs an input and an output"},
            {"render '" + in + "' '" + dir + "/no/such/dir/out.wav'", "cannot write output"},
            {"render '" + in + "' '" + dir + "'", "cannot write output"},
            {"params extra", "takes no arguments"},
            {"nonsense", "unknown command"},
        },
        out, 3);
}

TEST_F(HostTest, ParameterNamesResolveByNameKeyOrIndexIgnoringCase) {
    const std::string in = makeRiff("in.wav", "--seconds 0.05");
    for (const char* name : {"crossove", "CROSSOVER_FREQUENCY", "1", "Crossove"}) {
        const Result r =
            host("render '" + in + "' '" + dir + "/out.wav' --set " + std::string(name) + "=0.2");
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    }
    const Result bad = host("render '" + in + "' '" + dir + "/out.wav' --set 53=0.2");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("unknown parameter '53'"), std::string::npos) << bad.err;
}

TEST_F(HostTest, ProgramNamesResolveIgnoringCase) {
    const std::vector<std::string> rows = lines(host("programs").out);
    ASSERT_EQ(rows.size(), 20u);
    std::string name = rows[5].substr(6);
    int first = 0;
    while (rows[static_cast<std::size_t>(first)].substr(6) != name) {
        ++first;
    }
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string in = makeRiff("in.wav", "--seconds 0.1");
    const Result byName = host("render '" + in + "' '" + dir + "/a.wav' --program '" + name + "'");
    const Result byNumber =
        host("render '" + in + "' '" + dir + "/b.wav' --program " + std::to_string(first));
    ASSERT_EQ(byName.status, 0) << byName.err;
    ASSERT_EQ(byNumber.status, 0) << byNumber.err;
    // The files' peak chunks carry the time of writing, so compare what they hold.
    Wav a, b;
    ASSERT_TRUE(readWav(dir + "/a.wav", a));
    ASSERT_TRUE(readWav(dir + "/b.wav", b));
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.samples, b.samples);
}

// Plug-in modules other than ours, driven through the same commands.

const std::string kProbe = std::string(FLM_BINARY_DIR) + "/tests/probe_plugin.so";
const std::string kOurModule = std::string(FLM_BINARY_DIR) + "/plugin/libfulminor.so";

// A plug-in of Debian's dpf-plugins-vst, which nobody here wrote; empty when
// the package is absent.
std::string findDebianPlugin() {
    const char* folders[] = {"/usr/lib/vst", "/usr/lib/x86_64-linux-gnu/vst", "/usr/lib64/vst",
                             "/usr/local/lib/vst"};
    // Effects whose default settings audibly change a bass riff.
    const char* names[] = {"MaFreeverb-vst.so", "MVerb-vst.so", "MaGigaverb-vst.so"};
    for (const char* name : names) {
        for (const char* folder : folders) {
            const std::string path = std::string(folder) + "/" + name;
            if (access(path.c_str(), R_OK) == 0) {
                return path;
            }
        }
    }
    return std::string();
}

VstIntPtr referenceHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case hostVersion:
            return 2400;
        case hostGetSampleRate:
            return 44100;
        case hostGetBlockSize:
            return 512;
        default:
            return 0;
    }
}

// The parameter names a module reports, read by loading it here.
std::vector<std::string> namesFromModule(const std::string& path) {
    std::vector<std::string> names;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << dlerror();
        return names;
    }
    // Older modules (these among them) export the entry only as "main".
    void* symbol = dlsym(module, "VSTPluginMain");
    auto entry =
        reinterpret_cast<PluginEntryProc>(symbol != nullptr ? symbol : dlsym(module, "main"));
    AEffect* e = entry != nullptr ? entry(referenceHost) : nullptr;
    if (e != nullptr) {
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        for (int i = 0; i < e->numParams; ++i) {
            char text[256] = {};
            e->dispatcher(e, effGetParamName, i, 0, text, 0.0f);
            text[sizeof text - 1] = '\0';
            names.push_back(text);
        }
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    dlclose(module);
    return names;
}

// Every sample finite and the output's left channel away from the mono input.
void expectProcessedAndFinite(const Wav& source, const Wav& rendered, const std::string& what) {
    ASSERT_EQ(source.channels, 1) << what;
    ASSERT_EQ(rendered.channels, 2) << what;
    ASSERT_EQ(rendered.frames(), source.frames()) << what;
    double difference = 0.0;
    for (std::size_t k = 0; k < rendered.frames(); ++k) {
        ASSERT_TRUE(std::isfinite(rendered.samples[2 * k])) << what << " at " << k;
        ASSERT_TRUE(std::isfinite(rendered.samples[2 * k + 1])) << what << " at " << k;
        difference =
            std::max(difference,
                     std::fabs(static_cast<double>(rendered.samples[2 * k] - source.samples[k])));
    }
    EXPECT_GT(difference, 1e-3) << what << ": the output is the input";
}

TEST_F(HostTest, DebianPluginListsItsParametersByNameAndRenders) {
    const std::string plugin = findDebianPlugin();
    if (plugin.empty()) {
        GTEST_SKIP() << "dpf-plugins-vst is not installed (scripts/setup-deps installs it)";
    }
    const Result listed = host("params --plugin '" + plugin + "'");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> rows = lines(listed.out);
    const std::vector<std::string> names = namesFromModule(plugin);
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(rows.size(), names.size() + 1) << listed.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& row = rows[i + 1];
        EXPECT_EQ(fields(row)[0], std::to_string(i)) << row;
        EXPECT_NE(row.find("  " + names[i].substr(0, 64)), std::string::npos)
            << row << " lacks " << names[i];
    }

    const std::string in = makeRiff("in.wav", "--seconds 0.3 --channels 1");
    Wav source;
    ASSERT_TRUE(readWav(in, source));
    struct Case {
        std::string what;
        std::string option;
    };
    const Case cases[] = {
        {plugin, "--plugin '" + plugin + "'"},
        {"our module by default", ""},
        {"our module by path", "--plugin '" + kOurModule + "'"},
    };
    for (const Case& c : cases) {
        const std::string out = dir + "/out.wav";
        const Result r = host("render '" + in + "' '" + out + "' " + c.option);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        Wav rendered;
        ASSERT_TRUE(readWav(out, rendered)) << c.what;
        expectProcessedAndFinite(source, rendered, c.what);
    }
}

class ProbeHostTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        log = dir + "/probe.log";
        setenv("FLM_PROBE_LOG", log.c_str(), 1);
    }
    void TearDown() override { unsetenv("FLM_PROBE_LOG"); }

    // The dispatcher calls the probe saw: opcode, index, value, opt.
    std::vector<std::vector<std::string>> calls() {
        std::vector<std::vector<std::string>> result;
        for (const std::string& line : lines(readAll(log))) {
            result.push_back(fields(line));
        }
        return result;
    }

    std::string log;
};

TEST_F(ProbeHostTest, LoadQueriesGetTheHostsAnswersAndLongNamesAreBounded) {
    const Result r = host("params --plugin '" + kProbe + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 4u) << r.out;
    // Version 2400, rate and block before any were set, vendor and product,
    // canDo yes for a supported text, no for another, 0 for an unknown opcode.
    EXPECT_NE(rows[1].find("v=2400,r=44100,b=512,Bexworth,flmhost,1,0,0"), std::string::npos)
        << rows[1];
    EXPECT_NE(rows[2].find(std::string(64, 'n')), std::string::npos) << rows[2];
    EXPECT_EQ(rows[2].find(std::string(65, 'n')), std::string::npos) << "unbounded: " << rows[2];
    EXPECT_EQ(fields(rows[3]), (std::vector<std::string>{"2", "Gain", "dB", "2", "0.500000"}));

    const std::vector<std::vector<std::string>> seen = calls();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front()[0], "0") << "opened first";
    EXPECT_EQ(seen.back()[0], "1") << "closed last";
}

TEST_F(ProbeHostTest, RenderDrivesOpenRateBlockResumeProcessSuspendClose) {
    const std::string in = makeRiff("in.wav", "--seconds 0.2 --rate 48000 --channels 1");
    const std::string out = dir + "/out.wav";
    const Result r =
        host("render '" + in + "' '" + out + "' --plugin '" + kProbe + "' --block 100");
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> order;
    for (const auto& call : calls()) {
        // Text queries between the steps are the host's own business.
        if (call[0] == "0" || call[0] == "1" || call[0] == "10" || call[0] == "11" ||
            call[0] == "12") {
            order.push_back(call[0] == "10" ? "10 " + call[3] : call[0] + " " + call[2]);
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"0 0", "10 48000", "11 100", "12 1", "12 0", "1 0"}));

    Wav source, rendered;
    ASSERT_TRUE(readWav(in, source));
    ASSERT_TRUE(readWav(out, rendered));
    ASSERT_EQ(rendered.frames(), source.frames());
    for (std::size_t k = 0; k < source.frames(); ++k) {
        // The mono file feeds the probe's one input, within the announced block.
        ASSERT_EQ(rendered.samples[2 * k], -source.samples[k]) << k;
        // The rate the plug-in asks for mid-block is the file's.
        ASSERT_EQ(rendered.samples[2 * k + 1], 48000.0f) << k;
    }
}

TEST_F(ProbeHostTest, BrokenRecordsAreRefusedInOneLine) {
    struct Case {
        const char* broken;
        const char* message;
    };
    const Case cases[] = {
        {"null", "could not be created"},          {"magic", "without the magic number"},
        {"channels", "unusable interface record"}, {"parameters", "unusable interface record"},
        {"process", "unusable interface record"},
    };
    // The host cannot hand a record without the magic number back, so the
    // probe's instance stays behind; that is the plug-in's, not a host leak.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakChecks =
        "'ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0' ";
    for (const Case& c : cases) {
        const std::string args = (std::string(c.broken) == "magic" ? noLeakChecks : "") +
                                 "FLM_PROBE_BROKEN=" + c.broken + " '" + kHost +
                                 "' params --plugin '" + kProbe + "'";
        expectOneErrorLine(run("/usr/bin/env", args), c.broken, c.message);
    }
    // A refused instance is never opened; one whose dispatcher can be trusted
    // (the last three) is closed again, so the plug-in frees it.
    int closes = 0;
    for (const auto& call : calls()) {
        EXPECT_NE(call[0], "0") << "a refused plug-in was opened";
        closes += call[0] == "1";
    }
    EXPECT_EQ(closes, 3);
}

TEST_F(ProbeHostTest, ProgramsFallBackToTheCurrentProgramsName) {
    const Result r = host("programs --plugin '" + kProbe + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*  0  Only\n");
}

TEST_F(HostTest, PluginOptionErrorsAreOneLineAndChangeNothing) {
    const std::string in = makeRiff("in.wav", "--seconds 0.05");
    const std::string out = dir + "/out.wav";
    std::ofstream(out) << "previous";
    const std::string fake = dir + "/fake.so";
    std::ofstream(fake) << "not a module\n";
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::printf), &libc), 0);
    const std::string render = std::string("render '") + in + "' '" + out + "' ";

    expectErrors(
        {
            {render + "--plugin '" + dir + "/missing.so'", "cannot load the plug-in module"},
            {render + "--plugin '" + fake + "'", "cannot load the plug-in module"},
            {render + "--plugin '" + libc.dli_fname + "'", "has no VSTPluginMain entry"},
            {render + "--plugin", "needs an argument"},
            {render + "--plugin '" + kProbe + "' --preset '" + in + "'",
             "only with this rig's own"},
            {render + "--plugin '" + kProbe + "' --export '" + dir + "/x.xml'",
             "only with this rig's own"},
            {render + "--plugin '" + kProbe + "' --set AmountA=0.5", "unknown parameter 'AmountA'"},
            {std::string("params --plugin '") + libc.dli_fname + "'", "has no VSTPluginMain entry"},
            {"programs --plugin '" + fake + "'", "cannot load the plug-in module"},
            {"params --plugin", "needs an argument"},
            {"programs --plugin '" + kProbe + "' extra", "takes no arguments"},
        },
        out, 3);
}

}  // namespace
