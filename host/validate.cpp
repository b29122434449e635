// flmhost validate: the checks a plug-in validator makes before a host trusts
// a plug-in. Through the interface record: every sample rate a host may pick,
// block lengths from 1 to 8192 (and one that changes every block), mono and
// stereo; meanwhile a second thread sends parameter values of every kind and
// program changes and a third reads names and display texts. The audio
// thread toggles bypass and suspends and resumes between blocks and feeds bad
// samples now and then. Each output sample must be finite, a block at a
// steady length must not allocate, and no block may stall. Then the window,
// opened offscreen again and again while the audio thread runs and
// parameters change: its picture, its MORE panel. Then the host library
// binding: both types at a few rates and block lengths, bypassed or not, with
// host controls moved from another thread; and the saved control state
// written, every control changed, read back. Last, many instances one after
// another, and several at once.
#include "host/validate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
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

#include "host/library_host.h"
#include "host/plugin_host.h"
#include "platform/pluginlib/control_state.h"
#include "platform/vst/vendor_extensions.h"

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
// After the allocation functions they pair with.
#include "host/free_deletes.h"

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
    long windowOpenings = 0;
    long snapshots = 0;
    long panelToggles = 0;
    long long windowBlocks = 0;
    long libraryCombinations = 0;
    long long libraryBlocks = 0;
    long long bypassedBlocks = 0;
    std::atomic<long long> controlChanges{0};
    std::size_t stateBytes = 0;
    int stateControls = 0;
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

// The threads that work beside the audio thread: told to stop and joined
// when the work is over, or when a fault ends it early.
class HelperThreads {
  public:
    HelperThreads() = default;
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads() { stop(); }

