// flmhost validate: the checks a plug-in validator makes before a host trusts
// a plug-in, run through the interface record only. Every sample rate a host
// may pick, block lengths from 1 to 8192 (and one that changes every block),
// mono and stereo; meanwhile a second thread sends parameter values of every
// kind and program changes and a third reads names and display texts. The
// audio thread toggles bypass and suspends and resumes between blocks and
// feeds bad samples now and then. Each output sample must be finite, a block
// at a steady length must not allocate, and no block may stall. Then many
// instances one after another, and several at once.
#include "host/validate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_host.h"

// Allocations made on a thread while it is marked as the audio thread are
// counted; everything else allocates as usual.
namespace {

thread_local bool tCountAllocations = false;
std::atomic<long> gAudioAllocations{0};

void noteAllocation() {
    if (tCountAllocations) {
        gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    noteAllocation();
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    noteAllocation();
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

// The replacements pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = allocateAligned(size, align)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace flmhost {

namespace {

using Clock = std::chrono::steady_clock;

// Opcodes beyond the ones the interface layer names.
constexpr VstInt32 kSetBlockSize = 11;
constexpr VstInt32 kVendorSpecific = 50;
constexpr VstInt32 kSilencedBlocksQuery = fourCharId("FLMn");

constexpr double kRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
// 0 stands for a length that changes every block.
constexpr int kBlocks[] = {1, 2, 3, 7, 64, 511, 512, 4096, 8192, 0};
constexpr int kMaxBlockLength = 8192;
constexpr int kInstancesInARow = 200;
constexpr int kInstancesAtOnce = 8;
// Blocks every combination runs at least: the first one may allocate, the
// next ones are checked.
constexpr long long kLeastBlocks = 3;
// A block this long is a stall whatever the machine.
constexpr double kStallSeconds = 2.0;

struct Options {
    unsigned long seed = 1;
    double seconds = 50.0;
};

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg != "--seed" && arg != "--seconds") {
            throw HostError("validate: unknown option '" + arg + "'");
        }
        if (k + 1 >= args.size()) {
            throw HostError("validate: option " + arg + " needs an argument");
        }
        const std::string& text = args[++k];
        char* end = nullptr;
        errno = 0;
        if (arg == "--seed") {
            const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0) {
                throw HostError("validate: seed '" + text + "' is not a non-negative integer");
            }
            options.seed = static_cast<unsigned long>(v);
        } else {
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(v > 0.0) || v > 86400.0) {
                throw HostError("validate: seconds '" + text +
                                "' is not a number of seconds above 0 (up to 86400)");
            }
            options.seconds = v;
        }
    }
    return options;
}

// The first fault ends the run.
class Fault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Totals {
    long combinations = 0;
    long long blocks = 0;
    long long samples = 0;
    std::atomic<long long> parameterChanges{0};
    std::atomic<long long> programChanges{0};
    std::atomic<long long> readings{0};
    long long badSamples = 0;
    long long bypassToggles = 0;
    long long suspends = 0;
    long long silencedBlocks = 0;
    long instances = 0;
    // Worst ratio of a combination's longest block to its average block.
    double worstRatio = 0.0;
    double worstLongest = 0.0;
    double worstAverage = 0.0;
    std::string worstWhere;
};

constexpr double kTwoPi = 6.283185307179586;

std::string describe(double rate, int block, int channels) {
    char text[96];
    if (block == 0) {
        std::snprintf(text, sizeof text, "%.0f Hz, changing block lengths, %s", rate,
                      channels == 2 ? "stereo" : "mono");
    } else {
        std::snprintf(text, sizeof text, "%.0f Hz, %d-sample blocks, %s", rate, block,
                      channels == 2 ? "stereo" : "mono");
    }
    return text;
}

// A fault seen on another thread, handed to the audio thread.
struct ThreadFault {
    std::atomic<bool> raised{false};
    std::string text;

    void raise(const char* what) {
        text = what;
        raised.store(true, std::memory_order_release);
    }
    void rethrow() const {
        if (raised.load(std::memory_order_acquire)) {
            throw Fault(text);
        }
    }
};

// One instance driven through its record.
class Instance {
  public:
    Instance() : fx_(host_.record()) {}

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) {
        return fx_->dispatcher(fx_, opcode, index, value, ptr, opt);
    }
    void setParameter(VstInt32 index, float value) { fx_->setParameter(fx_, index, value); }
    float getParameter(VstInt32 index) { return fx_->getParameter(fx_, index); }
    void process(float** in, float** out, int n) { fx_->processReplacing(fx_, in, out, n); }
    int parameters() const { return fx_->numParams; }
    long silenced() { return static_cast<long>(dispatch(kVendorSpecific, kSilencedBlocksQuery)); }

    void start(double rate, int maxBlock) {
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        dispatch(kSetBlockSize, 0, maxBlock);
        dispatch(effMainsChanged, 0, 1);
    }

  private:
    PluginHost host_;
    AEffect* fx_;
};

