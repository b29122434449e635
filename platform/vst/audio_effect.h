// Base classes of a plug-in in the shape of the VST 2.4 interface: the object
// behind an AEffect record, its dispatcher and call-through entries, and the
// editor base. A plug-in derives from AudioEffectX and overrides what it offers.
#pragma once

#include "platform/vst/aeffect.h"

class AudioEffect;

// Base of a plug-in's window. Building one registers it as its effect's editor;
// the effect deletes it.
class AEffEditor {
  public:
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // The window's size; false when the editor has none to report.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // Opens the window inside the host's parent window; false when it cannot.
    virtual bool open(void* window);
    virtual void close();
    // Called from the host's idle time while the window is open.
    virtual void idle() {}
    // A parameter changed, from whatever source; moves the matching controls.
    virtual void setParameter(VstInt32 index, float value);

    AudioEffect* getEffect() const { return effect_; }
    void* getSystemWindow() const { return systemWindow_; }

  protected:
    AudioEffect* effect_;
    void* systemWindow_ = nullptr;
};

class AudioEffect {
  public:
    // Keeps the callback; 44100 Hz, program 0, no editor, one input and output.
    AudioEffect(HostCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the editor, if any.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record the host holds; its user field is the host's.
    AEffect* getAeffect() { return &record_; }

    // Serves the host's opcodes. effClose deletes this object: nothing may
    // touch it after that call.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    // First call from the host after the record was handed over.
    virtual void open() {}
    // Last call from the host, just before the object is deleted.
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float sampleRate) { sampleRate_ = sampleRate; }
    // The longest block the host will pass to processReplacing.
    virtual void setBlockSize(VstInt32 blockSize) { blockSize_ = blockSize; }
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);
    virtual VstInt32 getProgram() { return curProgram_; }
    virtual void setProgram(VstInt32 program) { curProgram_ = program; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);

    // Sets the parameter, then tells the host it was changed by the plug-in.
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Registers the window and sets the has-editor flag.
    void setEditor(AEffEditor* editor);
    AEffEditor* getEditor() const { return editor_; }
    float getSampleRate() const { return sampleRate_; }
    VstInt32 getBlockSize() const { return blockSize_; }

  protected:
    void setNumInputs(VstInt32 n) { record_.numInputs = n; }
    void setNumOutputs(VstInt32 n) { record_.numOutputs = n; }
    void setUniqueID(VstInt32 id) { record_.uniqueID = id; }
    void setVersion(VstInt32 version) { record_.version = version; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void setFlag(VstInt32 bit, bool state);

    // The value as decimal text with a point, at most maxLength characters,
    // terminated after them (text holds maxLength + 1).
    static void float2string(float value, char* text, VstInt32 maxLength);

    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

    HostCallback hostCallback_;
    AEffEditor* editor_ = nullptr;
    float sampleRate_ = 44100.0f;
    VstInt32 blockSize_ = 1024;
    VstInt32 curProgram_ = 0;
    VstInt32 numPrograms_;
    VstInt32 numParams_;
    AEffect record_;
};

class AudioEffectX : public AudioEffect {
  public:
    AudioEffectX(HostCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // Asks the host for events only when the plug-in says it receives them.
    void resume() override;

    virtual bool string2parameter(VstInt32 index, char* text);
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);
    virtual bool setBypass(bool onOff);
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 yes, 0 don't know, -1 no.
    virtual VstInt32 canDo(char* text);
    virtual VstInt32 getPlugCategory() { return 0; }
    // 1 when the host may automate the parameter; by default every index the
    // record counts.
    virtual bool canParameterBeAutomated(VstInt32 index);
    // The vendor-specific opcode (effVendorSpecific) with the vendor's id in
    // index; 0 for calls the plug-in does not know.
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // Gesture begin and end on a parameter, told to the host.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
};

// Made by the plug-in: a new instance talking to the host through hostCallback,
// or null when its storage cannot be had. The module's entry VSTPluginMain
// calls it and hands the host the instance's record.
extern "C" AudioEffect* createEffectInstance(HostCallback hostCallback);
