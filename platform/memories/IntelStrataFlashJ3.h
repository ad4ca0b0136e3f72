#pragma once
// A NOR flash of two 16-bit chips side by side on a 32-bit bus. Its contents are the memory of
// the bus slave mbs, which serves array reads itself; every write, and the reads a command
// state needs, reach the device port and the command state machine here. A mapper sends reads
// to the second slave rmbs, whose accesses all reach the device port, while status reads are
// routed flash-wide.

#include "framework/corvan/MemoryDebugDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/memories/FlashLoader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pv {
class RemapDecisionGroup;
class RemapRequest;
} // namespace pv

namespace Tovo4_RD_Halvard_NMS {

class Component__IntelStrataFlashJ3 : public zt::DescriptorComponent {
public:
    enum LockState : uint32_t { Unlocked = 0, Locked = 1, LockedDown = 2 };
    static constexpr uint32_t kBlockShift = 18;
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;

    Component__IntelStrataFlashJ3(const std::string& instanceName, zt::SimulationContext* context,
                                  const zt::Params& params);
    ~Component__IntelStrataFlashJ3() override;

    // Run at init and at every reset: geometry, command state, locks and the query table. The
    // stored contents are left as they are.
    void initialiseFlash();
    void resetFlash();

    // The command state machine; width 1, 2 or 4.
    uint32_t readWord(uint64_t address, uint32_t width);
    void writeWord(uint64_t address, uint32_t width, uint32_t data);

    uint32_t editState() const { return editState_; }
    uint32_t statusRegister() const { return statusRegister_; }
    uint32_t lockState(uint32_t block) const;
    uint32_t queryEntry(uint32_t index) const { return index < queryTable_.size() ? queryTable_[index] : 0; }

    static std::string editStateName(uint32_t word);
    static const char* lockStateName(uint32_t state);

protected:
    zt::DebugMemoryBehaviours debugMemory(uint64_t* size) override;

private:
    DEVudSlaveControl_93& slaveControl();
    pv::RemapDecisionGroup& decisions() const;
    void say(int32_t level, const std::string& text);
    bool locked(uint32_t block) const { return lockState(block) != Unlocked; }

    pv::Tx_Result deviceRead(pv::ReadTransaction tx);
    pv::Tx_Result deviceWrite(pv::WriteTransaction tx);
    pv::Tx_Result deviceDebugRead(pv::ReadTransaction tx) { return deviceRead(tx); }
    pv::Tx_Result deviceDebugWrite(pv::WriteTransaction tx);
    uint32_t remap(pv::RemapRequest& request);
    uint32_t loadFlashFile(FlashLoader* loader);
    uint32_t saveFlashFile(FlashLoader* loader);

    void genericWrite(uint64_t address, uint32_t block, uint32_t data);
    void programWord(uint64_t address, uint32_t block, uint32_t width, uint32_t data);
    void bufferedData(uint64_t address, uint32_t width, uint32_t data);
    void lockCommand(uint64_t address, uint32_t block, uint32_t command);
    void confirmErase(uint64_t address, uint32_t block);
    void setEditState(uint32_t word);
    void programData(uint64_t address, uint32_t width, uint32_t data);
    void eraseRange(uint64_t from, uint64_t to);
    void routeBlockToDevice(uint32_t block);
    void returnBlockToMemory();
    void buildQueryTable();

    static int32_t debugRead(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                             uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access);
    static int32_t debugWrite(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                              uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access);

    // Parameters, read once at construction.
    uint64_t size_;
    uint32_t diagnostics_;
    bool trapWrite_;
    bool modelBlockLock_;
    bool unphysicalWrites_;
    bool readStatusLogic_;

    uint64_t sizeInForce_ = 0;
    uint32_t blockCount_ = 0;
    uint32_t chipBlockSize_ = 0;
    uint32_t editState_ = 0x00FF00FF;
    uint32_t editBlock_ = kNoBlock;
    bool editBlockMapped_ = false;
    bool statusReadRouting_ = false;
    uint32_t statusRegister_ = 0x80;
    std::vector<uint32_t> blockLockState_;
    std::array<uint8_t, 64> queryTable_{};
    uint32_t blockWritePhase_ = 0;
    uint32_t blockWriteStart_ = 0;
    int32_t blockWriteRemaining_ = 0;

    zt::MemoryDebugDelegates reads_;
    zt::MemoryDebugDelegates writes_;
};

zt::ComponentFactory* IntelStrataFlashJ3_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
