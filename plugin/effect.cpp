#include "plugin/effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/effect_editor.h"
#include "platform/vst/vendor_extensions.h"
#include "plugin/factory_programs.h"
#include "plugin/preset_document.h"

namespace flm {

namespace {

constexpr int kInitialWorkCapacity = 1024;
constexpr int kCurrentProgramAtStart = 2;

const char* const kCanDo[] = {
    "plugAsChannelInsert", "plugAsSend", "1in1out", "1in2out", "2in1out", "2in2out", "bypass"};

bool inParameterRange(VstInt32 index) {
    return index >= 0 && index < kParameterCount;
}

bool inProgramRange(VstInt32 program) {
    return program >= 0 && program < kProgramCount;
}

static_assert(kParameterCount <= ChangedIndices::kCapacity, "one pending mark per parameter");

// The conversions at the edges of a block, two or four samples at a time where
// SSE2 is there. Each sample takes exactly the scalar steps: the packed
// conversions and additions round as the single ones do, and a finiteness
// test is a compare of the magnitude with the largest finite value, which NaN
// fails.

// mono[k] = in0[k] + in1[k] in double, or in0[k] alone when in1 is null; a
// NaN or infinite sum enters as silence (+0).
void sumInputs(const float* in0, const float* in1, double* mono, int n) {
    int k = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const auto keepFinite = [&](__m128d x) {
        return _mm_and_pd(x, _mm_cmple_pd(_mm_and_pd(x, magnitude), largest));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128 a = _mm_loadu_ps(in0 + k);
        __m128d lo = _mm_cvtps_pd(a);
        __m128d hi = _mm_cvtps_pd(_mm_movehl_ps(a, a));
        if (in1 != nullptr) {
            const __m128 b = _mm_loadu_ps(in1 + k);
            lo = _mm_add_pd(lo, _mm_cvtps_pd(b));
            hi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps(b, b)));
        }
        _mm_storeu_pd(mono + k, keepFinite(lo));
        _mm_storeu_pd(mono + k + 2, keepFinite(hi));
    }
#endif
    for (; k < n; ++k) {
        double x = static_cast<double>(in0[k]);
        if (in1 != nullptr) {
            x = x + static_cast<double>(in1[k]);
        }
        mono[k] = std::isfinite(x) ? x : 0.0;
    }
}

// Narrows a block to float into to, or only tests it when to is null; false
// when a sample does not fit a float.
bool narrowFinite(const double* from, float* to, int n) {
    bool finite = true;
    int k = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    __m128 fits = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; k + 4 <= n; k += 4) {
        const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(from + k)),
                                       _mm_cvtpd_ps(_mm_loadu_pd(from + k + 2)));
        if (to != nullptr) {
            _mm_storeu_ps(to + k, f);
        }
        fits = _mm_and_ps(fits, _mm_cmple_ps(_mm_and_ps(f, magnitude), largest));
    }
    finite = _mm_movemask_ps(fits) == 0xF;
#endif
    for (; k < n; ++k) {
        const float f = static_cast<float>(from[k]);
        if (to != nullptr) {
            to[k] = f;
        }
        finite &= std::isfinite(f);
    }
    return finite;
}

}  // namespace

void writeField(char* field, int width, const char* text) {
    int k = 0;
    for (; k < width && text[k] != '\0'; ++k) {
        field[k] = text[k];
    }
    for (; k < width; ++k) {
        field[k] = '\0';
    }
}

void readField(char* out, const char* field, int width) {
    std::memcpy(out, field, static_cast<std::size_t>(width));
    out[width] = '\0';
}

ParameterRecord::ParameterRecord() : value(0.0f) {
    writeField(name, kNameWidth, "Default Name");
    writeField(label, kLabelWidth, "Default Label");
}

ProgramRecord::ProgramRecord() {
    writeField(name, kProgramNameWidth, "Default Program");
    std::fill(values, values + kParameterCount, 0.5f);
}

