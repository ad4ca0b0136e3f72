#pragma once
// What the engine asks of one target's debug interface at the start of a simulation: a program
// breakpoint, the program counter, and the text of the last failure. Built on the stack around
// one target; owns nothing.

#include "vuruvi/Dovi.h"

#include <cstdint>
#include <string>

namespace viz {

class DoviUtils {
public:
    DoviUtils();
    // The target's "vuruvi.Dovi2" and its features.
    explicit DoviUtils(vuruvi::CAInterface* target);
    void assign(vuruvi::CAInterface* target);

    // In the first program memory space the target lists.
    bool bptSet(uint64_t address, bool condThreadID, uint32_t threadID);
    bool setPC(uint64_t address);
    // Asked of the target at every call.
    std::string getError();

private:
    vuruvi::Dovi* dovi_ = nullptr;
    vuruvi::DoviTargetFeatures_t features_;
    vuruvi::DoviReturn_t lastStatus_ = vuruvi::DOVI_STATUS_OK;
};

// Used by the register listing's consistency check; texts compare over 1024 characters at most.
bool regGroupDiffers(const vuruvi::DoviRegGroup_t& a, const vuruvi::DoviRegGroup_t& b);
// `symbols` and `fpFormat` are not compared.
bool regInfoDiffers(const vuruvi::DoviRegInfo_t& a, const vuruvi::DoviRegInfo_t& b);

} // namespace viz
