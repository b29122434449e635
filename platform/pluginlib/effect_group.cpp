#include "platform/pluginlib/effect_group.h"

#include <new>

#include "platform/pluginlib/effect_process.h"

namespace {

int stemChannels(std::int32_t stem) {
    switch (stem) {
        case kStemFormatMono:
            return 1;
        case kStemFormatStereo:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

std::vector<std::string> nameVariants(const std::string& names) {
    std::vector<std::string> variants;
    std::string::size_type start = 0;
    while (start < names.size()) {
        const auto end = names.find('\n', start);
        if (end == std::string::npos) {
            variants.push_back(names.substr(start));
            break;
        }
        variants.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    return variants;
}

CEffectTypeRTAS::CEffectTypeRTAS(OSType typeId, OSType productId, std::int32_t category)
    : typeId_(typeId), productId_(productId), category_(category) {}

void CEffectTypeRTAS::defineStemFormats(std::int32_t input, std::int32_t output,
                                        std::int32_t third) {
    inputStem_ = input;
    outputStem_ = output;
    thirdStem_ = third;
}

void CEffectTypeRTAS::copySettingsFrom(const CEffectTypeRTAS& other) {
    typeNames_ = other.typeNames_;
    capability_ = other.capability_;
    options_ = other.options_;
    creator_ = other.creator_;
    secondProductId_ = other.secondProductId_;
}

int CEffectTypeRTAS::getInputChannels() const {
    return stemChannels(inputStem_);
}

int CEffectTypeRTAS::getOutputChannels() const {
    return stemChannels(outputStem_);
}

CEffectGroup::CEffectGroup() = default;

CEffectGroup::~CEffectGroup() = default;

void CEffectGroup::initialize() {
    if (!initialized_) {
        initialized_ = true;
        DefineEffectTypes();
    }
}

void CEffectGroup::defineMakerNames(const char* names, OSType makerId) {
    makerNames_ = names;
    makerId_ = makerId;
}

void CEffectGroup::definePlugInNames(const char* names, std::int32_t version) {
    plugInNames_ = names;
    version_ = version;
}

void CEffectGroup::addEffectType(CEffectTypeRTAS* type) {
    if (type != nullptr) {
        types_.emplace_back(type);
    }
}

const CEffectTypeRTAS* CEffectGroup::getType(int index) const {
    if (index < 0 || index >= getNumTypes()) {
        return nullptr;
    }
    return types_[static_cast<std::size_t>(index)].get();
}

const CEffectTypeRTAS* CEffectGroup::findType(OSType typeId) const {
    for (const auto& type : types_) {
        if (type->getTypeId() == typeId) {
            return type.get();
        }
    }
    return nullptr;
}

CEffectProcessRTAS* CEffectGroup::createProcess(const CEffectTypeRTAS* type,
                                                double sampleRate) const {
    bool ours = false;
    for (const auto& t : types_) {
        ours = ours || t.get() == type;
    }
    if (!ours || type->getCreator() == nullptr || type->getInputChannels() == 0 ||
        type->getOutputChannels() != type->getInputChannels()) {
        return nullptr;
    }
    // The host library keeps a plug-in's failures to itself.
    std::unique_ptr<CEffectProcessRTAS> process;
    try {
        process.reset(type->getCreator()());
        if (process == nullptr || !process->isUsable()) {
            return nullptr;
        }
        process->initialize(type, sampleRate);
    } catch (...) {
        return nullptr;
    }
    return process.release();
}
