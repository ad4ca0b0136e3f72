#pragma once
// The published description of a hand-written component type: its target record and its
// parameter definitions, built once from what the type's describe() declares.

#include "framework/component/ComponentFactory.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BasicDoviParameter;

class DoviParameter {
public:
    // Texts are cut to 1023 characters.
    DoviParameter(const char* name, uint32_t dataType, const char* description, bool runTime, int64_t minimum,
                  int64_t maximum, int64_t defaultValue, const char* defaultText, BasicDoviParameter* linked);
    virtual ~DoviParameter();
    virtual DoviParameter* clone() const = 0;

    const vuruvi::DoviParameterInfo_t& definition() const { return definition_; }

protected:
    vuruvi::DoviParameterInfo_t definition_;
    void* value_ = nullptr;
    BasicDoviParameter* linked_ = nullptr;
};

class BasicDoviParameter : public DoviParameter {
public:
    using DoviParameter::DoviParameter;
    BasicDoviParameter(const BasicDoviParameter&) = default;
    DoviParameter* clone() const override { return new BasicDoviParameter(*this); }
};

class BasicTargetInfo {
public:
    BasicTargetInfo();
    virtual ~BasicTargetInfo();
    BasicTargetInfo(const BasicTargetInfo&) = delete;
    BasicTargetInfo& operator=(const BasicTargetInfo&) = delete;

    // Built on the first call; later calls return the same entry.
    const zt::ComponentFactory::TargetEntry& getTargetInfo();
    // The definitions with ids 0 to count-1, followed by one empty definition.
    const vuruvi::DoviParameterInfo_t* getParameterInfos();

protected:
    // Calls setTarget and the parameter add operations.
    virtual void describe() = 0;

    void setTarget(const char* name, const char* description, const char* instancePath);
    void addStringParameter(const char* name, const char* defaultText, bool runTime, const char* description);
    void addIntParameter(const char* name, int64_t minimum, int64_t maximum, int64_t defaultValue, bool runTime,
                         const char* description);
    void addBoolParameter(const char* name, bool defaultValue, bool runTime, const char* description);

    std::string name;
    std::string instancePath;
    std::string description;
    std::string category;
    int32_t targetFlag = 0;

private:
    bool described_ = false;
    std::vector<BasicDoviParameter> parameters_;
    std::unique_ptr<vuruvi::DoviTargetInfo_t> builtTargetInfo_;
    std::unique_ptr<vuruvi::DoviParameterInfo_t[]> builtParameterInfos_;
    zt::ComponentFactory::TargetEntry entry_;
};
