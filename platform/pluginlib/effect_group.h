// The plug-in group: the module's identity for the host library and the
// effect types it offers, each of which makes one process per instance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pluginlib/four_char.h"

class CEffectProcessRTAS;

// Makes a new, not yet initialised process; null when it cannot.
using ProcessCreator = CEffectProcessRTAS* (*)();

// Stem formats: the channel layout of one side of a type.
enum : std::int32_t {
    kStemFormatMono = 0,
    kStemFormatStereo = 1,
};

// Splits "Long\nShort\n" into its variants, dropping the empty tail.
std::vector<std::string> nameVariants(const std::string& names);

class CEffectTypeRTAS {
  public:
    CEffectTypeRTAS(OSType typeId, OSType productId, std::int32_t category);

    void defineTypeNames(const char* names) { typeNames_ = names; }
    void defineCapability(std::int32_t capability) { capability_ = capability; }
    void addTypeOption(std::int32_t option) { options_.push_back(option); }
    void defineCreator(ProcessCreator creator) { creator_ = creator; }
    void defineSecondProductId(OSType id) { secondProductId_ = id; }
    void defineStemFormats(std::int32_t input, std::int32_t output, std::int32_t third);
    // Takes the names, capability, options, creator and second product
    // identifier of another type; identifiers, category and stems stay.
    void copySettingsFrom(const CEffectTypeRTAS& other);

    OSType getTypeId() const { return typeId_; }
    OSType getProductId() const { return productId_; }
    std::int32_t getCategory() const { return category_; }
    const std::string& getTypeNames() const { return typeNames_; }
    std::int32_t getCapability() const { return capability_; }
    const std::vector<std::int32_t>& getTypeOptions() const { return options_; }
    ProcessCreator getCreator() const { return creator_; }
    OSType getSecondProductId() const { return secondProductId_; }
    std::int32_t getInputStemFormat() const { return inputStem_; }
    std::int32_t getOutputStemFormat() const { return outputStem_; }
    std::int32_t getThirdStemValue() const { return thirdStem_; }
    // 1 for a mono stem, 2 for a stereo one, 0 for none known.
    int getInputChannels() const;
    int getOutputChannels() const;

  private:
    OSType typeId_;
    OSType productId_;
    std::int32_t category_;
    std::string typeNames_;
    std::int32_t capability_ = 0;
    std::vector<std::int32_t> options_;
    ProcessCreator creator_ = nullptr;
    OSType secondProductId_ = 0;
    std::int32_t inputStem_ = -1;
    std::int32_t outputStem_ = -1;
    std::int32_t thirdStem_ = 0;
};

class CEffectGroup {
  public:
    virtual ~CEffectGroup();
    CEffectGroup(const CEffectGroup&) = delete;
    CEffectGroup& operator=(const CEffectGroup&) = delete;

    // Defines the effect types, once; later calls do nothing.
    void initialize();

    const std::string& getMakerNames() const { return makerNames_; }
    OSType getMakerId() const { return makerId_; }
    const std::string& getPlugInNames() const { return plugInNames_; }
    std::int32_t getVersion() const { return version_; }
    std::int32_t getGroupOptions() const { return groupOptions_; }

    int getNumTypes() const { return static_cast<int>(types_.size()); }
    // Type 0..getNumTypes()-1, in the order added; null for any other.
    const CEffectTypeRTAS* getType(int index) const;
    const CEffectTypeRTAS* findType(OSType typeId) const;

    // A new initialised instance of one of this group's types at the host's
    // rate; null when it cannot be made or cannot run. The caller owns it.
    CEffectProcessRTAS* createProcess(const CEffectTypeRTAS* type, double sampleRate) const;

  protected:
    CEffectGroup();

    void defineMakerNames(const char* names, OSType makerId);
    void definePlugInNames(const char* names, std::int32_t version);
    void addGroupOptions(std::int32_t options) { groupOptions_ |= options; }
    // Takes ownership.
    void addEffectType(CEffectTypeRTAS* type);

    virtual void DefineEffectTypes() = 0;

  private:
    std::string makerNames_;
    OSType makerId_ = 0;
    std::string plugInNames_;
    std::int32_t version_ = 0;
    std::int32_t groupOptions_ = 0;
    std::vector<std::unique_ptr<CEffectTypeRTAS>> types_;
    bool initialized_ = false;
};
