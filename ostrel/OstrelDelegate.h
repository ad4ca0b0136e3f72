#pragma once
// A callback of an add-on's owner; one that was never set answers E_not_implemented.

#include "ostrel/OstrelErrors.h"

#include <cstdint>
#include <functional>

namespace ostrel::r0main {

template <class... Args>
class OstrelDelegate {
public:
    OstrelDelegate() = default;
    template <class F>
    OstrelDelegate(F function) : function_(std::move(function)) {}
    int32_t operator()(Args... args) const { return function_ ? function_(args...) : E_not_implemented; }
    bool isSet() const { return static_cast<bool>(function_); }

private:
    std::function<int32_t(Args...)> function_;
};

} // namespace ostrel::r0main
