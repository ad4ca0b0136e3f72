#pragma once
// The DX630 instruction engine: one manager and eight channel threads running DMA programs
// fetched from memory, one instruction per thread and heartbeat. The engine owns no port: it
// reaches the bus through the generator interfaces below and its owner through the callback
// interface, so the controller component binds both.

#include "framework/registers/RegisterFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace qz_dx630 {

// What the engine needs of a transaction generator. Size codes: 0 one byte, 1 two, 2 four.
class Generator {
public:
    virtual bool read(uint32_t address, uint32_t sizeCode, uint32_t& value) = 0;
    virtual bool write(uint32_t address, uint32_t sizeCode, uint32_t value) = 0;
    virtual void setDefaultAttributes(uint32_t attributes, uint32_t masterId) = 0;

protected:
    ~Generator() = default;
};

// The owner's side: the behaviours of the controller's port, in its slot order.
class Callbacks {
public:
    virtual void message_printer(uint32_t level, const std::string& text) = 0;
    virtual void wakeup_in_ticks(uint32_t ticks) = 0;
    virtual void cancel_wakeup_timer() = 0;
    virtual void update_abort(bool level) = 0;
    virtual void update_irq(uint32_t index, bool level) = 0;

protected:
    ~Callbacks() = default;
};

// The engine's trace sources, in registration order.
enum Source : uint8_t {
    start_channel_read,
    channel_read,
    start_channel_write,
    channel_write,
    inst_dmamov,
    inst_dmanop,
    inst_dmanop_manager,
    inst_dmasev,
    inst_dmasev_manager,
    inst_dmawfe,
    inst_dmawfe_manager,
    ch_evnt_err,
    ch_evnt_err_unimplemented_irq,
    mgr_evnt_err,
    inst_dmald,
    inst_dmast,
    inst_dmago,
    inst_dmago_no_go,
    inst_dmaend,
    inst_dmakill,
    inst_dmalp,
    inst_instruction_not_implemented,
    exec_channel_instruction,
    exec_manager_instruction,
    fetch_instruction_byte,
    kSourceCount
};

struct TraceLabel {
    uint32_t value;
    const char* text;
};
struct TraceFieldRow {
    const char* name;
    const char* description;
    uint8_t bytes;  // 1, 4 or 8
    bool boolean;
    std::vector<TraceLabel> labels;
};
struct TraceSourceRow {
    const char* name;
    const char* description;
    std::vector<TraceFieldRow> fields;
};
// The 25 sources' names, descriptions and fields, in registration order.
const std::vector<TraceSourceRow>& traceSources();

// Where fired events go; the owner turns them into its trace sources' events.
class TraceSink {
public:
    virtual void fire(Source source, const uint64_t* values, size_t count) = 0;
    // Whether anyone listens to the source now; bursts nobody traces take a shorter path.
    virtual bool listened(Source) { return true; }

protected:
    ~TraceSink() = default;
};

// Filled by the owner from its parameters, in this order.
struct Configuration {
    uint8_t revision = 0;
    uint32_t fifo_size = 0;
    uint32_t max_transfer = 0;
    bool generate_clear = false;
    uint32_t activate_delay = 1;
    uint32_t p_max_irqs = 32;
    uint32_t p_buffer_depth = 16;
    uint32_t p_lsq_read_size = 8;
    uint32_t p_lsq_write_size = 8;
    uint32_t p_read_issuing_capability = 8;
    uint32_t p_write_issuing_capability = 8;
    uint32_t p_axi_bus_width_param = 32;
    uint32_t p_cache_line_words = 1;
    uint32_t p_cache_lines = 1;
    uint32_t p_max_channels = 8;
    bool p_controller_nsecure = false;
    uint32_t p_irq_nsecure = 0;
    bool p_periph_nsecure = false;
    bool p_controller_boots = false;
    uint32_t p_reset_pc = 0;
    uint32_t p_max_periph = 0;
    std::array<uint32_t, 32> p_perip_request_acceptance{};
};

