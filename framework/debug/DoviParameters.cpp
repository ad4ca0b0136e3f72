#include "framework/debug/DoviBase.h"

#include "framework/debug/DoviParameterStore.h"

#include <cstdio>
#include <cstring>

namespace zt {

void DoviBase::installParameterTable(const DoviParameterAccessor* accessors, uint32_t accessorCount,
                                     const vuruvi::DoviParameterInfo_t* descriptions, uint32_t descriptionCount) {
    accessors_.reserve(accessors_.size() + accessorCount);
    for (uint32_t i = 0; accessors && i < accessorCount; ++i) {
        accessorIds_[accessors[i].id] = accessors_.size();
        accessors_.push_back(accessors[i]);
    }
    if (descriptions)
        parameterInfos_.insert(parameterInfos_.end(), descriptions, descriptions + descriptionCount);
}

void DoviBase::setupParameterValues(const vuruvi::DoviParameterInfo_t* descriptions, uint32_t count,
                                    const std::map<std::string, std::string>& instanceValues) {
    parameterStore_ = std::make_unique<DoviParameterStore>(descriptions, count, instanceValues);
    const auto& accessors = parameterStore_->accessors();
    installParameterTable(accessors.data(), static_cast<uint32_t>(accessors.size()), descriptions, count);
}

void DoviBase::setupTables(const DoviRegisterTableEntry* registers, uint32_t registerCount,
                           const DoviRegisterDelegates* delegates, const DoviParameterAccessor* accessors,
                           uint32_t accessorCount, const vuruvi::DoviParameterInfo_t* descriptions,
                           uint32_t descriptionCount) {
    if (tablesInstalled_)
        return;
    tablesInstalled_ = true;
    for (uint32_t i = 0; registers && i < registerCount; ++i) {
        const bool take = registers[i].hasDelegates && delegates;
        AddRegister(registers[i].description, take ? *delegates++ : DoviRegisterDelegates{});
    }
    installParameterTable(accessors, accessorCount, descriptions, descriptionCount);
    freezeTables();
}

vuruvi::DoviReturn_t DoviBase::DoviGetParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                                 vuruvi::DoviParameterInfo_t* params) {
    if (!actual || !params)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (dovi_.GetParameters.isBound())
        return dovi_.GetParameters(start, desired, actual, params);
    if (parameterInfos_.empty())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    *actual = 0;
    const size_t end = std::min<size_t>(parameterInfos_.size(), size_t(start) + desired);
    for (size_t i = start; i < end; ++i)
        params[(*actual)++] = parameterInfos_[i];
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviGetParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* param) {
    if (!name || !param)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (dovi_.GetParameterInfo.isBound())
        return dovi_.GetParameterInfo(name, param);
    if (parameterInfos_.empty())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    for (const vuruvi::DoviParameterInfo_t& info : parameterInfos_) {
        if (std::strcmp(info.name, name) == 0) {
            *param = info;
            return vuruvi::DOVI_STATUS_OK;
        }
    }
    return vuruvi::DOVI_STATUS_GeneralError;
}

vuruvi::DoviReturn_t DoviBase::DoviGetParameterValues(uint32_t count, uint32_t* countRead,
                                                      vuruvi::DoviParameterValue_t* values) {
    if (!countRead || !values)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *countRead = 0;
    if (dovi_.GetParameterValues.isBound())
        return dovi_.GetParameterValues(count, countRead, values);
    for (uint32_t i = 0; i < count; ++i) {
        vuruvi::DoviParameterValue_t& value = values[i];
        auto found = accessorIds_.find(value.parameterID);
        if (found == accessorIds_.end())
            return vuruvi::DOVI_STATUS_GeneralError;
        const DoviParameterAccessor& accessor = accessors_[found->second];
        int32_t result;
        if (value.dataType == vuruvi::DOVI_PARAM_STRING) {
            std::string text;
            result = accessor.readText ? accessor.readText(accessor.object, value.parameterID, &text)
                                       : int32_t(vuruvi::DOVI_STATUS_CmdNotSupported);
            if (result == 0)
                vuruvi::setDoviText(value.stringValue, text.c_str());
        } else if (value.dataType == vuruvi::DOVI_PARAM_BOOL || value.dataType == vuruvi::DOVI_PARAM_INT) {
            result = accessor.readInteger ? accessor.readInteger(accessor.object, value.parameterID, &value.intValue)
                                          : int32_t(vuruvi::DOVI_STATUS_CmdNotSupported);
        } else {
            return vuruvi::DOVI_STATUS_GeneralError;
        }
        if (result != 0)
            return AccessFuncResultToDoviStatus(result);
        ++*countRead;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                                 vuruvi::DoviFactoryErrorMessage_t* error) {
    if (!error)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *error = vuruvi::DoviFactoryErrorMessage_t();
    if (count == 0)
        return vuruvi::DOVI_STATUS_OK;
    if (!values) {
        error->errorCode = 11;
        vuruvi::setDoviText(error->message, "Argument 'params' must not be NULL");
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    vuruvi::DoviReturn_t status = applyParameterValues(count, values, error);
    if (status == vuruvi::DOVI_STATUS_OK)
        callbacks_->refresh(vuruvi::DOVI_REFRESH_Parameters);
    return status;
}

vuruvi::DoviReturn_t DoviBase::applyParameterValues(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                                    vuruvi::DoviFactoryErrorMessage_t* error) {
    if (dovi_.SetParameters.isBound())
        return dovi_.SetParameters(count, values, error);
    for (uint32_t i = 0; i < count; ++i) {
        vuruvi::DoviParameterValue_t& value = values[i];
        auto found = accessorIds_.find(value.parameterID);
        if (found == accessorIds_.end()) {
            error->errorCode = 10;
            error->erroneousParameterId = value.parameterID;
            std::snprintf(error->message, sizeof(error->message),
                          "Invalid parameter ID %d (note that the parameter IDs reported by "
                          "DoviFactory::GetParameters()                          can not be used for "
                          "Dovi::DoviSetParameters(), instead the ones reported by Dovi::DoviGetparameters()"
                          "                          of the same Dovi interface must be used)\n",
                          value.parameterID);
            return vuruvi::DOVI_STATUS_GeneralError;
        }
        const DoviParameterAccessor& accessor = accessors_[found->second];
        int32_t result;
        if (value.dataType == vuruvi::DOVI_PARAM_STRING) {
            std::string text(value.stringValue, strnlen(value.stringValue, sizeof(value.stringValue)));
            result = accessor.writeText ? accessor.writeText(accessor.object, value.parameterID, &text)
                                        : int32_t(vuruvi::DOVI_STATUS_CmdNotSupported);
        } else if (value.dataType == vuruvi::DOVI_PARAM_BOOL || value.dataType == vuruvi::DOVI_PARAM_INT) {
            result = accessor.writeInteger ? accessor.writeInteger(accessor.object, value.parameterID, &value.intValue)
                                           : int32_t(vuruvi::DOVI_STATUS_CmdNotSupported);
        } else {
            return vuruvi::DOVI_STATUS_GeneralError;
        }
        if (result != 0)
            return AccessFuncResultToDoviStatus(result);
    }
    return vuruvi::DOVI_STATUS_OK;
}

} // namespace zt
