#include "platform/dma/DMAC.h"

#include <algorithm>

namespace qz_dx630 {

using zt::registers::RegisterAccess;
using zt::registers::Row;

namespace {

// Part number 0x330 and designer code 0x4B in the identification registers; the revision code
// that the owner passes carries the designer code's upper half (4) in its low bits.
constexpr uint32_t kPartNumber = 0x330;
constexpr uint32_t kDesigner = 0x4B;
constexpr uint32_t kCellId[4] = {0x0D, 0xF0, 0x05, 0xB1};

const char* const kChannelUndefinedTail = " undefined instruction. Thread set to faulting state ... needs to be killed.\n";
const char* const kManagerUndefined =
    "DX630: manager thread undefined instruction. Manager thread set to faulting state ... needs to be killed.\n";

bool isChannelRegister(uint32_t offset, uint32_t& n) {
    if (offset >= 0x040 && offset < 0x060) {
        n = (offset - 0x040) / 4;
        return true;
    }
    if (offset >= 0x100 && offset < 0x140) {
        n = (offset - 0x100) / 8;
        return true;
    }
    if (offset >= 0x400 && offset < 0x500 && (offset & 0x1F) <= 0x10) {
        n = (offset - 0x400) / 0x20;
        return true;
    }
    return false;
}

// The source of channel fault-type flags in FTRn and of the manager's in FTRD.
constexpr uint32_t kFtrChannelMask = 0xC00700E3u;
constexpr uint32_t kFtrdMask = 0x00010033u;

} // namespace

constexpr uint8_t DMAC::kStateCodes[11];

const Row<DMAC> DMAC::kRegisters[30] = {
    Row<DMAC>(0x000, "DSR").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x004, "DPC").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x020, "INTEN").onRead(&DMAC::readValue).onWrite(&DMAC::writeInten),
    Row<DMAC>(0x024, "INT_EVENT_RIS").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x028, "INTMIS").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x02C, "INTCLR").raz().onWrite(&DMAC::writeIntclr),
    Row<DMAC>(0x030, "FSRD").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x034, "FSRC").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x038, "FTRD").ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x040, "FTR%u").channels(8, 4).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x100, "CSR%u").channels(8, 8).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x104, "CPC%u").channels(8, 8).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x400, "SAR%u").channels(8, 0x20).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x404, "DAR%u").channels(8, 0x20).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x408, "CCR%u").channels(8, 0x20).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x40C, "LC0_%u").channels(8, 0x20).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0x410, "LC1_%u").channels(8, 0x20).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0xD00, "DBGSTATUS").ro().raz(),
    Row<DMAC>(0xD04, "DBGCMD").raz().onWrite(&DMAC::writeDbgcmd),
    Row<DMAC>(0xD08, "DBGINST0").raz().onWrite(&DMAC::writeDbginst0),
    Row<DMAC>(0xD0C, "DBGINST1").raz().onWrite(&DMAC::writeDbginst1),
    Row<DMAC>(0xE00, "CR0").ro().hidden().onRead(&DMAC::readValue),
    Row<DMAC>(0xE04, "CR1").ro().hidden().onRead(&DMAC::readValue),
    Row<DMAC>(0xE08, "CR2").ro().hidden().onRead(&DMAC::readValue),
    Row<DMAC>(0xE0C, "CR3").ro().hidden().onRead(&DMAC::readValue),
    Row<DMAC>(0xE10, "CR4").ro().hidden().onRead(&DMAC::readValue),
    Row<DMAC>(0xE14, "CRD").ro().hidden().onRead(&DMAC::readValue),
    Row<DMAC>(0xE80, "WD").ro().hidden().raz(),
    Row<DMAC>(0xFE0, "periph_id_%u").channels(4, 4).ro().onRead(&DMAC::readValue),
    Row<DMAC>(0xFF0, "pcell_id_%u").channels(4, 4).ro().onRead(&DMAC::readValue),
};

uint32_t DMAC::Ccr::value() const {
    return uint32_t(srcInc) | srcSize << 1 | srcLen << 4 | srcProt << 8 | srcCache << 11 | uint32_t(dstInc) << 14 |
           dstSize << 15 | dstLen << 18 | dstProt << 22 | (dstCache & 3) << 25 | ((dstCache >> 3) & 1) << 27 |
           swap << 28;
}

void DMAC::Ccr::load(uint32_t v) {
    srcInc = v & 1;
    srcSize = (v >> 1) & 7;
    srcLen = (v >> 4) & 0xF;
    srcProt = (v >> 8) & 7;
    srcCache = (v >> 11) & 7;
    dstInc = (v >> 14) & 1;
    dstSize = (v >> 15) & 7;
    dstLen = (v >> 18) & 0xF;
    dstProt = (v >> 22) & 7;
    dstCache = ((v >> 25) & 3) | ((v >> 27) & 1) << 3;
    swap = (v >> 28) & 7;
}