enum class Kind : uint8_t {
    DMAADDH, DMAADNH, DMAEND, DMAKILL, DMAFLUSHP, DMAGO, DMALD, DMALDP, DMALP, DMALPEND, DMAMOV,
    DMANOP, Invalid12, DMARMB, DMASEV, DMAST, DMASTP, DMASTZ, DMAWFE, DMAWFP, DMAWMB, DMALPFE,
    Undefined = 0xFF
};

enum State : uint8_t { Stopped = 0, Executing = 1, WaitingForEvent = 4, FaultingCompleting = 9, Faulting = 10 };

// A loaded but unstored burst may not grow past this: a guest loop of loads alone would
// otherwise exhaust the host.
constexpr size_t kMaxBufferBytes = 1u << 20;

// A channel's data buffer: bytes in load order, taken from the front by stores.
class ByteQueue {
public:
    size_t size() const { return tail_ - head_; }
    bool empty() const { return tail_ == head_; }
    void clear() { head_ = tail_ = 0; }
    // The low `count` (at most 4) bytes of value, lowest first.
    void push(uint32_t value, uint32_t count) {
        if (tail_ + count > data_.size())
            data_.resize(std::max<size_t>({64, 2 * data_.size(), tail_ + count}));
        if (count == 4) {
            const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
            std::memcpy(&data_[tail_], b, 4);
        } else {
            for (uint32_t i = 0; i < count; ++i)
                data_[tail_ + i] = static_cast<uint8_t>(value >> (8 * i));
        }
        tail_ += count;
    }
    // The next `count` bytes as a little-endian value; false, taking what there is, when fewer remain.
    bool take(uint32_t count, uint32_t& value) {
        value = 0;
        const size_t n = std::min<size_t>(count, size());
        if (n == 4) {
            uint8_t b[4];
            std::memcpy(b, &data_[head_], 4);
            value = b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        } else {
            for (size_t i = 0; i < n; ++i)
                value |= uint32_t(data_[head_ + i]) << (8 * i);
        }
        head_ += n;
        if (head_ == tail_)
            clear();
        return n == count;
    }

private:
    std::vector<uint8_t> data_;
    size_t head_ = 0, tail_ = 0;
};

class DMAC {
public:
    static constexpr uint32_t kChannels = 8;

    struct Instruction {
        Kind kind = Kind::DMANOP;
        uint8_t reg = 0;        // DMAMOV: 5 SAR, 6 CCR, 7 DAR; DMAADDH/DMAADNH: 5 SAR, 7 DAR
        uint32_t operand = 0;
        uint32_t start = 0;     // DMAGO
        bool conditional = false, burst = false, flag = false; // flag: DMAGO non-secure, loop end forever
        bool lc1 = false;       // DMALP and loop ends: LC1
        uint32_t length = 1;
        uint32_t address = 0;
    };
    struct Ccr {
        bool srcInc = false;
        uint32_t srcSize = 0, srcLen = 0, srcProt = 0, srcCache = 0;
        bool dstInc = false;
        uint32_t dstSize = 0, dstLen = 0, dstProt = 0, dstCache = 0; // dstCache in its 4-bit form
        uint32_t swap = 0;
        uint32_t value() const;
        void load(uint32_t v);
    };
    struct Channel {
        uint32_t number = 0;
        uint32_t pc = 0;
        bool ns = false;
        State state = Stopped;
        uint32_t wakeEvent = 0;
        uint32_t sar = 0, dar = 0;
        Ccr ccr;
        uint32_t lc[2] = {0, 0};
        bool loopActive[2] = {false, false};
        bool requestBurst = false;
        uint32_t faultType = 0; // FTRn bits
        ByteQueue buffer;
        uint8_t bytes[6] = {};
        Instruction inst;
        Generator* reader = nullptr;
        Generator* writer = nullptr;
    };
    struct Manager {
        uint32_t pc = 0;
        bool ns = false;
        State state = Stopped;
        uint32_t wakeEvent = 0;
        uint32_t faultType = 0; // FTRD bits
        uint8_t bytes[6] = {};
        Instruction inst;
    };
    struct Event {
        bool enabled = false, asserted = false, pending = false;
    };

    DMAC();
    DMAC(const DMAC&) = delete;
    DMAC& operator=(const DMAC&) = delete;