Effect::Effect(HostCallback hostCallback)
    : AudioEffectX(hostCallback, kProgramCount, kParameterCount),
      workCapacity(kInitialWorkCapacity),
      monoBuffer(new double[kInitialWorkCapacity]),
      leftBuffer(new double[kInitialWorkCapacity]),
      rightBuffer(new double[kInitialWorkCapacity]),
      processingEnabled(true) {
    writeField(vendor, kVendorWidth, "Bexworth");
    writeField(product, kProductWidth, "Korvane FLM Pro");
    writeField(effectName, kEffectNameWidth, "Fulminor");
    setUniqueID(fourCharId("FLMP"));
    vendorVersion = 1000;

    for (int i = 0; i < kParameterCount; ++i) {
        writeField(parameters[i].name, kNameWidth, kParameterTable[i].name);
        parameters[i].value = 0.0f;
        writeField(parameters[i].label, kLabelWidth, kParameterTable[i].label);
    }

    // Every load lands in program 0, the current one, on its way to the
    // records; loading program 0 last leaves its own values there.
    static_assert(kFactoryProgramCount == kProgramCount, "one text per program");
    const auto loadIntoSlot = [this](int program) {
        loadFactoryProgram(program);
        for (int i = 0; i < kParameterCount; ++i) {
            programs[program].values[i] = parameters[i].value;
        }
    };
    for (int program = 1; program < kProgramCount; ++program) {
        loadIntoSlot(program);
    }
    loadIntoSlot(0);
    for (int p = 0; p < kProgramCount; ++p) {
        writeField(programs[p].name, kProgramNameWidth, factoryProgramName(p));
    }

    engine.setSampleRate(static_cast<double>(getSampleRate()));
    // Blocks up to the work buffers' length then run without allocating.
    engine.reserve(workCapacity);

    processingEnabled = true;
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    canMono(true);
    programsAreChunks(false);

    setProgram(kCurrentProgramAtStart);

    // Last, so that none of the loads above moves a control; the editor reads
    // every value itself when its window opens.
    try {
        new EffectEditor(this);
    } catch (const std::bad_alloc&) {
        setEditor(nullptr);
    }
    resume();
    // From here on other threads may set parameters while a block runs.
    handOffToAudio = true;
}

Effect::~Effect() = default;

void Effect::loadFactoryProgram(VstInt32 program) {
    if (program >= 0 && program < kFactoryProgramCount) {
        loadPresetFromString(factoryProgramText(program), this);
    }
}

void Effect::suspend() {
    blocksRunning = false;
    AudioEffectX::suspend();
}

void Effect::resume() {
    AudioEffectX::resume();
}

void Effect::setSampleRate(float sampleRate) {
    // Hosts change the rate only while no block runs; the changes made before
    // it must reach the engine at the old rate, as they were made.
    applyPendingParameters();
    engine.setSampleRate(static_cast<double>(sampleRate));
    tuner.setSampleRate(static_cast<double>(sampleRate));
    AudioEffectX::setSampleRate(sampleRate);
}

bool Effect::growWorkBuffers(int n) {
    // Allocate before releasing, so that a failure leaves working buffers.
    const auto size = static_cast<std::size_t>(n);
    std::unique_ptr<double[]> mono(new (std::nothrow) double[size]);
    std::unique_ptr<double[]> left(new (std::nothrow) double[size]);
    std::unique_ptr<double[]> right(new (std::nothrow) double[size]);
    if (mono == nullptr || left == nullptr || right == nullptr) {
        return false;
    }
    monoBuffer = std::move(mono);
    leftBuffer = std::move(left);
    rightBuffer = std::move(right);
    workCapacity = n;
    return true;
}

