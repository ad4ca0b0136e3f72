#pragma once
// The stream identities of the four-controller composite's transactions: nine parameter texts
// become one label per controller, channel and direction plus one per controller's instruction
// fetches, built once at init. A label is the value written into a transaction's ExtendedID.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class DX630x4StreamLabels {
public:
    static constexpr uint64_t kNoStreamID = 0x1000000000000000ull;
    static constexpr uint64_t kNone = 0xFFFFFFFFFFFFFFFFull;

    struct Entry {
        uint64_t stream = 0;
        bool hasSubstream = false;
        uint64_t substream = 0;
    };

    // Controller N's security state: the 2-bit parameter unless it is -1, else the Boolean one.
    void setSecurityState(uint32_t controller, int64_t twoBit, bool nonSecure) {
        security_[controller & 3] = twoBit != -1 ? static_cast<int32_t>(twoBit) : (nonSecure ? 1 : 0);
    }
    int32_t securityState(uint32_t controller) const { return security_[controller & 3]; }

    // Fill the eight labels of one controller and direction, or the four instruction labels;
    // problems go to errors() and leave the labels as they were.
    void parseDataStreams(uint32_t controller, bool read, const std::string& text);
    void parseInstructionStreams(const std::string& text);
    // channel -1: an instruction entry of this controller.
    uint64_t makeStreamLabel(uint32_t controller, int32_t channel, bool read, const Entry& entry);

    uint64_t dataLabel(bool read, uint32_t controller, uint32_t channel) const {
        return data_[(read ? 0 : 32) + 8 * (controller & 3) + (channel & 7)];
    }
    uint64_t instructionLabel(uint32_t controller) const { return instruction_[controller & 3]; }

    // A transaction of controller N: its ExtendedID, and its attribute word (changed only for
    // NoStreamID, which carries the controller's security state in bits 11 and 26).
    uint64_t label(uint32_t controller, uint32_t masterId, bool read) const {
        return masterId == 0xFFFF && read ? instructionLabel(controller) : dataLabel(read, controller, masterId);
    }
    uint32_t attributes(uint32_t controller, uint64_t label, uint32_t attributes) const;

    std::string errors() const { return errors_.str(); }

private:
    void streamErrorPrefix(uint32_t controller, int32_t channel, bool read);

    std::array<uint64_t, 64> data_{};
    std::array<uint64_t, 4> instruction_{};
    std::array<int32_t, 4> security_{{1, 1, 1, 1}};
    std::ostringstream errors_;
};

} // namespace Tovo4_RD_Halvard_NMS