    // Eight read and eight write generators in channel order. trace may be null.
    void init(const std::array<Generator*, kChannels>& readers, const std::array<Generator*, kChannels>& writers,
              Generator* secureFetch, Generator* nonSecureFetch, const Configuration& config, Callbacks* callbacks,
              TraceSink* trace);
    uint32_t resetAndStart();
    uint32_t runHeartBeat();
    uint32_t readRegister(uint32_t offset, bool ns);
    void writeRegister(uint32_t offset, uint32_t value, bool ns);

    // The register file: its rows name the 92 registers; its view is the debugger's.
    zt::registers::RegisterFileBase& registers() { return registers_; }
    // The register name at an offset, "" where there is none.
    static const char* registerName(uint32_t offset);

    const Manager& manager() const { return manager_; }
    const Channel& channel(uint32_t n) const { return channels_[n]; }
    const Configuration& configuration() const { return config_; }
    static uint32_t stateCode(State s) { return kStateCodes[s]; }

    static const zt::registers::Row<DMAC> kRegisters[30];

private:
    static constexpr uint8_t kStateCodes[11] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 14, 15};

    void report(uint32_t level, const std::string& text);
    // Builds the event's values only when someone listens.
    template <class... V>
    void fire(Source s, V... values) {
        if (trace_) {
            const uint64_t v[sizeof...(V) + 1] = {uint64_t(values)...};
            trace_->fire(s, v, sizeof...(V));
        }
    }
    bool traced(Source s) const { return trace_ && trace_->listened(s); }
    void reset();
    uint32_t heartBeat();
    void wakeIfBusy();
    bool busy() const { return manager_.state == Executing || !runQueue_.empty(); }

    // Instructions.
    void decode(bool ns, uint8_t* bytes, uint32_t address, Instruction& inst, bool supplied);
    bool fetchInstructionByte(bool ns, uint32_t address, uint8_t& byte);
    void undefinedInstruction();
    void executeManagerInstruction(const Instruction& inst);
    void executeChannelInstruction(const Instruction& inst);
    void executeGo(const Instruction& inst);
    void executeLoopEnd(Channel& ch, const Instruction& inst);
    void executeMove(Channel& ch, const Instruction& inst);
    void executeLoad();
    void executeStore(bool storeData);
    void executeDebug();
    bool channelRead(Channel& ch, uint32_t address, uint32_t sizeCode, uint32_t& value);
    bool channelWrite(Channel& ch, uint32_t address, uint32_t sizeCode, uint32_t value);
    void setBusAttributes(Channel& ch);
    void setAttributes(Generator* g, const Channel& ch, uint32_t prot, uint32_t cache);
    bool checkChannelEvent(const Instruction& inst);
    bool checkManagerEvent(const Instruction& inst);
    void signalEvent(uint32_t e);
    void abortThread(const std::string& text);
    bool anyFaulting(bool withManager) const;

    // Register hooks.
    uint64_t readValue(const zt::registers::RegisterAccess& a);
    void writeInten(const zt::registers::RegisterAccess& a);
    void writeIntclr(const zt::registers::RegisterAccess& a);
    void writeDbgcmd(const zt::registers::RegisterAccess& a);
    void writeDbginst0(const zt::registers::RegisterAccess& a);
    void writeDbginst1(const zt::registers::RegisterAccess& a);
    uint32_t cr0() const;
    uint32_t cr1() const;
    uint32_t crd() const;

    Callbacks* callbacks_ = nullptr;
    TraceSink* trace_ = nullptr;
    std::array<Generator*, kChannels> readers_{};
    std::array<Generator*, kChannels> writers_{};
    Generator* fetch_[2] = {nullptr, nullptr};
    Configuration config_;
    uint32_t axiWidth_ = 2;
    Manager manager_;
    std::array<Channel, kChannels> channels_;
    std::deque<Channel*> runQueue_;
    struct {
        uint32_t thread = 0;
        Channel* channel = nullptr;
    } exStage_;
    std::array<Event, 32> events_;
    uint32_t dbgThread_ = 0, dbgChannel_ = 0;
    uint8_t dbgBytes_[6] = {};
    bool abort_ = false;
    bool inHeartBeat_ = false;
    bool justInitialised_ = false;
    zt::registers::RegisterFile<DMAC> registers_;
};

} // namespace qz_dx630