VstIntPtr Effect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
    switch (opcode) {
        case kVendorSpecificOpcode:
            if (index == kSilencedBlocksQuery) {
                return static_cast<VstIntPtr>(silencedBlocks.load());
            }
            // Every other vendor call (the window's snapshot among them) is
            // the base's to route to vendorSpecific.
            break;
        case kSetBlockSizeOpcode:
            // Grown here, outside the audio path, unless blocks may be running;
            // otherwise (or should it fail) the first longer block grows them.
            if (!blocksRunning && value > workCapacity && value <= INT32_MAX &&
                growWorkBuffers(static_cast<int>(value))) {
                engine.reserve(workCapacity);
            }
            // The base keeps the size too.
            break;
        default:
            break;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void Effect::applyPendingParameters() {
    pendingParameters.takeEach(
        [this](int i) { engine.setParameter(i, static_cast<double>(parameters[i].value.load())); });
}

void Effect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames <= 0) {
        return;
    }
    blocksRunning = true;
    applyPendingParameters();
    if (sampleFrames > workCapacity && growWorkBuffers(sampleFrames)) {
        // Should storage run out, the block runs in pieces of the old size.
        engine.reserve(workCapacity);
    }
    // Other threads may flip the flags; a block sees one state throughout.
    const bool feedTuner = tunerOn;
    const bool runEngine = processingEnabled;
    for (int offset = 0; offset < sampleFrames; offset += workCapacity) {
        processChunk(inputs, outputs, offset, std::min(workCapacity, sampleFrames - offset),
                     feedTuner, runEngine);
    }
}

void Effect::processChunk(float* const* inputs, float* const* outputs, int offset, int n,
                          bool feedTuner, bool runEngine) {
    if (n <= 0) {
        return;
    }
    double* mono = monoBuffer.get();
    double* left = leftBuffer.get();
    double* right = rightBuffer.get();
    // A NaN or infinite sample would stay in every recursive state of the
    // rig for good; it enters as silence.
    sumInputs(inputs[0] + offset, inputs[1] != nullptr ? inputs[1] + offset : nullptr, mono, n);

    if (feedTuner) {
        tuner.process(mono, n);
    }

    if (runEngine) {
        engine.process(mono, left, right, n);
    } else {
        std::copy(mono, mono + n, left);
        std::copy(mono, mono + n, right);
    }

    float* out0 = outputs[0] + offset;
    float* out1 = outputs[1] != nullptr ? outputs[1] + offset : nullptr;
    bool finite = narrowFinite(left, out0, n);
    finite &= narrowFinite(right, out1, n);
    if (!finite) {
        // Whatever got into the rig, the host hears silence for this block
        // and the next one starts from clean signal state.
        std::fill(out0, out0 + n, 0.0f);
        if (out1 != nullptr) {
            std::fill(out1, out1 + n, 0.0f);
        }
        engine.clearSignalState();
        silencedBlocks = silencedBlocks + 1;
    }
}

void Effect::setParameter(VstInt32 index, float value) {
    if (inParameterRange(index)) {
        const VstInt32 program = currentProgram;
        if (inProgramRange(program)) {
            programs[program].values[index] = value;
        }
        parameters[index].value = value;
        if (handOffToAudio) {
            // The engine belongs to the audio thread; it takes the value at
            // the next block start, where its modules would take it anyway.
            pendingParameters.mark(index);
        } else {
            engine.setParameter(index, static_cast<double>(value));
        }
    }
    if (editor_ != nullptr) {
        editor_->setParameter(index, value);
    }
}

float Effect::getParameter(VstInt32 index) {
    return inParameterRange(index) ? parameters[index].value : 0.0f;
}

VstInt32 Effect::getProgram() {
    return currentProgram;
}

void Effect::setProgram(VstInt32 program) {
    if (!inProgramRange(program)) {
        return;
    }
    currentProgram = program;
    for (int i = 0; i < kParameterCount; ++i) {
        setParameter(i, programs[program].values[i]);
    }
}

void Effect::setProgramName(char* name) {
    writeField(programs[currentProgram].name, kProgramNameWidth, name);
}

void Effect::getProgramName(char* name) {
    readField(name, programs[currentProgram].name, kProgramNameWidth);
}

