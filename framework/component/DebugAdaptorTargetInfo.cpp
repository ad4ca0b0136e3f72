#include "framework/component/DebugAdaptorTargetInfo.h"

#include "framework/component/Banner.h"

DoviParameter::DoviParameter(const char* name, uint32_t dataType, const char* description, bool runTime,
                             int64_t minimum, int64_t maximum, int64_t defaultValue, const char* defaultText,
                             BasicDoviParameter* linked)
    : definition_(0, name, dataType, description, runTime, minimum, maximum, defaultValue, defaultText),
      linked_(linked) {}

DoviParameter::~DoviParameter() = default;

BasicTargetInfo::BasicTargetInfo() = default;
BasicTargetInfo::~BasicTargetInfo() = default;

void BasicTargetInfo::setTarget(const char* name_, const char* description_, const char* instancePath_) {
    name = name_ ? name_ : "";
    description = description_ ? description_ : "";
    instancePath = instancePath_ ? instancePath_ : "";
    category = "Peripheral";
    targetFlag = 0;
}

void BasicTargetInfo::addStringParameter(const char* name_, const char* defaultText, bool runTime,
                                         const char* description_) {
    parameters_.emplace_back(name_, vuruvi::DOVI_PARAM_STRING, description_, runTime, 0, 0, 0, defaultText, nullptr);
}

void BasicTargetInfo::addIntParameter(const char* name_, int64_t minimum, int64_t maximum, int64_t defaultValue,
                                      bool runTime, const char* description_) {
    parameters_.emplace_back(name_, vuruvi::DOVI_PARAM_INT, description_, runTime, minimum, maximum, defaultValue,
                             "", nullptr);
}

void BasicTargetInfo::addBoolParameter(const char* name_, bool defaultValue, bool runTime, const char* description_) {
    parameters_.emplace_back(name_, vuruvi::DOVI_PARAM_BOOL, description_, runTime, 0, 1, defaultValue ? 1 : 0, "",
                             nullptr);
}

const vuruvi::DoviParameterInfo_t* BasicTargetInfo::getParameterInfos() {
    if (!described_) {
        describe();
        described_ = true;
    }
    if (!builtParameterInfos_) {
        builtParameterInfos_.reset(new vuruvi::DoviParameterInfo_t[parameters_.size() + 1]);
        for (size_t i = 0; i < parameters_.size(); ++i) {
            builtParameterInfos_[i] = parameters_[i].definition();
            builtParameterInfos_[i].id = static_cast<uint32_t>(i);
        }
    }
    return builtParameterInfos_.get();
}

const zt::ComponentFactory::TargetEntry& BasicTargetInfo::getTargetInfo() {
    if (builtTargetInfo_)
        return entry_;
    const vuruvi::DoviParameterInfo_t* infos = getParameterInfos();
    builtTargetInfo_ = std::make_unique<vuruvi::DoviTargetInfo_t>(
        0, name.c_str(), instancePath.c_str(), zt::versionText().c_str(), description.c_str(), category.c_str(),
        static_cast<uint32_t>(parameters_.size()), targetFlag != 0, 0, "", 0, "", false);
    entry_.targetInfo = builtTargetInfo_.get();
    entry_.parameterCount = static_cast<uint32_t>(parameters_.size());
    entry_.parameterInfos = infos;
    entry_.instancePath = instancePath;
    return entry_;
}