// Parameter values a careless host or a broken automation lane may send.
float oddValue(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    switch (std::uniform_int_distribution<int>(0, 19)(rng)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -std::numeric_limits<float>::infinity();
        case 3:
            return std::numeric_limits<float>::denorm_min() * 1000.0f;
        case 4:
            return -0.0f;
        case 5:
            return 1e30f;
        case 6:
            return -std::numeric_limits<float>::max();
        case 7:
        case 8:
        case 9:
            return std::uniform_real_distribution<float>(-3.0f, 4.0f)(rng);
        default:
            return unit(rng);
    }
}

// Sends values and program changes until told to stop.
void sendParameters(Instance& plugin, unsigned long seed, const std::atomic<bool>& stop,
                    Totals& totals) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> index(-2, plugin.parameters() + 2);
    std::uniform_int_distribution<int> action(0, 19);
    std::uniform_int_distribution<int> program(-1, 20);
    std::uniform_int_distribution<int> pause(0, 200);
    while (!stop.load(std::memory_order_relaxed)) {
        const int what = action(rng);
        if (what == 0) {
            plugin.dispatch(effSetProgram, 0, program(rng));
            totals.programChanges.fetch_add(1, std::memory_order_relaxed);
        } else {
            plugin.setParameter(index(rng), oddValue(rng));
            totals.parameterChanges.fetch_add(1, std::memory_order_relaxed);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    }
}

// One text query into a buffer larger than any field: the text must end
// inside its field's width and nothing past it may be touched.
void checkText(Instance& plugin, VstInt32 opcode, VstInt32 index, VstIntPtr value,
               std::size_t width, const char* what) {
    char buffer[256];
    std::memset(buffer, 0x7f, sizeof buffer);
    plugin.dispatch(opcode, index, value, buffer);
    const void* end = std::memchr(buffer, '\0', width + 1);
    bool untouched = true;
    for (std::size_t k = width + 1; k < sizeof buffer; ++k) {
        untouched = untouched && buffer[k] == 0x7f;
    }
    if (buffer[0] != 0x7f && (end == nullptr || !untouched)) {
        throw Fault(std::string(what) + " of index " + std::to_string(index) +
                    " is not terminated within " + std::to_string(width) + " characters");
    }
}

// Reads names, labels, display texts and program names until told to stop.
// Its faults are handed to the audio thread, which ends the run.
void readTexts(Instance& plugin, unsigned long seed, const std::atomic<bool>& stop, Totals& totals,
               ThreadFault& fault) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> index(-2, plugin.parameters() + 2);
    std::uniform_int_distribution<int> program(-1, 21);
    try {
        while (!stop.load(std::memory_order_relaxed)) {
            const int i = index(rng);
            checkText(plugin, effGetParamName, i, 0, 8, "parameter name");
            checkText(plugin, effGetParamLabel, i, 0, 8, "parameter label");
            checkText(plugin, effGetParamDisplay, i, 0, 8, "parameter display");
            checkText(plugin, effGetProgramName, 0, 0, 24, "program name");
            checkText(plugin, effGetProgramNameIndexed, program(rng), 0, 24,
                      "indexed program name");
            const VstIntPtr current = plugin.dispatch(effGetProgram);
            if (current < 0 || current >= 20) {
                throw Fault("current program " + std::to_string(current) + " is out of range");
            }
            static_cast<void>(plugin.getParameter(i));
            static_cast<void>(plugin.silenced());
            totals.readings.fetch_add(7, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    } catch (const Fault& f) {
        fault.raise(f.what());
    }
}

// A bass-like test signal with, now and then, samples no host should send.
class Signal {
  public:
    Signal(double rate, unsigned long seed)
        : rng_(static_cast<std::mt19937::result_type>(seed)), step_(kTwoPi * 55.0 / rate) {}

    // Fills n samples of each channel; returns the number of bad samples.
    int fill(float* left, float* right, int n) {
        std::normal_distribution<float> noise(0.0f, 0.02f);
        for (int k = 0; k < n; ++k) {
            const double s = 0.4 * std::sin(phase_) + 0.2 * std::sin(3.0 * phase_);
            phase_ = std::fmod(phase_ + step_, kTwoPi);
            left[k] = static_cast<float>(s) + noise(rng_);
            if (right != nullptr) {
                right[k] = 0.5f * left[k];
            }
        }
        if (std::uniform_int_distribution<int>(0, 15)(rng_) != 0) {
            return 0;
        }
        static const float kBad[] = {
            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::max()};
        const int count = std::uniform_int_distribution<int>(1, std::min(n, 4))(rng_);
        for (int c = 0; c < count; ++c) {
            const int at = std::uniform_int_distribution<int>(0, n - 1)(rng_);
            float* channel = right != nullptr && (c & 1) != 0 ? right : left;
            channel[at] = kBad[std::uniform_int_distribution<int>(0, 4)(rng_)];
        }
        return count;
    }

  private:
    std::mt19937 rng_;
    double step_;
    double phase_ = 0.0;
};

void checkFinite(const float* out, int n, const char* channel, long long block) {
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(out[k])) {
            throw Fault(std::string("non-finite ") + channel + " output sample " +
                        std::to_string(k) + " in block " + std::to_string(block));
        }
    }
}