DMAC::DMAC() : registers_(*this, kRegisters, {"DMAC"}) {}

void DMAC::report(uint32_t level, const std::string& text) {
    if (callbacks_)
        callbacks_->message_printer(level, text);
}

void DMAC::init(const std::array<Generator*, kChannels>& readers, const std::array<Generator*, kChannels>& writers,
                Generator* secureFetch, Generator* nonSecureFetch, const Configuration& config, Callbacks* callbacks,
                TraceSink* trace) {
    trace_ = trace;
    readers_ = readers;
    writers_ = writers;
    fetch_[0] = secureFetch;
    fetch_[1] = nonSecureFetch;
    config_ = config;
    callbacks_ = callbacks;
    // Only eight channel records exist: a larger count would let DMAGO and the channel
    // registers reach past them.
    if (config_.p_max_channels < 1 || config_.p_max_channels > kChannels) {
        const uint32_t clamped = std::clamp<uint32_t>(config_.p_max_channels, 1, kChannels);
        report(0, "DX630: p_max_channels " + std::to_string(config_.p_max_channels) + " out of range 1-8, using " +
                      std::to_string(clamped) + ".\n");
        config_.p_max_channels = clamped;
    }
    if (config_.p_max_irqs > 32)
        config_.p_max_irqs = 32;
    for (uint32_t n = 0; n < kChannels; ++n) {
        channels_[n].number = n;
        channels_[n].reader = readers_[n];
        channels_[n].writer = writers_[n];
    }
    events_ = {};
    reset();
    justInitialised_ = true;
}

void DMAC::reset() {
    exStage_.thread = 0;
    switch (config_.p_axi_bus_width_param) {
    case 32: axiWidth_ = 2; break;
    case 64: axiWidth_ = 3; break;
    case 128: axiWidth_ = 4; break;
    default:
        report(0, "Invalid parameter value for AXI bus width. \nValid values: 32, 64, 128.\nDefaulting to 32.");
        axiWidth_ = 2;
    }
    for (Channel& ch : channels_) {
        const uint32_t n = ch.number;
        Generator* r = ch.reader;
        Generator* w = ch.writer;
        ch = Channel();
        ch.number = n;
        ch.reader = r;
        ch.writer = w;
        setBusAttributes(ch);
    }
    manager_.state = config_.p_controller_boots ? Executing : Stopped;
    manager_.pc = config_.p_controller_boots ? config_.p_reset_pc : 0;
    manager_.ns = config_.p_controller_nsecure;
    manager_.wakeEvent = 0;
    manager_.faultType = 0;
    if (fetch_[0])
        fetch_[0]->setDefaultAttributes(0x1466, 0xFFFF);
    if (fetch_[1])
        fetch_[1]->setDefaultAttributes(0x1C66, 0xFFFF);
    runQueue_.clear();
    for (uint32_t i = 0; i < events_.size(); ++i) {
        events_[i].pending = false;
        if (events_[i].asserted) {
            events_[i].asserted = false;
            if (callbacks_)
                callbacks_->update_irq(i, false);
        }
        events_[i].enabled = false;
    }
    if (abort_) {
        if (callbacks_)
            callbacks_->update_abort(false);
        abort_ = false;
    }
}

uint32_t DMAC::resetAndStart() {
    inHeartBeat_ = false;
    reset();
    if (justInitialised_) {
        justInitialised_ = false;
        return 0;
    }
    return config_.p_controller_boots ? heartBeat() : 0;
}

uint32_t DMAC::heartBeat() {
    if (inHeartBeat_) {
        report(1, "DMAC: heartBeat() error, reentrance in heartBeat()\n");
        return 0;
    }
    inHeartBeat_ = true;
    exStage_.thread = 0;
    if (manager_.state == Executing) {
        decode(manager_.ns, manager_.bytes, manager_.pc, manager_.inst, false);
        if (manager_.state != Faulting) {
            const Instruction inst = manager_.inst;
            executeManagerInstruction(inst);
            if (manager_.state != Faulting)
                manager_.pc += inst.length;
        }
    }
    if (!runQueue_.empty()) {
        Channel* ch = runQueue_.front();
        // A channel running alone keeps its place instead of leaving and rejoining the queue.
        const bool alone = runQueue_.size() == 1;
        if (!alone)
            runQueue_.pop_front();
        exStage_.channel = ch;
        exStage_.thread = 1;
        if (ch->state == Executing) {
            decode(ch->ns, ch->bytes, ch->pc, ch->inst, false);
            if (ch->state != Faulting) {
                const Instruction inst = ch->inst;
                executeChannelInstruction(inst);
                if (ch->state != Faulting && ch->state != FaultingCompleting)
                    ch->pc += inst.length;
            }
        }
        const bool keepsPlace = alone && runQueue_.size() == 1 && ch->state != Stopped;
        if (!keepsPlace) {
            if (alone)
                runQueue_.pop_front();
            if (ch->state != Stopped)
                runQueue_.push_back(ch);
        }
    }
    const uint32_t result = busy() ? config_.activate_delay : 0;
    inHeartBeat_ = false;
    return result;
}