void Effect::getParameterLabel(VstInt32 index, char* label) {
    if (inParameterRange(index)) {
        readField(label, parameters[index].label, kLabelWidth);
    }
}

void Effect::getParameterDisplay(VstInt32 index, char* text) {
    std::memset(text, 0, kNameWidth);
    if (!inParameterRange(index)) {
        return;
    }
    const float value = parameters[index].value;
    if (kParameterTable[index].kind == ParameterKind::Continuous) {
        float2string(100.0f * value, text, kNameWidth);
        return;
    }
    const char* positionText = parameterPositionText(index, static_cast<double>(value));
    if (positionText != nullptr) {
        writeField(text, kNameWidth, positionText);
        text[kNameWidth] = '\0';
    }
}

void Effect::getParameterName(VstInt32 index, char* text) {
    if (inParameterRange(index)) {
        readField(text, parameters[index].name, kNameWidth);
    }
}

bool Effect::string2parameter(VstInt32 index, char* text) {
    if (!inParameterRange(index)) {
        return false;
    }
    float value = 0.0f;
    // "nan" reads as a number but would reach the sound as NaN at the next
    // program change: take it as unreadable.
    if (std::sscanf(text, "%f", &value) != 1 || value != value) {
        value = 0.0f;
    }
    value = std::min(1.0f, std::max(0.0f, value));
    parameters[index].value = value;
    const VstInt32 program = currentProgram;
    if (inProgramRange(program)) {
        programs[program].values[index] = value;
    }
    return true;
}

bool Effect::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (!inProgramRange(index)) {
        return false;
    }
    readField(text, programs[index].name, kProgramNameWidth);
    return true;
}

bool Effect::setBypass(bool onOff) {
    processingEnabled = !onOff;
    return true;
}

bool Effect::getEffectName(char* name) {
    readField(name, effectName, kEffectNameWidth);
    return true;
}

bool Effect::getVendorString(char* text) {
    readField(text, vendor, kVendorWidth);
    return true;
}

bool Effect::getProductString(char* text) {
    readField(text, product, kProductWidth);
    return true;
}

VstInt32 Effect::getVendorVersion() {
    return vendorVersion;
}

VstInt32 Effect::canDo(char* text) {
    for (const char* what : kCanDo) {
        if (std::strcmp(text, what) == 0) {
            return 1;
        }
    }
    return 0;
}

VstInt32 Effect::getPlugCategory() {
    return kPlugCategEffect;
}

double Effect::getMeterValue(VstInt32 type) {
    switch (type) {
        case 1:
            return engine.getChannelALevelMeter();
        case 2:
            return engine.getChannelAOutputMeter();
        case 3:
            return engine.getChannelBLevelMeter();
        case 4:
            return engine.getChannelBOutputMeter();
        case 5:
            return engine.getInputMeter();
        case 6:
            return engine.getOutputMeter();
        default:
            return 0.0;
    }
}

VstIntPtr Effect::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float) {
    auto* window = dynamic_cast<EffectEditor*>(editor_);
    if (window == nullptr || !window->isOpen()) {
        return 0;
    }
    if (index == kFlmSnapshotId) {
        auto* snapshot = static_cast<FlmFrameSnapshot*>(ptr);
        int width = 0;
        int height = 0;
        int stride = 0;
        const std::uint32_t* pixels = nullptr;
        if (snapshot == nullptr || !window->snapshot(&width, &height, &stride, &pixels)) {
            return 0;
        }
        snapshot->width = width;
        snapshot->height = height;
        snapshot->stride = stride;
        snapshot->pixels = pixels;
        return 1;
    }
    if (index == kFlmMorePanelId) {
        if (value != 0) {
            window->showMorePanel();
        } else {
            window->morePanelOpen = false;
            window->showMainView();
        }
        return 1;
    }
    return 0;
}

}  // namespace flm

extern "C" AudioEffect* createEffectInstance(HostCallback hostCallback) {
    return new (std::nothrow) flm::Effect(hostCallback);
}
