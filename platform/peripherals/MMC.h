#pragma once
// The card in the multimedia card slot: an SD or SDHC card whose contents are an image file on
// the host. Commands arrive on `mmc` from the card interface and run at once; block data is
// lent to the interface in place (a pointer into the mapped image), one block at a time,
// optionally after a delay of 4096 ticks of clk_in per block.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/peripherals/MMCBackingStore.h"
#include "platform/peripherals/MMCProtocol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__MMC : public zt::DescriptorComponent {
public:
    enum State : uint32_t {
        IDLE, READY, ID, STANDBY, TRANSFER, DATA, RECEIVE, PROGRAM, DISABLED, BTEST, SLEEP, INACTIVE, IRQWAIT
    };
    // Status word bits the card sets.
    static constexpr uint32_t kOutOfRange = 1u << 31, kMisaligned = 1u << 30, kBlockLengthError = 1u << 29,
                              kWriteProtectViolation = 1u << 26, kIllegalCommand = 1u << 22,
                              kStoreError = 1u << 19, kEraseSkipped = 1u << 15, kReadyForData = 1u << 8;
    static constexpr uint32_t kBlockTicks = 4096;

    Component__MMC(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__MMC() override;

    void onInit();
    void onReset();
    void onTerminate();
    void describeRegisters(zt::DebugRegisterTables& tables);

    // The debug view's registers by id (their position times 4): stored values, no side effects.
    uint32_t readRegister(uint32_t id);
    void writeRegister(uint32_t id, uint32_t value);

    bool isWriteProtected() const;
    static const char* stateName(uint32_t state);

    // A command row: the indexes it serves and what it does; the result is the mmc_resp_t.
    using Handler = uint32_t (Component__MMC::*)(uint32_t index, uint32_t argument, uint32_t* words);
    struct CommandRow {
        uint8_t first, last;
        Handler handler;
    };
    static const CommandRow kCommands[35];

private:
    // Card side of the port.
    mmc_resp_t command(mmc_cmd_t index, uint32_t argument, void* response);
    const char* commandName(mmc_cmd_t index) { return mmcCommandName(index); }
    void receiveReady();
    void transmitDone();
    zt::Signal::State presence();
    uint32_t timerExpired();

    // Commands.
    uint32_t goIdle(uint32_t, uint32_t, uint32_t*);
    uint32_t sendOpCond(uint32_t, uint32_t, uint32_t*);
    uint32_t allSendCid(uint32_t, uint32_t, uint32_t*);
    uint32_t setRelativeAddress(uint32_t, uint32_t, uint32_t*);
    uint32_t setDsr(uint32_t, uint32_t, uint32_t*);
    uint32_t sleepAwake(uint32_t, uint32_t, uint32_t*);
    uint32_t zeroWord(uint32_t, uint32_t, uint32_t*);
    uint32_t select(uint32_t, uint32_t, uint32_t*);
    uint32_t sendExtCsd(uint32_t, uint32_t, uint32_t*);
    uint32_t sendCsd(uint32_t, uint32_t, uint32_t*);
    uint32_t sendCid(uint32_t, uint32_t, uint32_t*);
    uint32_t streaming(uint32_t, uint32_t, uint32_t*);
    uint32_t stopTransmission(uint32_t, uint32_t, uint32_t*);
    uint32_t sendStatus(uint32_t, uint32_t, uint32_t*);
    uint32_t busTest(uint32_t, uint32_t, uint32_t*);
    uint32_t goInactive(uint32_t, uint32_t, uint32_t*);
    uint32_t setBlockLength(uint32_t, uint32_t, uint32_t*);
    uint32_t readBlocks(uint32_t, uint32_t, uint32_t*);
    uint32_t setBlockCount(uint32_t, uint32_t, uint32_t*);
    uint32_t writeBlocks(uint32_t, uint32_t, uint32_t*);
    uint32_t writeProtectCommand(uint32_t, uint32_t, uint32_t*);
    uint32_t nothing(uint32_t, uint32_t, uint32_t*);
    uint32_t classFive(uint32_t, uint32_t, uint32_t*);
    uint32_t statusOnly(uint32_t, uint32_t, uint32_t*);
    uint32_t erase(uint32_t, uint32_t, uint32_t*);
    uint32_t unsupported(uint32_t, uint32_t, uint32_t*);
    uint32_t appSendOpCond(uint32_t, uint32_t, uint32_t*);
    uint32_t sendScr(uint32_t, uint32_t, uint32_t*);
    uint32_t appCommand(uint32_t, uint32_t, uint32_t*);
    uint32_t generalCommand(uint32_t, uint32_t, uint32_t*);
    uint32_t manufacturer(uint32_t, uint32_t, uint32_t*);
    uint32_t reserved(uint32_t, uint32_t, uint32_t*);

    // The status response: the state at the command's arrival and the status, whose error bits
    // are then cleared (each is reported once).
    uint32_t r1(uint32_t* words);
    void illegal() { status_ |= kIllegalCommand; }
    void setState(uint32_t state);
    bool transition(uint32_t expected, uint32_t next, uint32_t index);

    void commonReset();
    void buildCid();
    void buildCsd();
    void openStore();
    void reportStoreError();

    // Block transfers.
    void resetTransfer();
    uint32_t startRead(uint32_t index, uint32_t argument, uint32_t* words);
    uint32_t startWrite(uint32_t index, uint32_t argument, uint32_t* words);
    void sendBuffer(const uint8_t* buffer, uint32_t length);
    bool checkBlockAddress(uint64_t address);
    uint8_t* block();
    void readStep();
    void writeStep();
    void startTimer(uint32_t ticks);
    void stopTimer();
    // Hands a block to the host interface; the store keeps its window while the host holds it.
    void handRx(const uint8_t* data, uint32_t length);
    void handTx(uint8_t* data, uint32_t length);
    void dump(uint64_t address, const uint8_t* data, uint32_t length);
    // An information message at `diagnostics` level and above; the text is only made then.
    template <class Text>
    void diag(uint32_t level, Text text);

    TimerControl_93& timer();
    MMC_Protocol_93& port();

    std::string path_;
    std::unique_ptr<MMCBackingStore> store_;
    uint32_t diagnostics_;
    bool sdhc_ = true;
    uint32_t blockExponent_ = 9;

    // Registers, in debug-view order.
    uint32_t ocr_ = 0;
    uint32_t cid_[4] = {};
    uint32_t csd_[4] = {};
    uint32_t rca_ = 0;
    uint32_t dsr_ = 0;
    uint32_t blockLength_ = 0;
    uint32_t status_ = 0;
    uint32_t blockCount_ = 0;

    uint32_t state_ = IDLE;
    uint32_t arrival_ = IDLE;
    bool application_ = false;
    bool present_ = false;
    bool sectorAddressing_ = false;
    uint64_t size_ = 0;
    uint64_t usable_ = 0;

    int32_t remaining_ = 0;
    uint64_t address_ = 0;
    uint8_t* data_ = nullptr;
    uint32_t timerState_ = 2;
    bool bufferMode_ = false;
    const uint8_t* buffer_ = nullptr;
    uint32_t bufferLength_ = 0;

    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* MMC_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
