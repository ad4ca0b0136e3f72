#pragma once

#include "vuruvi/DoviReturn.h"

#include <functional>
#include <utility>

namespace zt {

// Work a host thread hands to the engine to be done on the simulation thread.
class Runnable {
public:
    virtual ~Runnable() = default;
    virtual vuruvi::DoviReturn_t run() = 0;
};

// Runs one debug call and keeps its status for the waiting caller.
class DoviCallRunnable : public Runnable {
public:
    explicit DoviCallRunnable(std::function<vuruvi::DoviReturn_t()> call) : call_(std::move(call)) {}
    vuruvi::DoviReturn_t run() override { return result = call_(); }

    vuruvi::DoviReturn_t result = vuruvi::DOVI_STATUS_GeneralError;

private:
    std::function<vuruvi::DoviReturn_t()> call_;
};

} // namespace zt