uint32_t DMAC::runHeartBeat() {
    const uint32_t result = heartBeat();
    wakeIfBusy();
    return result;
}

void DMAC::wakeIfBusy() {
    if (busy() && callbacks_)
        callbacks_->wakeup_in_ticks(1);
}

// --- Decoding ---

bool DMAC::fetchInstructionByte(bool ns, uint32_t address, uint8_t& byte) {
    uint32_t value = 0;
    Generator* g = fetch_[ns ? 1 : 0];
    const bool ok = g && g->read(address, 0, value);
    if (ok)
        byte = static_cast<uint8_t>(value);
    fire(fetch_instruction_byte, ns, address, ok, ok ? byte : 0u);
    if (!ok)
        abortThread("DX630: Instruction fetch ERROR, thread set to FAULTING state\n");
    return ok;
}

void DMAC::undefinedInstruction() {
    if (exStage_.thread == 1 && exStage_.channel)
        abortThread("DX630: channel thread " + std::to_string(exStage_.channel->number) + kChannelUndefinedTail);
    else
        abortThread(kManagerUndefined);
}

void DMAC::decode(bool ns, uint8_t* bytes, uint32_t address, Instruction& inst, bool supplied) {
    inst = Instruction();
    inst.address = address;
    if (!supplied)
        fetchInstructionByte(ns, address, bytes[0]);
    const uint8_t b0 = bytes[0];
    inst.length = (b0 >> 5) + 1u;
    if (!supplied)
        for (uint32_t i = 1; i < inst.length && i < 6; ++i)
            fetchInstructionByte(ns, address + i, bytes[i]);
    const uint8_t b1 = bytes[1];
    const uint32_t imm16 = bytes[1] | uint32_t(bytes[2]) << 8;
    const uint32_t imm32 = bytes[2] | uint32_t(bytes[3]) << 8 | uint32_t(bytes[4]) << 16 | uint32_t(bytes[5]) << 24;
    bool channelOnly = true;
    Kind k = Kind::Undefined;
    switch (b0) {
    case 0x00: case 0x02: k = Kind::DMAEND; channelOnly = false; break;
    case 0x01: case 0x03: k = Kind::DMAKILL; channelOnly = false; break;
    case 0x04: case 0x05: case 0x06: case 0x07: k = Kind::DMALD; break;
    case 0x08: case 0x09: case 0x0A: case 0x0B: k = Kind::DMAST; break;
    case 0x0C: case 0x0D: k = Kind::DMASTZ; break;
    case 0x10: case 0x11: k = Kind::Invalid12; channelOnly = false; break;
    case 0x12: k = Kind::DMARMB; break;
    case 0x13: k = Kind::DMAWMB; break;
    case 0x18: case 0x19: case 0x1A: case 0x1B: k = Kind::DMANOP; channelOnly = false; break;
    case 0x20: case 0x22:
        k = Kind::DMALP;
        inst.lc1 = b0 & 2;
        inst.operand = b1;
        break;
    case 0x25: case 0x27: k = Kind::DMALDP; inst.burst = b0 & 2; inst.operand = b1 >> 3; break;
    case 0x29: case 0x2B: k = Kind::DMASTP; inst.burst = b0 & 2; inst.operand = b1 >> 3; break;
    case 0x2C: case 0x2D: case 0x2F:
    case 0x38: case 0x39: case 0x3B:
    case 0x3C: case 0x3D: case 0x3F:
        k = Kind::DMALPEND;
        inst.conditional = b0 & 1;
        inst.burst = b0 & 2;
        inst.lc1 = b0 & 4;
        inst.flag = !(b0 & 0x10);
        inst.operand = b1;
        break;
    case 0x30: case 0x31: case 0x32: case 0x33: k = Kind::DMAWFP; inst.operand = b1 >> 3; break;
    case 0x34: k = Kind::DMASEV; channelOnly = false; inst.operand = b1 >> 3; break;
    case 0x35: k = Kind::DMAFLUSHP; inst.operand = b1 >> 3; break;
    case 0x36: k = Kind::DMAWFE; channelOnly = false; inst.operand = b1 >> 3; break;
    case 0x54: case 0x55: case 0x56: case 0x57:
        k = Kind::DMAADDH;
        inst.reg = (b0 & 2) ? 7 : 5;
        inst.operand = imm16;
        break;
    case 0x5C: case 0x5D: case 0x5E: case 0x5F:
        k = Kind::DMAADNH;
        inst.reg = (b0 & 2) ? 7 : 5;
        inst.operand = imm16;
        break;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3:
        k = Kind::DMAGO;
        channelOnly = false;
        inst.flag = b0 & 2;
        inst.operand = b1;
        inst.start = imm32;
        break;
    case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        if ((b1 & 7) <= 2) {
            k = Kind::DMAMOV;
            inst.reg = (b1 & 7) == 0 ? 5 : (b1 & 7) == 1 ? 6 : 7;
            inst.operand = imm32;
        }
        break;
    default: break;
    }
    inst.kind = k;
    if (k == Kind::Undefined || (channelOnly && exStage_.thread == 0) || (k == Kind::DMAGO && exStage_.thread == 1)) {
        undefinedInstruction();
        return;
    }
    if ((k == Kind::DMASEV || k == Kind::DMAWFE) && inst.operand >= config_.p_max_irqs) {
        undefinedInstruction();
        return;
    }
    if (k == Kind::DMAGO && inst.operand >= config_.p_max_channels)
        abortThread("DX630: instruction out-of-range abort from manager thread\n");
}