    // The flag each thread watches.
    const std::atomic<bool>& stopping() const { return stop_; }
    template <typename... Args>
    void start(Args&&... args) {
        threads_.emplace_back(std::forward<Args>(args)...);
    }
    void stop() {
        stop_.store(true);
        for (std::thread& t : threads_) {
            t.join();
        }
        threads_.clear();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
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
    // Without bad samples, for checks that compare the output with the input.
    Signal(double rate, unsigned long seed, bool withBadSamples = true)
        : rng_(static_cast<std::mt19937::result_type>(seed)),
          step_(kTwoPi * 55.0 / rate),
          withBadSamples_(withBadSamples) {}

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
        if (!withBadSamples_ || std::uniform_int_distribution<int>(0, 15)(rng_) != 0) {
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
    bool withBadSamples_;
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

// One block on the calling (audio) thread: its allocations are counted when
// counted is set, and every output sample must be finite. Answers the
// seconds it took.
template <typename Process>
double checkedBlock(Process&& process, float* const* out, int channels, int n, bool counted,
                    long long block) {
    const long allocationsBefore = gAudioAllocations.load();
    tCountAllocations = counted;
    const Clock::time_point t0 = Clock::now();
    process();
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    tCountAllocations = false;
    const long allocated = gAudioAllocations.load() - allocationsBefore;
    checkFinite(out[0], n, "left", block);
    if (channels == 2) {
        checkFinite(out[1], n, "right", block);
    }
    if (allocated != 0) {
        throw Fault(std::to_string(allocated) + " allocations on the audio thread in block " +
                    std::to_string(block) + " at a steady block length");
    }
    return took;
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

    ThreadFault readerFault;
    HelperThreads helpers;
    helpers.start(sendParameters, std::ref(plugin), seed + 2, std::cref(helpers.stopping()),
                  std::ref(totals));
    helpers.start(readTexts, std::ref(plugin), seed + 3, std::cref(helpers.stopping()),
                  std::ref(totals), std::ref(readerFault));

    std::uniform_int_distribution<int> anyLength(1, kMaxBlockLength);
    std::uniform_int_distribution<int> between(0, 63);
    bool bypassed = false;
    double total = 0.0;
    double longest = 0.0;
    long long blocks = 0;
    for (; blocks < kLeastBlocks || Clock::now() < deadline; ++blocks) {
        const int n = blockSpec == 0 ? anyLength(rng) : blockSpec;
        totals.badSamples += signal.fill(inL.data(), channels == 2 ? inR.data() : nullptr, n);
        float* in[2] = {inL.data(), channels == 2 ? inR.data() : nullptr};
        float* out[2] = {outL.data(), channels == 2 ? outR.data() : nullptr};

        // The first block may size what the host's block length needs.
        const double took = checkedBlock([&] { plugin.process(in, out, n); }, out, channels, n,
                                         blockSpec != 0 && blocks > 0, blocks);
        if (took > kStallSeconds) {
            throw Fault("block " + std::to_string(blocks) + " took " + std::to_string(took) + " s");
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
    helpers.stop();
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

// --- The window, opened offscreen through the record ---

constexpr int kWindowWidth = 701;
constexpr int kWindowHeight = 336;
constexpr double kWindowRate = 44100.0;
constexpr int kWindowBlock = 512;
constexpr int kLeastOpenings = 4;
constexpr int kIdlesPerStep = 4;
// A drawn panel has far more colours than this; a blank or failed frame not.
constexpr std::size_t kLeastColours = 16;
// The MORE panel covers a good part of the window when shown.
constexpr long kLeastPanelPixels = 1000;

// The window's picture, copied at once: its pixels are the plug-in's only
// until its next call.
std::vector<std::uint32_t> takeSnapshot(Instance& plugin, const char* what) {
    FlmFrameSnapshot frame{};
    if (plugin.dispatch(effVendorSpecific, kFlmSnapshotId, 0, &frame) != 1) {
        throw Fault(std::string("the open window gave no snapshot of ") + what);
    }
    if (frame.width != kWindowWidth || frame.height != kWindowHeight) {
        throw Fault("the snapshot of " + std::string(what) + " is " + std::to_string(frame.width) +
                    " x " + std::to_string(frame.height) + ", not 701 x 336");
    }
    if (frame.pixels == nullptr ||
        frame.stride < kWindowWidth * static_cast<int>(sizeof(std::uint32_t))) {
        throw Fault(std::string("the snapshot of ") + what + " has no rows of pixels");
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight);
    const auto* rows = reinterpret_cast<const unsigned char*>(frame.pixels);
    for (int y = 0; y < kWindowHeight; ++y) {
        std::memcpy(&pixels[static_cast<std::size_t>(y) * kWindowWidth],
                    rows + static_cast<std::ptrdiff_t>(y) * frame.stride,
                    kWindowWidth * sizeof(std::uint32_t));
    }
    std::vector<std::uint32_t> colours = pixels;
    std::sort(colours.begin(), colours.end());
    const std::size_t distinct =
        static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
    const bool opaque =
        std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
    if (distinct < kLeastColours || !opaque) {
        throw Fault("the snapshot of " + std::string(what) + " is blank (" +
                    std::to_string(distinct) + " colours)");
    }
    return pixels;
}

long differingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    long count = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        count += a[k] != b[k] ? 1 : 0;
    }
    return count;
}

void idleWindow(Instance& plugin) {
    for (int k = 0; k < kIdlesPerStep; ++k) {
        plugin.dispatch(effEditIdle);
    }
}

// The audio thread while the window comes and goes: steady blocks until told
// to stop. Its faults are handed to the window's thread.
void playBlocks(Instance& plugin, unsigned long seed, const std::atomic<bool>& stop,
                long long& blocks, ThreadFault& fault) {
    Signal signal(kWindowRate, seed);
    std::vector<float> inL(kWindowBlock), inR(kWindowBlock), outL(kWindowBlock), outR(kWindowBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    try {
        for (; !stop.load(std::memory_order_relaxed); ++blocks) {
            signal.fill(inL.data(), inR.data(), kWindowBlock);
            checkedBlock([&] { plugin.process(in, out, kWindowBlock); }, out, 2, kWindowBlock,
                         blocks > 0, blocks);
        }
    } catch (const Fault& f) {
        fault.raise(f.what());
    }
}

// As a host's window thread does while its audio thread runs and automation
// arrives from a third: opens the window offscreen, idles it, takes its
// picture, shows and hides the MORE panel, closes it; again until the
// deadline.
void runWindow(unsigned long seed, Clock::time_point deadline, Totals& totals) {
    Instance plugin;
    plugin.start(kWindowRate, kWindowBlock);
    ERect* rect = nullptr;
    if (plugin.dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr ||
        rect->right - rect->left != kWindowWidth || rect->bottom - rect->top != kWindowHeight) {
        throw Fault("the window's rectangle is not 701 x 336");
    }
    ThreadFault audioFault;
    long long blocks = 0;
    HelperThreads helpers;
    helpers.start(sendParameters, std::ref(plugin), seed + 2, std::cref(helpers.stopping()),
                  std::ref(totals));
    helpers.start(playBlocks, std::ref(plugin), seed + 1, std::cref(helpers.stopping()),
                  std::ref(blocks), std::ref(audioFault));
    for (int opening = 0; opening < kLeastOpenings || Clock::now() < deadline; ++opening) {
        if (plugin.dispatch(effEditOpen, 0, 0, nullptr) != 1) {
            throw Fault("the window did not open offscreen (opening " +
                        std::to_string(opening + 1) + ")");
        }
        ++totals.windowOpenings;
        idleWindow(plugin);
        const std::vector<std::uint32_t> main = takeSnapshot(plugin, "the window");
        if (plugin.dispatch(effVendorSpecific, kFlmMorePanelId, 1) != 1) {
            throw Fault("the MORE panel did not open");
        }
        idleWindow(plugin);
        const std::vector<std::uint32_t> panel = takeSnapshot(plugin, "the MORE panel");
        const long changed = differingPixels(main, panel);
        if (changed < kLeastPanelPixels) {
            throw Fault("showing the MORE panel changed only " + std::to_string(changed) +
                        " pixels");
        }
        if (plugin.dispatch(effVendorSpecific, kFlmMorePanelId, 0) != 1) {
            throw Fault("the MORE panel did not close");
        }
        totals.panelToggles += 2;
        idleWindow(plugin);
        static_cast<void>(takeSnapshot(plugin, "the window after the MORE panel"));
        totals.snapshots += 3;
        plugin.dispatch(effEditClose);
        FlmFrameSnapshot closed{};
        if (plugin.dispatch(effVendorSpecific, kFlmSnapshotId, 0, &closed) != 0) {
            throw Fault("the closed window still gave a snapshot");
        }
        audioFault.rethrow();
    }
    helpers.stop();
    audioFault.rethrow();
    totals.windowBlocks += blocks;
}

// --- The host library binding ---

constexpr OSType kMonoType = fourCharCode("uiRT");
constexpr OSType kStereoType = fourCharCode("rtst");
constexpr double kLibraryRates[] = {44100.0, 48000.0, 96000.0};
// 0 stands for a length that changes every block.
constexpr int kLibraryBlocks[] = {64, 512, 0};
constexpr int kLibraryMaxBlock = 4096;
constexpr int kStateBlocks = 4;

const char* typeText(OSType type) {
    return type == kMonoType ? "mono type" : "stereo type";
}

std::string describeLibrary(OSType type, double rate, int block, bool bypass) {
    char text[128];
    if (block == 0) {
        std::snprintf(text, sizeof text, "library, %s, %.0f Hz, changing block lengths, bypass %s",
                      typeText(type), rate, bypass ? "on" : "off");
    } else {
        std::snprintf(text, sizeof text, "library, %s, %.0f Hz, %d-sample blocks, bypass %s",
                      typeText(type), rate, block, bypass ? "on" : "off");
    }
    return text;
}

// A value for a host control: mostly within its range, sometimes at or far
// beyond its ends, which the control must hold within them.
std::int32_t controlValue(const CPluginControl& control, std::mt19937& rng) {
    const std::int32_t lo = control.minValue();
    const std::int32_t hi = control.maxValue();
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0:
            return lo;
        case 1:
            return hi;
        case 2:
            return std::numeric_limits<std::int32_t>::min();
        case 3:
            return lo > std::numeric_limits<std::int32_t>::min() ? lo - 1 : hi;
        default:
            return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    }
}

// Changes host controls as automation does, from its own thread, until told
// to stop. Master Bypass stays as the combination set it; numbers outside the
// controls are sent too, and must be ignored.
void changeControls(CEffectProcessRTAS& process, unsigned long seed, const std::atomic<bool>& stop,
                    Totals& totals) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<std::int32_t> number(-1, process.getNumControls() + 2);
    std::uniform_int_distribution<int> pause(0, 200);
    while (!stop.load(std::memory_order_relaxed)) {
        const std::int32_t n = number(rng);
        if (n == process.getMasterBypassControl()) {
            continue;
        }
        const CPluginControl* control = process.getControl(n);
        process.setControlValue(n, control != nullptr ? controlValue(*control, rng) : 0);
        totals.controlChanges.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    }
}

void setMasterBypass(CEffectProcessRTAS& process, bool on) {
    if (process.getMasterBypassControl() == 0) {
        throw Fault("the instance has no Master Bypass control");
    }
    process.setControlValue(process.getMasterBypassControl(), on ? 1 : 0);
    if (process.isMasterBypassed() != on) {
        throw Fault(std::string("Master Bypass did not turn ") + (on ? "on" : "off"));
    }
}

// An instance of a type through the library's render call, until the
// deadline (at least a few blocks), while another thread moves controls.
// Bypassed, each block's output must be its input; otherwise finite. The
// first block may allocate: it may be longer than any the instance has seen.
void runLibraryCombination(CEffectProcessRTAS& process, OSType typeId, double rate, int blockSpec,
                           bool bypass, unsigned long seed, Clock::time_point deadline,
                           Totals& totals) {
    const int channels = typeId == kMonoType ? 1 : 2;
    if (process.getChannelCount() != channels) {
        throw Fault("the " + std::string(typeText(typeId)) + " runs " +
                    std::to_string(process.getChannelCount()) + " channels");
    }
    setMasterBypass(process, bypass);
    std::vector<float> inL(kLibraryMaxBlock), inR(kLibraryMaxBlock);
    std::vector<float> outL(kLibraryMaxBlock), outR(kLibraryMaxBlock);
    float* in[2] = {inL.data(), channels == 2 ? inR.data() : nullptr};
    float* out[2] = {outL.data(), channels == 2 ? outR.data() : nullptr};
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> anyLength(1, kLibraryMaxBlock);
    Signal signal(rate, seed + 1, !bypass);

    HelperThreads helpers;
    helpers.start(changeControls, std::ref(process), seed + 2, std::cref(helpers.stopping()),
                  std::ref(totals));
    long long blocks = 0;
    for (; blocks < kLeastBlocks || Clock::now() < deadline; ++blocks) {
        const int n = blockSpec == 0 ? anyLength(rng) : blockSpec;
        totals.badSamples += signal.fill(inL.data(), in[1], n);
        checkedBlock([&] { process.render(in, out, n); }, out, channels, n,
                     blockSpec != 0 && blocks > 0, blocks);
        for (int c = 0; bypass && c < channels; ++c) {
            if (std::memcmp(in[c], out[c], static_cast<std::size_t>(n) * sizeof(float)) != 0) {
                throw Fault("bypassed block " + std::to_string(blocks) + " is not its input");
            }
        }
    }
    helpers.stop();
    totals.libraryBlocks += blocks;
    totals.bypassedBlocks += bypass ? blocks : 0;
    ++totals.libraryCombinations;
}

// A few blocks through the library's render call, every sample finite.
void renderSome(CEffectProcessRTAS& process, unsigned long seed) {
    const int channels = process.getChannelCount();
    std::vector<float> inL(kWindowBlock), inR(kWindowBlock), outL(kWindowBlock), outR(kWindowBlock);
    float* in[2] = {inL.data(), channels == 2 ? inR.data() : nullptr};
    float* out[2] = {outL.data(), channels == 2 ? outR.data() : nullptr};
    // Bypassed, the input comes out as it went in, bad samples and all.
    Signal signal(process.getSampleRate(), seed, !process.isMasterBypassed());
    for (int b = 0; b < kStateBlocks; ++b) {
        signal.fill(inL.data(), in[1], kWindowBlock);
        checkedBlock([&] { process.render(in, out, kWindowBlock); }, out, channels, kWindowBlock,
                     false, b);
    }
}

// Each control's value but Master Bypass's, by control number.
std::vector<std::int32_t> controlValues(const CEffectProcessRTAS& process) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(process.getNumControls() + 1), 0);
    for (std::int32_t n = 1; n <= process.getNumControls(); ++n) {
        if (n != process.getMasterBypassControl()) {
            values[static_cast<std::size_t>(n)] = process.getControl(n)->getValue();
        }
    }
    return values;
}

// Every value of saved must be back in the instance.
void checkRestored(const CEffectProcessRTAS& process, const std::vector<std::int32_t>& saved,
                   const char* where) {
    const std::vector<std::int32_t> now = controlValues(process);
    if (now.size() != saved.size()) {
        throw Fault(std::string("the ") + where + " has another number of controls");
    }
    for (std::size_t n = 1; n < now.size(); ++n) {
        if (now[n] != saved[n]) {
            const CPluginControl* control = process.getControl(static_cast<std::int32_t>(n));
            throw Fault("control '" + control->getName() + "' came back in the " + where + " as " +
                        std::to_string(now[n]) + ", saved as " + std::to_string(saved[n]));
        }
    }
}

// The saved control state: every control set, the state written, every
// control changed, the state read back into the same instance and then
// into an instance of the other type; each time every value must be back.
void checkSavedState(LibraryHost& library, int parameters, unsigned long seed, Totals& totals) {
    CEffectProcessRTAS& process = library.instantiate(library.type(kStereoType), 44100.0);
    const std::int32_t bypass = process.getMasterBypassControl();
    if (bypass == 0 || process.getNumControls() != parameters + 1) {
        throw Fault("the instance has " + std::to_string(process.getNumControls()) +
                    " host controls, not one per parameter and Master Bypass");
    }
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    for (std::int32_t n = 1; n <= process.getNumControls(); ++n) {
        if (n != bypass) {
            const CPluginControl* c = process.getControl(n);
            process.setControlValue(
                n, std::uniform_int_distribution<std::int32_t>(c->minValue(), c->maxValue())(rng));
        }
    }
    // Master Bypass is no part of the state; on, it must stay on.
    setMasterBypass(process, true);
    renderSome(process, seed + 1);
    const std::vector<std::int32_t> saved = controlValues(process);
    const std::vector<std::uint8_t> chunk = process.saveControlState();

    std::vector<ControlStateEntry> entries;
    if (!readControlState(chunk.data(), chunk.size(), entries)) {
        throw Fault("the saved control state does not read back");
    }
    if (static_cast<int>(entries.size()) != parameters) {
        throw Fault("the saved control state holds " + std::to_string(entries.size()) +
                    " values, not " + std::to_string(parameters));
    }

    for (std::int32_t n = 1; n <= process.getNumControls(); ++n) {
        if (n != bypass) {
            const CPluginControl* c = process.getControl(n);
            const std::int64_t range = static_cast<std::int64_t>(c->maxValue()) - c->minValue() + 1;
            const std::int64_t moved =
                c->minValue() +
                (saved[static_cast<std::size_t>(n)] - c->minValue() + range / 2) % range;
            process.setControlValue(n, static_cast<std::int32_t>(moved));
            if (c->getValue() == saved[static_cast<std::size_t>(n)]) {
                throw Fault("control '" + c->getName() + "' did not change");
            }
        }
    }
    renderSome(process, seed + 2);
    if (!process.loadControlState(chunk.data(), chunk.size())) {
        throw Fault("the instance refused its own saved control state");
    }
    checkRestored(process, saved, "same instance");
    if (!process.isMasterBypassed()) {
        throw Fault("restoring the saved control state turned Master Bypass off");
    }
    renderSome(process, seed + 3);

    CEffectProcessRTAS& other = library.instantiate(library.type(kMonoType), 48000.0);
    if (!other.loadControlState(chunk.data(), chunk.size())) {
        throw Fault("the mono type refused the stereo type's saved control state");
    }
    checkRestored(other, saved, "mono type");
    renderSome(other, seed + 4);
    totals.stateBytes = chunk.size();
    totals.stateControls = parameters;
}

Clock::time_point at(Clock::time_point from, double seconds) {
    return from +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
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
    const double perCombination = 0.35 * options.seconds / combinations;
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

        where = "window offscreen";
        const Clock::time_point windowStarted = Clock::now();
        runWindow(options.seed * 1000003UL + 5UL, at(started, 0.45 * options.seconds), totals);
        const double windowSeconds = secondsSince(windowStarted);

        where = "library";
        LibraryHost library;
        const int libraryCombinations =
            static_cast<int>(std::size(kLibraryRates) * std::size(kLibraryBlocks) * 2 * 2);
        const double perLibraryCombination = 0.2 * options.seconds / libraryCombinations;
        const Clock::time_point libraryStarted = Clock::now();
        int l = 0;
        for (OSType type : {kMonoType, kStereoType}) {
            for (double rate : kLibraryRates) {
                // One instance per type and rate, as a host keeps it while its
                // block length and bypass change.
                CEffectProcessRTAS& process = library.instantiate(library.type(type), rate);
                for (int block : kLibraryBlocks) {
                    for (bool bypass : {false, true}) {
                        where = describeLibrary(type, rate, block, bypass);
                        const Clock::time_point deadline =
                            at(libraryStarted, perLibraryCombination * (l + 1));
                        runLibraryCombination(
                            process, type, rate, block, bypass,
                            options.seed * 1000003UL + 29UL * static_cast<unsigned long>(l) + 11UL,
                            deadline, totals);
                        ++l;
                    }
                }
            }
        }
        where = "library, saved control state";
        checkSavedState(library, anchor.parameterCount(), options.seed * 1000003UL + 13UL, totals);
        const double librarySeconds = secondsSince(libraryStarted);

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
        std::printf(
            "  window         %ld openings offscreen (701 x 336), %ld snapshots not blank, "
            "%ld MORE panel toggles, with %lld blocks running (%.1f s)\n",
            totals.windowOpenings, totals.snapshots, totals.panelToggles, totals.windowBlocks,
            windowSeconds);
        std::printf(
            "  library        %ld combinations (mono, stereo type x %zu rates x %zu block "
            "lengths x bypass off, on; %.1f s)\n",
            totals.libraryCombinations, std::size(kLibraryRates), std::size(kLibraryBlocks),
            librarySeconds);
        std::printf(
            "  library blocks %lld (%lld bypassed, each its input), %lld host control "
            "changes, every output sample finite, none allocating\n",
            totals.libraryBlocks, totals.bypassedBlocks, totals.controlChanges.load());
        std::printf(
            "  saved state    %d controls in %zu bytes: all changed, restored, all back; "
            "the other type takes it\n",
            totals.stateControls, totals.stateBytes);
        std::printf("  instances      %ld (%d in a row in %.1f s%s, %d at once)\n",
                    totals.instances, inARow, rowSeconds,
                    inARow < kInstancesInARow ? ", cut short by --seconds" : "", kInstancesAtOnce);
        std::printf("validate: passed in %.1f s\n", secondsSince(started));
        return 0;
    } catch (const Fault& f) {
        std::fprintf(stderr, "flmhost: validate: %s (%s); reproduce with --seed %lu\n", f.what(),
                     where.c_str(), options.seed);
        return 1;
    }
}

}  // namespace flmhost
