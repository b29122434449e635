// The plug-in as the host sees it: 53 parameters, 20 programs, names, labels
// and display texts, the audio entry, and the meter readings for the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/amp_engine.h"
#include "engine/changed_indices.h"
#include "engine/relaxed.h"
#include "engine/tuner.h"
#include "platform/vst/audio_effect.h"
#include "plugin/parameter_table.h"

namespace flm {

constexpr int kProgramCount = 20;

// Widths of the fixed text fields. A full field holds no terminator.
constexpr int kNameWidth = 8;
constexpr int kLabelWidth = 8;
constexpr int kProgramNameWidth = 24;
constexpr int kEffectNameWidth = 32;
constexpr int kVendorWidth = 64;
constexpr int kProductWidth = 64;

// Vendor-specific dispatcher call. With index kSilencedBlocksQuery it answers
// how many blocks this instance has replaced by silence because their output
// was not finite (each such block also cleared the engine's signal state).
constexpr VstInt32 kVendorSpecificOpcode = 50;
constexpr VstInt32 kSilencedBlocksQuery = fourCharId("FLMn");
// The host's largest block length (value). Taken only before the first block
// or while suspended, when no block can be running.
constexpr VstInt32 kSetBlockSizeOpcode = 11;

struct ParameterRecord {
    ParameterRecord();

    // Written by whichever thread delivers a change, read by all.
    Relaxed<float> value;
    char name[kNameWidth];
    char label[kLabelWidth];
};

struct ProgramRecord {
    ProgramRecord();

    char name[kProgramNameWidth];
    Relaxed<float> values[kParameterCount];
};

// Writes text into a field of the given width: cut to the width, padded with
// NUL, no terminator when full.
void writeField(char* field, int width, const char* text);
// Copies the full width of a field into out and terminates it after the width.
void readField(char* out, const char* field, int width);

class Effect : public AudioEffectX {
  public:
    explicit Effect(HostCallback hostCallback);
    ~Effect() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    void suspend() override;
    void resume() override;
    void setSampleRate(float sampleRate) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    VstInt32 getProgram() override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool string2parameter(VstInt32 index, char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool setBypass(bool onOff) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getPlugCategory() override;
    // Snapshots of the window and the MORE panel switch, for our own host.
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // LED reading (0, 1/3, 2/3 or 1) of meter type 1..6: channel A after its
    // compressor, channel A out, the same for channel B, engine in, engine out.
    double getMeterValue(VstInt32 type);

    // Read-only views for the window and for tests.
    const ParameterRecord& parameterRecord(int index) const { return parameters[index]; }
    const ProgramRecord& programRecord(int program) const { return programs[program]; }
    int workBufferCapacity() const { return workCapacity; }
    bool isProcessingEnabled() const { return processingEnabled; }
    // The engine, for inspection; only the audio thread changes it.
    const AmpEngine& audioEngine() const { return engine; }
    // Blocks replaced by silence because their output was not finite.
    long silencedBlockCount() const { return silencedBlocks; }

    // Loads factory program 0..19 into the parameters; other numbers do
    // nothing. Only the constructor calls it.
    void loadFactoryProgram(VstInt32 program);

    // Fed with the mono input while tunerOn; the window reads its display.
    Tuner tuner;
    // Only the window's tuner button changes it; the input reaches the tuner
    // only while it is set.
    Relaxed<bool> tunerOn{false};

  private:
    // Hands the parameters changed since the last block to the engine, in
    // index order; runs on the audio thread at block start.
    void applyPendingParameters();
    // Grows the engine's block buffers to n samples; false (kept) on failure.
    bool growEngineBuffers(int n);
    // Grows the work buffers to n samples; false (buffers kept) when storage
    // cannot be had.
    bool growWorkBuffers(int n);
    // Runs one piece of at most workCapacity samples of a block.
    void processChunk(float* const* inputs, float* const* outputs, int offset, int n,
                      bool feedTuner, bool runEngine);

    char vendor[kVendorWidth];
    char product[kProductWidth];
    char effectName[kEffectNameWidth];
    VstInt32 vendorVersion;
    ParameterRecord parameters[kParameterCount];
    ProgramRecord programs[kProgramCount];
    AmpEngine engine;
    int workCapacity;
    std::unique_ptr<double[]> monoBuffer;
    std::unique_ptr<double[]> leftBuffer;
    std::unique_ptr<double[]> rightBuffer;
    Relaxed<bool> processingEnabled;
    // The current program; the interface base's number is not used, so that
    // other threads can read it while it changes.
    Relaxed<VstInt32> currentProgram{0};
    // One bit per parameter index set since the engine last took it. Until
    // the constructor ends, changes reach the engine at once.
    ChangedIndices pendingParameters;
    bool handOffToAudio = false;
    Relaxed<long> silencedBlocks{0};
    // Set by the first block after construction or a suspend.
    Relaxed<bool> blocksRunning{false};
};

}  // namespace flm
