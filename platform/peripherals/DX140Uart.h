#pragma once
// The platform's serial port: a memory-mapped UART with transmit and receive FIFOs, a
// programmable character clock, modem flags, RTS/CTS flow control and one interrupt. Characters
// leave through "serial_out" to a terminal and, optionally, into an output file; they arrive
// from the terminal or from an input file that can wait for prompts. Software ends or halts a
// run through it (EOT, a shutdown tag) and runs console commands by ending a line with DC4.

#include "framework/component/TraceField.h"
#include "framework/component/TraceToggle.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"
#include "platform/peripherals/UartConsole.h"
#include "platform/peripherals/UartInputScript.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zt {
struct DebugRegisterTables;
}

namespace Tovo4_RD_Halvard_NMS {

// A ring of 32-bit entries whose capacity shrinks to one holding register while FIFOs are off.
// The storage is allocated once, at init.
class UartFifo {
public:
    void allocate(uint32_t depth) {
        entries_.assign(depth, 0);
        capacity_ = depth;
        flush();
    }
    void flush() { count_ = readIndex_ = writeIndex_ = 0; }
    void setCapacity(uint32_t capacity) { capacity_ = capacity; }
    bool full() const { return count_ >= capacity_; }
    bool empty() const { return count_ == 0; }
    uint32_t count() const { return count_; }
    void push(uint32_t value) {
        entries_[writeIndex_] = value;
        writeIndex_ = writeIndex_ + 1 == entries_.size() ? 0 : writeIndex_ + 1;
        ++count_;
    }
    uint32_t pop() {
        const uint32_t value = entries_[readIndex_];
        readIndex_ = readIndex_ + 1 == entries_.size() ? 0 : readIndex_ + 1;
        --count_;
        return value;
    }
    uint32_t peek() const { return entries_[readIndex_]; }
    // Oldest first.
    std::vector<uint32_t> contents() const;

private:
    std::vector<uint32_t> entries_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t readIndex_ = 0;
    uint32_t writeIndex_ = 0;
};

class Component__DX140_Uart : public zt::DescriptorComponent, private UartConsole::Sink {
    using RegisterAccess = zt::registers::RegisterAccess;

    uint64_t readData(const RegisterAccess&);
    uint64_t readStatus(const RegisterAccess&);
    uint64_t readFlags(const RegisterAccess&) { return fr_; }
    uint64_t readIbrd(const RegisterAccess&) { return sbsa_ ? 0 : ibrd_; }
    uint64_t readFbrd(const RegisterAccess&) { return sbsa_ ? 0 : fbrd_; }
    uint64_t readLineControl(const RegisterAccess&) { return sbsa_ ? 0 : lcrH_; }
    uint64_t readControl(const RegisterAccess&);
    uint64_t readFifoLevels(const RegisterAccess&) { return sbsa_ ? 0 : ifls_; }
    uint64_t readMask(const RegisterAccess&) { return irqMask_; }
    uint64_t readRaw(const RegisterAccess&) { return irq_; }
    uint64_t readMasked(const RegisterAccess&) { return sbsa_ ? 0 : (irq_ & irqMask_); }
    uint64_t readPeriphId2(const RegisterAccess&) { return periphId2_; }
    void writeData(const RegisterAccess&);
    void clearErrors(const RegisterAccess&);
    void writeIbrd(const RegisterAccess&);
    void writeFbrd(const RegisterAccess&);
    void writeLineControl(const RegisterAccess&);
    void writeControl(const RegisterAccess&);
    void writeFifoLevels(const RegisterAccess&);
    void writeMask(const RegisterAccess&);
    void clearInterrupts(const RegisterAccess&);

public:
    static const zt::registers::Row<Component__DX140_Uart> kRegisters[20];

    Component__DX140_Uart(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX140_Uart() override;

    // Offsets arrive word-aligned from the debug view; the bus goes through the register file.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    // Replaces the engine's services (tests); null restores them.
    void setConsoleServices(UartConsoleServices* services) { injected_ = services; }

    void onConfigure();
    void onInit();
    void onReset();
    void onDisconnect();
    void onTerminate();
    void describeRegisters(zt::DebugRegisterTables& tables);
    // The record of the checkpoint object, in both directions.
    void serializeRecord(cp::SerializationInterface* s);

private:
    class Checkpoint;

    // UartConsole::Sink
    void info(const std::string& text) override { message(text, 1); }
    void serial(uint8_t byte) override;

    uint32_t expired();
    uint32_t characterStep();
    void transmitted(uint8_t byte);
    void lineInput(uint8_t byte);
    void endSimulation();
    void updateInterrupt();
    void driveRts(bool ready);
    void applyBaudRate();
    void setFifoEnable(bool enable);
    void flushFifos();
    void setTimer(uint32_t ticks);
    void cancelTimer();
    void computeDivisors();
    void openFiles();
    void closeFiles();
    void configureToggle();
    uint8_t signalsGet();
    UartConsoleServices& services();

    std::string path_;
    zt::registers::RegisterFile<Component__DX140_Uart> registers_;
    zt::registers::RegisterDelegates delegates_;

    // Device state.
    uint32_t irq_ = 0, irqMask_ = 0;
    uint16_t fr_ = 0x091, ibrd_ = 0, ifls_ = 0x12, cr_ = 0x300, rsr_ = 0;
    uint8_t fbrd_ = 0, lcrH_ = 0, wordLen_ = 8, stopBits_ = 1;
    uint32_t rxLevel_ = 0, txLevel_ = 0;
    bool fifoEnabled_ = false, enabled_ = false, txEnabled_ = false, rxEnabled_ = false;
    uint16_t overrun_ = 0, fifoOverrun_ = 0;
    bool rts_ = true;
    uint32_t lastDr_ = 0;
    uint64_t ticks_ = 0;
    UartFifo rx_, tx_;
    uint32_t fifoDepth_ = 16;
    uint32_t triggerLevels_[8] = {};
    bool irqState_ = false;
    bool sbsa_ = false;
    bool untimed_ = true;   // read at reset: these parameters are not changed while running
    bool flowMask_ = false;
    bool tracesRegistered_ = false;
    uint32_t periphId2_ = 0x25;

    // Host side.
    FILE* out_ = nullptr;
    bool outIsStdout_ = false;
    UartInputScript input_;
    TextMatcher tag_;
    std::string lineBuffer_;
    TraceToggleHandle toggle_;
    UartConsole console_;
    UartConsoleServices* injected_ = nullptr;
    std::unique_ptr<UartConsoleServices> engineServices_;
    const void* servedDovi_ = nullptr;
    const void* servedOstrel_ = nullptr;
    std::unique_ptr<Checkpoint> checkpoint_;
    trace_source_t<void(uint64_t, uint8_t, bool)> characterIn_;
    trace_source_t<void(uint64_t, uint8_t, bool)> characterOut_;
    trace_source_t<void(uint64_t, const char*)> lineOut_;
    // Reached for every character.
    SerialData_93& line_;
    Signal_93& intr_;
    const std::string& shutdownTag_;
    const std::string& escape_;
};

zt::ComponentFactory* DX140_Uart_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