// --- Execution ---

bool DMAC::anyFaulting(bool withManager) const {
    if (withManager && manager_.state == Faulting)
        return true;
    return std::any_of(channels_.begin(), channels_.end(), [](const Channel& c) { return c.state == Faulting; });
}

void DMAC::executeManagerInstruction(const Instruction& inst) {
    fire(exec_manager_instruction, uint64_t(inst.kind));
    switch (inst.kind) {
    case Kind::DMAEND:
        manager_.state = Stopped;
        fire(inst_dmaend);
        break;
    case Kind::DMAKILL:
        manager_.state = Stopped;
        fire(inst_dmakill);
        if (!anyFaulting(false) && abort_) {
            callbacks_->update_abort(false);
            abort_ = false;
        }
        break;
    case Kind::DMAGO: executeGo(inst); break;
    case Kind::DMANOP: fire(inst_dmanop_manager); break;
    case Kind::DMASEV:
        if (checkManagerEvent(inst)) {
            fire(inst_dmasev_manager, inst.operand);
            signalEvent(inst.operand);
        }
        break;
    case Kind::DMAWFE:
        if (checkManagerEvent(inst)) {
            manager_.state = WaitingForEvent;
            fire(inst_dmawfe_manager);
        }
        break;
    default: abortThread(kManagerUndefined); break;
    }
}

void DMAC::executeGo(const Instruction& inst) {
    Channel& ch = channels_[inst.operand];
    if (ch.state != Stopped) {
        fire(inst_dmago_no_go, inst.operand, 2);
        return;
    }
    if (manager_.ns && !inst.flag) {
        fire(inst_dmago_no_go, inst.operand, 0);
        fire(inst_dmanop_manager);
        manager_.faultType |= 1u << 4;
        abortThread("DX630: Manager thread in the Non-secure state attempted to execute DMAGO to create a DMA channel "
                    "operating in the Secure state. Manager thread set to faulting state ... needs to be killed.\n");
        return;
    }
    fire(inst_dmago, inst.operand, inst.start, inst.flag);
    ch.pc = inst.start;
    ch.ns = inst.flag;
    ch.state = Executing;
    runQueue_.push_back(&ch);
    setBusAttributes(ch);
}

void DMAC::executeChannelInstruction(const Instruction& inst) {
    Channel& ch = *exStage_.channel;
    fire(exec_channel_instruction, ch.number, uint64_t(inst.kind));
    switch (inst.kind) {
    case Kind::DMAADDH: (inst.reg == 7 ? ch.dar : ch.sar) += inst.operand; break;
    case Kind::DMAADNH: (inst.reg == 7 ? ch.dar : ch.sar) -= inst.operand; break;
    case Kind::DMAEND: ch.state = Stopped; break;
    case Kind::DMAKILL:
        ch.state = Stopped;
        if (!anyFaulting(true) && abort_) {
            callbacks_->update_abort(false);
            abort_ = false;
        }
        break;
    case Kind::DMALD: executeLoad(); break;
    case Kind::DMAST: executeStore(true); break;
    case Kind::DMASTZ: executeStore(false); break;
    case Kind::DMALP: {
        const uint32_t c = inst.lc1 ? 1 : 0;
        fire(inst_dmalp, ch.number, c, inst.operand);
        if (!ch.loopActive[c])
            ch.lc[c] = inst.operand;
        break;
    }
    case Kind::DMALPEND: executeLoopEnd(ch, inst); break;
    case Kind::DMAMOV: executeMove(ch, inst); break;
    case Kind::DMANOP: fire(inst_dmanop, ch.number); break;
    case Kind::DMALDP: fire(inst_instruction_not_implemented, 1); break;
    case Kind::DMAWFP: fire(inst_instruction_not_implemented, 0); break;
    case Kind::DMAFLUSHP:
    case Kind::DMASTP:
    case Kind::DMARMB:
    case Kind::DMAWMB: break;
    case Kind::DMASEV:
        if (checkChannelEvent(inst)) {
            fire(inst_dmasev, ch.number, inst.operand);
            signalEvent(inst.operand);
        }
        break;
    case Kind::DMAWFE:
        if (checkChannelEvent(inst)) {
            Event& e = events_[inst.operand];
            if (e.pending) {
                e.pending = false;
                fire(inst_dmawfe, ch.number, 1);
            } else {
                fire(inst_dmawfe, ch.number, 0);
                ch.wakeEvent = inst.operand;
                ch.state = WaitingForEvent;
            }
        }
        break;
    default:
        abortThread("DX630: channel thread " + std::to_string(ch.number) + kChannelUndefinedTail);
        break;
    }
}