// Runs one combination of rate, block length and channels until its
// deadline (at least a few blocks), with the other two threads at work.
void runCombination(double rate, int blockSpec, int channels, unsigned long seed,
                    Clock::time_point deadline, Totals& totals) {
    Instance plugin;
    plugin.start(rate, blockSpec == 0 ? kMaxBlockLength : blockSpec);
    std::vector<float> inL(kMaxBlockLength), inR(kMaxBlockLength);
    std::vector<float> outL(kMaxBlockLength), outR(kMaxBlockLength);
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Signal signal(rate, seed + 1);

    std::atomic<bool> stop{false};
    ThreadFault readerFault;
    std::thread sender(sendParameters, std::ref(plugin), seed + 2, std::cref(stop),
                       std::ref(totals));
    std::thread reader(readTexts, std::ref(plugin), seed + 3, std::cref(stop), std::ref(totals),
                       std::ref(readerFault));
    const auto finish = [&] {
        stop.store(true);
        sender.join();
        reader.join();
    };

    std::uniform_int_distribution<int> anyLength(1, kMaxBlockLength);
    std::uniform_int_distribution<int> between(0, 63);
    bool bypassed = false;
    double total = 0.0;
    double longest = 0.0;
    long long blocks = 0;
    try {
        for (; blocks < kLeastBlocks || Clock::now() < deadline; ++blocks) {
            const int n = blockSpec == 0 ? anyLength(rng) : blockSpec;
            totals.badSamples += signal.fill(inL.data(), channels == 2 ? inR.data() : nullptr, n);
            float* in[2] = {inL.data(), channels == 2 ? inR.data() : nullptr};
            float* out[2] = {outL.data(), channels == 2 ? outR.data() : nullptr};

            const long allocationsBefore = gAudioAllocations.load();
            // The first block may size what the host's block length needs.
            tCountAllocations = blockSpec != 0 && blocks > 0;
            const Clock::time_point t0 = Clock::now();
            plugin.process(in, out, n);
            const double took = std::chrono::duration<double>(Clock::now() - t0).count();
            tCountAllocations = false;
            const long allocated = gAudioAllocations.load() - allocationsBefore;

            checkFinite(outL.data(), n, "left", blocks);
            if (channels == 2) {
                checkFinite(outR.data(), n, "right", blocks);
            }
            if (allocated != 0) {
                throw Fault(std::to_string(allocated) +
                            " allocations on the audio thread in block " + std::to_string(blocks) +
                            " at a steady block length");
            }
            if (took > kStallSeconds) {
                throw Fault("block " + std::to_string(blocks) + " took " + std::to_string(took) +
                            " s");
            }
            readerFault.rethrow();
            if (blocks > 0) {
                total += took;
                longest = std::max(longest, took);
            }
            totals.samples += n;

            // Between blocks, as hosts do: bypass, suspend and resume.
            const int what = between(rng);
            if (what == 0) {
                bypassed = !bypassed;
                plugin.dispatch(effSetBypass, 0, bypassed ? 1 : 0);
                ++totals.bypassToggles;
            } else if (what == 1) {
                plugin.dispatch(effMainsChanged, 0, 0);
                plugin.dispatch(effMainsChanged, 0, 1);
                ++totals.suspends;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    readerFault.rethrow();
    totals.blocks += blocks;
    totals.silencedBlocks += plugin.silenced();
    ++totals.combinations;
    ++totals.instances;
    const double average = blocks > 1 ? total / static_cast<double>(blocks - 1) : 0.0;
    if (average > 0.0 && longest / average > totals.worstRatio) {
        totals.worstRatio = longest / average;
        totals.worstLongest = longest;
        totals.worstAverage = average;
        totals.worstWhere = describe(rate, blockSpec, channels);
    }
}

// A short life: created, started, a few blocks, destroyed.
void shortLife(double rate, unsigned long seed, int blocks) {
    Instance plugin;
    plugin.start(rate, 256);
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Signal signal(rate, seed);
    std::vector<float> inL(256), inR(256), outL(256), outR(256);
    for (int b = 0; b < blocks; ++b) {
        if (b % 4 == 1) {
            plugin.setParameter(std::uniform_int_distribution<int>(0, 52)(rng), oddValue(rng));
        }
        signal.fill(inL.data(), inR.data(), 256);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin.process(in, out, 256);
        checkFinite(outL.data(), 256, "left", b);
        checkFinite(outR.data(), 256, "right", b);
    }
}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int commandValidate(const std::vector<std::string>& args) {
    const Options options = parseOptions(args);
    const Clock::time_point started = Clock::now();
    // Keeps the module loaded for the whole run, so that instances come and
    // go as they do in a host.
    PluginHost anchor;
    Totals totals;

    const int combinations = static_cast<int>(std::size(kRates) * std::size(kBlocks) * 2);
    // Most of the time goes to the combinations; the rest to the instances,
    // which stop early (and say so) when the time is up.
    const double perCombination = 0.45 * options.seconds / combinations;
    const Clock::time_point rowDeadline =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(0.9 * options.seconds));
    std::string where;
    try {
        int c = 0;
        for (double rate : kRates) {
            for (int block : kBlocks) {
                for (int channels = 1; channels <= 2; ++channels, ++c) {
                    where = describe(rate, block, channels);
                    const Clock::time_point deadline =
                        started + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(perCombination * (c + 1)));
                    runCombination(rate, block, channels,
                                   options.seed * 1000003UL + 17UL * static_cast<unsigned long>(c),
                                   deadline, totals);
                }
            }
        }

        where = "instances in a row";
        const Clock::time_point rowStarted = Clock::now();
        int inARow = 0;
        for (; inARow < kInstancesInARow && (inARow < 8 || Clock::now() < rowDeadline); ++inARow) {
            shortLife(kRates[static_cast<std::size_t>(inARow) % std::size(kRates)],
                      options.seed + 7UL * static_cast<unsigned long>(inARow), 4);
            ++totals.instances;
        }
        const double rowSeconds = secondsSince(rowStarted);

        where = "instances at once";
        std::vector<std::string> faults(kInstancesAtOnce);
        std::vector<std::thread> threads;
        for (int i = 0; i < kInstancesAtOnce; ++i) {
            threads.emplace_back([&, i] {
                try {
                    shortLife(kRates[static_cast<std::size_t>(i) % std::size(kRates)],
                              options.seed + 31UL * static_cast<unsigned long>(i), 64);
                } catch (const std::exception& e) {
                    faults[static_cast<std::size_t>(i)] = e.what();
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (const std::string& f : faults) {
            if (!f.empty()) {
                throw Fault(f);
            }
        }
        totals.instances += kInstancesAtOnce;

        std::printf("validate: seed %lu\n", options.seed);
        std::printf("  combinations   %ld (%zu rates x %zu block lengths x mono, stereo)\n",
                    totals.combinations, std::size(kRates), std::size(kBlocks));
        std::printf("  blocks         %lld (%lld samples), every output sample finite\n",
                    totals.blocks, totals.samples);
        std::printf(
            "  from threads   %lld parameter changes, %lld program changes, %lld readings\n",
            totals.parameterChanges.load(), totals.programChanges.load(), totals.readings.load());
        std::printf("  between blocks %lld bypass toggles, %lld suspend/resume\n",
                    totals.bypassToggles, totals.suspends);
        std::printf("  bad input      %lld samples (NaN, infinity, denormal, largest float)\n",
                    totals.badSamples);
        std::printf("  silenced       %lld blocks whose output was not finite\n",
                    totals.silencedBlocks);
        std::printf("  allocations    none on the audio thread at a steady block length\n");
        std::printf("  longest block  %.3f ms against an average of %.3f ms (%.0fx, %s)\n",
                    1e3 * totals.worstLongest, 1e3 * totals.worstAverage, totals.worstRatio,
                    totals.worstWhere.c_str());
        std::printf("  instances      %ld (%d in a row in %.1f s%s, %d at once)\n",
                    totals.instances, inARow, rowSeconds,
                    inARow < kInstancesInARow ? ", cut short by --seconds" : "", kInstancesAtOnce);
        // The editor window opened offscreen and the saved control state
        // restored join this list once the editor and the library binding
        // exist; until then they are reported as not checked.
        std::printf("  not checked    editor window, saved control state (not built yet)\n");
        std::printf("validate: passed in %.1f s\n", secondsSince(started));
        return 0;
    } catch (const Fault& f) {
        std::fprintf(stderr, "flmhost: validate: %s (%s); reproduce with --seed %lu\n", f.what(),
                     where.c_str(), options.seed);
        return 1;
    }
}

}  // namespace flmhost