void DMAC::executeLoopEnd(Channel& ch, const Instruction& inst) {
    const uint32_t c = inst.lc1 ? 1 : 0;
    const bool holds = !inst.conditional || inst.burst == ch.requestBurst;
    ch.loopActive[c] = false;
    if (!holds)
        return;
    if (!inst.flag) {
        if (ch.lc[c] == 0)
            return;
        --ch.lc[c];
    }
    ch.loopActive[c] = true;
    ch.pc -= inst.length + inst.operand;
}

void DMAC::executeMove(Channel& ch, const Instruction& inst) {
    fire(inst_dmamov, ch.number, inst.reg, inst.operand);
    if (inst.reg == 5) {
        ch.sar = inst.operand;
    } else if (inst.reg == 7) {
        ch.dar = inst.operand;
    } else {
        ch.ccr.load(inst.operand);
        if (ch.ns && (!(inst.operand >> 23 & 1) || !(inst.operand >> 9 & 1))) {
            report(0, "Non-secure channel attempting to configure CCR for secure accesses");
            ch.ccr.srcProt |= 2;
            ch.ccr.dstProt |= 2;
        }
        setBusAttributes(ch);
    }
}

// --- Data ---

void DMAC::setAttributes(Generator* g, const Channel& ch, uint32_t prot, uint32_t cache) {
    if (!g)
        return;
    const uint32_t m = cache == 2 ? 0 : cache & 0xF;
    const uint32_t p = ch.ns ? (prot | 2) : prot;
    uint32_t word = m | m << 4 | p << 10;
    if (m == 0 || m == 1 || m == 3)
        word |= 1u << 9;
    g->setDefaultAttributes(word, ch.number);
}

void DMAC::setBusAttributes(Channel& ch) {
    setAttributes(ch.reader, ch, ch.ccr.srcProt, ch.ccr.srcCache);
    setAttributes(ch.writer, ch, ch.ccr.dstProt, ch.ccr.dstCache);
}

bool DMAC::channelRead(Channel& ch, uint32_t address, uint32_t sizeCode, uint32_t& value) {
    const uint32_t width = 1u << sizeCode;
    fire(start_channel_read, ch.number, address, width, ch.ccr.srcCache, ch.ccr.srcProt);
    value = 0;
    const bool ok = ch.reader && ch.reader->read(address, sizeCode, value);
    fire(channel_read, ch.number, address, width, ch.ccr.srcCache, ch.ccr.srcProt, value, !ok);
    return ok;
}

bool DMAC::channelWrite(Channel& ch, uint32_t address, uint32_t sizeCode, uint32_t value) {
    const uint32_t width = 1u << sizeCode;
    fire(start_channel_write, ch.number, address, width, ch.ccr.dstCache, ch.ccr.dstProt);
    const bool ok = ch.writer && ch.writer->write(address, sizeCode, value);
    fire(channel_write, ch.number, address, width, ch.ccr.dstCache, ch.ccr.dstProt, value, !ok);
    return ok;
}

void DMAC::executeLoad() {
    Channel& ch = *exStage_.channel;
    uint32_t a = ch.sar;
    const uint32_t s = 1u << ch.ccr.srcSize;
    uint32_t n = s * (ch.ccr.srcLen + 1);
    fire(inst_dmald, ch.number, a, s, ch.ccr.srcLen + 1, ch.ccr.srcInc);
    if (ch.buffer.size() + n > kMaxBufferBytes) {
        abortThread("Thread " + std::to_string(ch.number) + ": DMALD overruns the " +
                    std::to_string(kMaxBufferBytes) + "-byte data buffer, DMALD not balanced by DMAST\n");
        return;
    }
    // Whole words into the buffer, with nothing to trace per beat.
    if (ch.ccr.srcInc && (a & 3) == 0 && (n & 3) == 0 && !traced(start_channel_read) && !traced(channel_read)) {
        Generator* reader = ch.reader;
        for (; n > 0; n -= 4, a += 4) {
            uint32_t value = 0;
            if (!reader || !reader->read(a, 2, value)) {
                abortThread("Memory read error (DMALD) while trying to read from: " + std::to_string(a) + "\n");
                return;
            }
            ch.buffer.push(value, 4);
        }
        ch.sar = a;
        return;
    }
    auto load = [&](uint32_t address, uint32_t sizeCode) {
        uint32_t value = 0;
        if (!channelRead(ch, address, sizeCode, value)) {
            abortThread("Memory read error (DMALD) while trying to read from: " + std::to_string(address) + "\n");
            return false;
        }
        ch.buffer.push(value, 1u << sizeCode);
        return true;
    };
    if (ch.ccr.srcInc) {
        while (n > 0) {
            const uint32_t code = (a % 4 != 0 || n < 4) ? 0 : 2;
            if (!load(a, code))
                return;
            a += 1u << code;
            n -= 1u << code;
        }
        ch.sar = a;
        return;
    }
    if (a % s != 0) {
        report(0, "DX630: DMAC does not support unaligned transfers from fixed source - please see TRM\n");
        report(0, "Instruction DMALD is performing an access to address: " + std::to_string(a) +
                      " in fixed mode, transfer size: " + std::to_string(s) + " bytes.\n");
        report(0, "This transfer may go totally wrong ...\n");
    }
    for (uint32_t done = 0; done < n; done += s) {
        if (s <= 4) {
            if (!load(a, ch.ccr.srcSize))
                return;
        } else {
            for (uint32_t i = 0; i < s; i += 4)
                if (!load(a + i, 2))
                    return;
        }
    }
}

void DMAC::executeStore(bool storeData) {
    Channel& ch = *exStage_.channel;
    uint32_t a = ch.dar;
    const uint32_t s = 1u << ch.ccr.dstSize;
    uint32_t n = s * (ch.ccr.dstLen + 1);
    fire(inst_dmast, ch.number, a, s, ch.ccr.dstLen + 1, ch.ccr.dstInc);
    if (storeData && ch.ccr.dstInc && (a & 3) == 0 && (n & 3) == 0 && !traced(start_channel_write) &&
        !traced(channel_write)) {
        Generator* writer = ch.writer;
        for (; n > 0; n -= 4, a += 4) {
            uint32_t value = 0;
            if (!ch.buffer.take(4, value)) {
                abortThread("Thread " + std::to_string(ch.number) + ": DMAST not balanced by DMALD\n");
                return;
            }
            if (!writer || !writer->write(a, 2, value)) {
                abortThread("Memory write error (DMAST/DMASTZ) while trying to write to: " + std::to_string(a) + "\n");
                return;
            }
        }
        ch.dar = a;
        return;
    }
    auto store = [&](uint32_t address, uint32_t sizeCode, const char* errorLead) {
        uint32_t value = 0;
        if (storeData) {
            if (!ch.buffer.take(1u << sizeCode, value)) {
                abortThread("Thread " + std::to_string(ch.number) + ": DMAST not balanced by DMALD\n");
                return false;
            }
        }
        if (!channelWrite(ch, address, sizeCode, value)) {
            abortThread(errorLead + std::to_string(address) + "\n");
            return false;
        }
        return true;
    };
    if (ch.ccr.dstInc) {
        while (n > 0) {
            const uint32_t code = (a % 4 != 0 || n < 4) ? 0 : 2;
            if (!store(a, code, "Memory write error (DMAST/DMASTZ) while trying to write to: "))
                return;
            a += 1u << code;
            n -= 1u << code;
        }
        ch.dar = a;
        return;
    }
    if (a % s != 0) {
        report(0, "DX630: DMAC does not support unaligned transfers to fixed destination - please see TRM\n");
        report(0, "Instruction DMAST/DMASTZ is performing an access to address " + std::to_string(a) +
                      " in fixed mode, transfer size: " + std::to_string(s) + " bytes.\n");
        report(0, "This transfer may go totally wrong ...\n");
    }
    const char* lead = "Memory write error while trying to write to: ";
    for (uint32_t done = 0; done < n; done += s) {
        if (s <= 4) {
            if (!store(a, ch.ccr.dstSize, lead))
                return;
        } else {
            for (uint32_t i = 0; i < s; i += 4)
                if (!store(a + i, 2, lead))
                    return;
        }
    }
}

// --- Events, interrupts and faults ---

bool DMAC::checkChannelEvent(const Instruction& inst) {
    Channel& ch = *exStage_.channel;
    const uint32_t e = inst.operand;
    if (!ch.ns || (config_.p_irq_nsecure >> e & 1))
        return true;
    fire(ch_evnt_err, ch.number, e, uint64_t(inst.kind));
    fire(inst_dmanop, ch.number);
    ch.faultType |= 1u << 5;
    ch.state = FaultingCompleting;
    abortThread("DX630: Channel thread " + std::to_string(ch.number) +
                " in the Non-secure state attempted to execute either a DMAWFE to wait for a secure event or DMASEV "
                "to create a secure event or secure interrupt. Thread set to faulting state ... needs to be killed.\n");
    return false;
}

bool DMAC::checkManagerEvent(const Instruction& inst) {
    const uint32_t e = inst.operand;
    if (!manager_.ns || (config_.p_irq_nsecure >> e & 1))
        return true;
    fire(mgr_evnt_err, e, uint64_t(inst.kind));
    fire(inst_dmanop_manager);
    manager_.faultType |= 1u << 5;
    abortThread("DX630: Manager thread in the Non-secure state attempted to execute either a DMAWFE to wait for a "
                "secure event or DMASEV to create a secure event or secure interrupt. Manager thread set to faulting "
                "state ... needs to be killed.\n");
    return false;
}

void DMAC::signalEvent(uint32_t e) {
    Event& ev = events_[e];
    if (ev.enabled) {
        if (!ev.asserted) {
            ev.asserted = true;
            callbacks_->update_irq(e, true);
        }
        return;
    }
    bool woke = false;
    for (Channel& ch : channels_)
        if (ch.state == WaitingForEvent && ch.wakeEvent == e) {
            ch.state = Executing;
            woke = true;
        }
    if (!woke)
        ev.pending = true;
}

void DMAC::abortThread(const std::string& text) {
    manager_.inst = Instruction();
    manager_.inst.kind = Kind::DMANOP;
    if (exStage_.thread == 0) {
        manager_.state = Faulting;
        report(1, "DX630 manager thread abort.\n");
    } else if (exStage_.thread == 1) {
        exStage_.channel->state = Faulting;
        report(1, "DX630 channel thread abort.\n");
    } else {
        report(4, "DX630: Invalid state in exStage.thread\n");
    }
    report(1, text);
    if (!abort_) {
        callbacks_->update_abort(true);
        abort_ = true;
    }
}

// --- Debug instructions ---

void DMAC::executeDebug() {
    const uint32_t kept = exStage_.thread;
    exStage_.thread = 0;
    decode(manager_.ns, dbgBytes_, 0, manager_.inst, true);
    // A decode that aborted left DMANOP here, so nothing runs.
    const Kind k = manager_.inst.kind;
    if (k == Kind::DMAKILL || k == Kind::DMAGO || k == Kind::DMASEV) {
        const Instruction inst = manager_.inst;
        if (dbgThread_ == 0) {
            executeManagerInstruction(inst);
        } else {
            exStage_.channel = &channels_[dbgChannel_];
            executeChannelInstruction(inst);
        }
        return;
    }
    exStage_.thread = kept;
}

// --- Registers ---

uint32_t DMAC::cr0() const {
    const Configuration& c = config_;
    return ((c.p_max_irqs - 1) & 0x1F) << 17 | ((c.p_max_periph - 1) & 0x1F) << 12 |
           ((c.p_max_channels - 1) & 0x7) << 4 | (c.p_controller_nsecure ? 4u : 0u) |
           (c.p_controller_boots ? 2u : 0u) | (c.p_max_periph != 0 ? 1u : 0u);
}

uint32_t DMAC::cr1() const {
    uint32_t code = 0;
    switch (config_.p_cache_line_words) {
    case 1: code = 2; break;
    case 2: code = 3; break;
    case 4: code = 4; break;
    case 8: code = 5; break;
    default: break;
    }
    return code | ((config_.p_cache_lines - 1) & 0x1F) << 4;
}

uint32_t DMAC::crd() const {
    const Configuration& c = config_;
    return ((c.p_buffer_depth - 1) & 0x3FF) << 20 | ((c.p_lsq_read_size - 1) & 0xF) << 16 |
           ((c.p_read_issuing_capability - 1) & 0xF) << 12 | ((c.p_lsq_write_size - 1) & 0xF) << 8 |
           ((c.p_write_issuing_capability - 1) & 0xF) << 4 | axiWidth_;
}

uint64_t DMAC::readValue(const RegisterAccess& a) {
    const uint32_t o = a.offset;
    const uint32_t n = a.channel;
    if (n >= config_.p_max_channels && (o >= 0x040 && o < 0x500))
        return 0;
    const uint32_t irqMask = config_.p_max_irqs >= 32 ? 0xFFFFFFFFu : (1u << config_.p_max_irqs) - 1;
    auto bits = [&](auto pick) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 32; ++i)
            if (pick(events_[i]))
                v |= 1u << i;
        return v;
    };
    const Channel& ch = channels_[n & 7];
    switch (o) {
    case 0x000: return kStateCodes[manager_.state] | manager_.wakeEvent << 4 | uint32_t(manager_.ns) << 9;
    case 0x004: return manager_.pc;
    case 0x020: return bits([](const Event& e) { return e.enabled; }) & irqMask;
    case 0x024: return bits([](const Event& e) { return e.asserted; });
    case 0x028: return bits([](const Event& e) { return e.asserted && e.enabled; });
    case 0x030: return (manager_.state == Faulting || manager_.state == FaultingCompleting) ? 1 : 0;
    case 0x034: {
        uint32_t v = 0;
        for (uint32_t i = 0; i < config_.p_max_channels; ++i)
            if (channels_[i].state == Faulting || channels_[i].state == FaultingCompleting)
                v |= 1u << i;
        return v;
    }
    case 0x038: return manager_.faultType & kFtrdMask;
    case 0xE00: return cr0();
    case 0xE04: return cr1();
    case 0xE08: return config_.p_reset_pc;
    case 0xE0C: return config_.p_irq_nsecure;
    case 0xE10: return config_.p_periph_nsecure ? 1 : 0;
    case 0xE14: return crd();
    default: break;
    }
    if (o >= 0x040 && o < 0x060)
        return ch.faultType & kFtrChannelMask;
    if (o >= 0x100 && o < 0x140)
        return (o & 4) ? ch.pc : (kStateCodes[ch.state] | (ch.wakeEvent & 0x1F) << 4 | uint32_t(ch.ns) << 21);
    if (o >= 0x400 && o < 0x500) {
        switch (o & 0x1F) {
        case 0x00: return ch.sar;
        case 0x04: return ch.dar;
        case 0x08: return ch.ccr.value();
        case 0x0C: return ch.lc[0] & 0xFF;
        case 0x10: return ch.lc[1] & 0xFF;
        default: return 0;
        }
    }
    switch (o) {
    case 0xFE0: return kPartNumber & 0xFF;
    case 0xFE4: return (kPartNumber >> 8 & 0xF) | (kDesigner & 0xF) << 4;
    case 0xFE8: return config_.revision;
    case 0xFEC: return 0;
    case 0xFF0: case 0xFF4: case 0xFF8: case 0xFFC: return kCellId[(o - 0xFF0) / 4];
    default: return 0;
    }
}

void DMAC::writeInten(const RegisterAccess& a) {
    for (uint32_t i = 0; i < config_.p_max_irqs; ++i)
        events_[i].enabled = a.written >> i & 1;
}

void DMAC::writeIntclr(const RegisterAccess& a) {
    for (uint32_t i = 0; i < config_.p_max_irqs; ++i)
        if ((a.written >> i & 1) && events_[i].enabled && events_[i].asserted) {
            events_[i].asserted = false;
            callbacks_->update_irq(i, false);
        }
}

void DMAC::writeDbgcmd(const RegisterAccess& a) {
    if ((a.written & 0xFFFFFFFFu) == 0)
        executeDebug();
}

void DMAC::writeDbginst0(const RegisterAccess& a) {
    const uint32_t v = static_cast<uint32_t>(a.written);
    dbgThread_ = v & 1;
    dbgChannel_ = v >> 8 & 7;
    dbgBytes_[0] = static_cast<uint8_t>(v >> 16);
    dbgBytes_[1] = static_cast<uint8_t>(v >> 24);
}

void DMAC::writeDbginst1(const RegisterAccess& a) {
    const uint32_t v = static_cast<uint32_t>(a.written);
    for (uint32_t i = 0; i < 4; ++i)
        dbgBytes_[2 + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t DMAC::readRegister(uint32_t offset, bool ns) {
    uint32_t n = 0;
    if (isChannelRegister(offset, n)) {
        if (n >= config_.p_max_channels || (ns && !channels_[n].ns))
            return 0;
    } else if (ns && !manager_.ns && offset < 0xFE0) {
        wakeIfBusy();
        return 0;
    }
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    wakeIfBusy();
    return static_cast<uint32_t>(value);
}

void DMAC::writeRegister(uint32_t offset, uint32_t value, bool ns) {
    if (!(ns && !manager_.ns))
        registers_.guardedWrite(offset, 2, value, false);
    wakeIfBusy();
}

const char* DMAC::registerName(uint32_t offset) {
    static const std::vector<std::pair<uint32_t, std::string>> labels = [] {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const auto& r : kRegisters)
            for (uint32_t i = 0; i < r.count; ++i) {
                std::string name = r.name;
                const size_t at = name.find("%u");
                if (at != std::string::npos)
                    name.replace(at, 2, std::to_string(r.nameBase + i));
                out.emplace_back(r.offset + i * r.stride, name);
            }
        return out;
    }();
    for (const auto& [at, name] : labels)
        if (at == offset)
            return name.c_str();
    return "";
}

} // namespace qz_dx630
