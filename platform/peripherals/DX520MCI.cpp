#include "platform/peripherals/DX520MCI.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "platform/peripherals/MMCProtocol.h"
#include "vuruvi/Dovi.h"

#include <cstring>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Mci = Component__DX520_MCI;

constexpr const char* kType = "DX520_MCI";
constexpr uint64_t kPeriphId[] = {0x20, 0x65, 0x05, 0x00};
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};

constexpr uint32_t kPower = 0x000, kArgument = 0x008, kCommand = 0x00C, kRespCmd = 0x010, kResponse = 0x014,
                   kDataLength = 0x028, kDataCtrl = 0x02C, kDataCnt = 0x030, kStatus = 0x034, kMask0 = 0x03C,
                   kFifoCnt = 0x048, kFifo = 0x080;
constexpr uint32_t kNoData = 0xDEADDEAD;

Mci& mci(zt::DescriptorComponent& c) { return static_cast<Mci&>(c); }

// After the child's: the registers are set once the bus slave is ready.
const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { mci(c).onReset(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { mci(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { mci(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Corlet Multimedia Card Interface (DX520)";
    PropertyValues properties{kType, d.description, "SystemIP"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = {{"dx520_fifo_depth", vuruvi::DOVI_PARAM_INT, 16, 16, 512, "16", "DX520 FIFO Depth", false, true,
                     0x1000004B}};
    d.ports = {{"MCIINTR", &zt::makePort<Signal_93>, 2},
               {"mmc_m", &zt::makePort<MMC_Protocol_93>},
               {"devud", &zt::makePort<DEVud_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {
        {"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")}};
    d.connections = {{"devud", "busslave.devud_s"}, {"busslave.device", "device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX520 = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
const std::vector<DebugViewRow> kView = {
    {"MCIPower", 0x000, "Power control register", rw, 8},
    {"MCIClock", 0x004, "Clock control register", rw, 16},
    {"MCIArgument", 0x008, "Argument register", rw},
    {"MCICommand", 0x00C, "Command register", rw, 16},
    {"MCIRespCmd", 0x010, "Response command register", ro, 8},
    {"MCIResponse0", 0x014, "Response register", ro},
    {"MCIResponse1", 0x018, "Response register", ro},
    {"MCIResponse2", 0x01C, "Response register", ro},
    {"MCIResponse3", 0x020, "Response register", ro},
    {"MCIDataTimer", 0x024, "Data timer", rw},
    {"MCIDataLength", 0x028, "Data length register", rw, 16},
    {"MCIDataCtrl", 0x02C, "Data control register", rw, 8},
    {"MCIDataCnt", 0x030, "Data counter", ro, 16},
    {"MCIStatus", 0x034, "Status register", ro},
    {"MCIClear", 0x038, "Clear register", wo, 16},
    {"MCIMask0", 0x03C, "Interrupt 0 mask register", rw},
    {"MCIMask1", 0x040, "Interrupt 1 mask register", rw},
    {"MCISelect", 0x044, "SD card select register", rw, 8},
    {"MCIFifoCnt", 0x048, "FIFO counter", ro, 16},
    {"MCIFIFO", 0x080, "Data FIFO register", rw},
    {"MCIPeriphID0", 0xFE0, "Peripheral ID bits 7:0", ro, 8},
    {"MCIPeriphID1", 0xFE4, "Peripheral ID bits 8:15", ro, 8},
    {"MCIPeriphID2", 0xFE8, "Peripheral ID bits 23:16", ro, 8},
    {"MCIPeriphID3", 0xFEC, "Peripheral ID bits 31:24", ro, 8},
    {"MCICorletID0", 0xFF0, "Corlet ID bits 7:0", ro, 8},
    {"MCICorletID1", 0xFF4, "Corlet ID bits 8:15", ro, 8},
    {"MCICorletID2", 0xFF8, "Corlet ID bits 23:16", ro, 8},
    {"MCICorletID3", 0xFFC, "Corlet ID bits 31:24", ro, 8},
};

} // namespace

const Row<Mci> Mci::kRegisters[18] = {
    Row<Mci>(0x000, "MCIPower").mask(0xFF).onWrite(&Mci::writePower),
    Row<Mci>(0x004, "MCIClock").mask(0xFFF),
    Row<Mci>(kArgument, "MCIArgument"),
    Row<Mci>(kCommand, "MCICommand").mask(0x7FF).onWrite(&Mci::writeCommand),
    Row<Mci>(kRespCmd, "MCIRespCmd").ro(),
    Row<Mci>(kResponse, "MCIResponse%u").channels(4, 4).ro(),
    Row<Mci>(0x024, "MCIDataTimer"),
    Row<Mci>(kDataLength, "MCIDataLength").mask(0xFFFF),
    Row<Mci>(kDataCtrl, "MCIDataCtrl").mask(0xFF).onWrite(&Mci::writeDataControl),
    Row<Mci>(kDataCnt, "MCIDataCnt").ro(),
    Row<Mci>(kStatus, "MCIStatus").ro(),
    Row<Mci>(0x038, "MCIClear").raz().onWrite(&Mci::writeClear),
    Row<Mci>(kMask0, "MCIMask%u").channels(2, 4).mask(0x3FFFFF).onWrite(&Mci::writeMask),
    Row<Mci>(0x044, "MCISelect").ro().raz(),
    Row<Mci>(kFifoCnt, "MCIFifoCnt").ro().onRead(&Mci::readFifoCount),
    Row<Mci>(kFifo, "MCIFIFO").onRead(&Mci::popFifo).onWrite(&Mci::pushFifo),
    Row<Mci>(0xFE0, "MCIPeriphID%u").channels(4, 4).ro().resets(kPeriphId),
    Row<Mci>(0xFF0, "MCICorletID%u").channels(4, 4).ro().resets(kCorletId),
};

Component__DX520_MCI::Component__DX520_MCI(const std::string& instanceName, zt::SimulationContext* context,
                                           const zt::Params& params)
    : zt::DescriptorComponent(kDX520, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<Mci, &Mci::readRegister, &Mci::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Mci, &Mci::readRegister, &Mci::writeRegister>(*this)) {
    registers_.reset();
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    auto& card = portAs<MMC_Protocol_93>(*this, "mmc_m");
    card[proto::MMC_Protocol::Rx].bind<&Mci::receive>(this);
    card[proto::MMC_Protocol::Tx].bind<&Mci::transmit>(this);
}

Component__DX520_MCI::~Component__DX520_MCI() = default;

uint32_t Component__DX520_MCI::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void Component__DX520_MCI::writeRegister(uint32_t offset, uint32_t value) {
    registers_.guardedWrite(offset, 2, value, false);
}

void Component__DX520_MCI::onReset() {
    registers_.reset();
    dropBlock();
    timeout_ = responded_ = sent_ = dataEnd_ = blockEnd_ = false;
    depth_ = static_cast<uint32_t>(intParameter("dx520_fifo_depth"));
    halfDepth_ = depth_ >> 1;
    lines_[0] = lines_[1] = zt::Signal::Clear;
    recompute();
}

void Component__DX520_MCI::dropBlock() {
    receiveBuffer_ = nullptr;
    transmitBuffer_ = nullptr;
    receiving_ = transmitting_ = false;
    bytes_ = words_ = index_ = 0;
}

// Power-up (0b10) becomes power-on (0b11).
void Component__DX520_MCI::writePower(const RegisterAccess& a) {
    if ((a.value & 3) == 2)
        reg(kPower) = a.value | 3;
}

void Component__DX520_MCI::writeCommand(const RegisterAccess& a) {
    if (!(a.value & 0x400))
        return;
    const uint32_t index = a.value & 0x3F;
    if (index == 12)
        dropBlock();
    uint32_t response[4] = {};
    auto& cmd = portAs<MMC_Protocol_93>(*this, "mmc_m")[proto::MMC_Protocol::cmd];
    const uint32_t code =
        cmd.isBound() ? uint32_t(cmd(mmc_cmd_t(index), uint32_t(reg(kArgument)), response)) : kMmcFailed;
    timeout_ = responded_ = sent_ = false;
    switch ((a.value >> 6) & 3) {
    case 1:
        if (code != kMmcNoResponse && code != kMmcFailed) {
            reg(kRespCmd) = index;
            reg(kResponse) = response[0];
            responded_ = true;
        } else {
            timeout_ = true;
        }
        break;
    case 3:
        if (code == kMmcLongResponse) {
            for (uint32_t i = 0; i < 4; ++i)
                reg(kResponse + 4 * i) = response[i];
            reg(kRespCmd) = index;
            responded_ = true;
        } else {
            timeout_ = true;
        }
        break;
    default:
        sent_ = true;
    }
    recompute();
}

void Component__DX520_MCI::writeDataControl(const RegisterAccess& a) {
    const uint32_t length = static_cast<uint32_t>(reg(kDataLength));
    if (a.value & 1) {
        reg(kDataCnt) = length;
        reg(kFifoCnt) = (length + 3) / 4;
        if (a.value & 2) {
            receiving_ = true;
            words_ = index_ = 0;
        }
    } else if (a.value & 2) {
        receiving_ = false;
        words_ = 0;
    }
    recompute();
}

void Component__DX520_MCI::writeClear(const RegisterAccess& a) {
    const uint64_t v = a.written;
    timeout_ = timeout_ && !(v & (1u << 2));
    responded_ = responded_ && !(v & (1u << 6));
    sent_ = sent_ && !(v & (1u << 7));
    dataEnd_ = dataEnd_ && !(v & (1u << 8));
    blockEnd_ = blockEnd_ && !(v & (1u << 10));
    recompute();
}

// The first read after the data path is set up already shows one word taken; an empty counter
// stays 0 rather than wrapping.
uint64_t Component__DX520_MCI::readFifoCount(const RegisterAccess&) {
    uint64_t& count = reg(kFifoCnt);
    if (count != 0 && count == ((reg(kDataLength) + 3) >> 2))
        --count;
    return count;
}

uint32_t Component__DX520_MCI::wordBytes() const {
    const uint64_t start = uint64_t(index_) * 4;
    return start >= bytes_ ? 0 : static_cast<uint32_t>(std::min<uint64_t>(4, bytes_ - start));
}

// One word of the block; the last word of a block whose length is not a multiple of 4 reads
// only the bytes the block has.
uint64_t Component__DX520_MCI::popFifo(const RegisterAccess&) {
    if (!receiving_ || words_ == 0 || !receiveBuffer_ || index_ >= words_)
        return kNoData;
    blockEnd_ = false;
    uint8_t bytes[4] = {};
    std::memcpy(bytes, receiveBuffer_ + uint64_t(index_) * 4, wordBytes());
    const uint32_t word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    uint64_t& count = reg(kDataCnt);
    count = (count - 4) & 0xFFFF;
    if (count == 0)
        dataEnd_ = true;
    ++index_;
    if (reg(kFifoCnt) != 0)
        --reg(kFifoCnt);
    if (index_ == words_) {
        dropBlock();
        blockEnd_ = true;
        auto& ready = portAs<MMC_Protocol_93>(*this, "mmc_m")[proto::MMC_Protocol::Rx_rdy];
        if (ready.isBound())
            ready();
    }
    recompute();
    return word;
}

// Words beyond the block handed over are lost; the last one writes only the block's bytes.
void Component__DX520_MCI::pushFifo(const RegisterAccess& a) {
    if (transmitting_ && transmitBuffer_ && index_ < words_) {
        blockEnd_ = false;
        const uint32_t value = static_cast<uint32_t>(a.written);
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        std::memcpy(transmitBuffer_ + uint64_t(index_) * 4, bytes, wordBytes());
        uint64_t& count = reg(kDataCnt);
        count = (count - 4) & 0xFFFF;
        if (count == 0)
            dataEnd_ = true;
        ++index_;
        if (reg(kFifoCnt) != 0)
            --reg(kFifoCnt);
        if (index_ == words_) {
            dropBlock();
            blockEnd_ = true;
            auto& done = portAs<MMC_Protocol_93>(*this, "mmc_m")[proto::MMC_Protocol::Tx_done];
            if (done.isBound())
                done();
        }
    }
    recompute();
}

// Each hand-over replaces whatever block was pending in either direction: the card lends one
// block at a time, and the other may no longer be valid.
bool Component__DX520_MCI::receive(const uint8_t* buffer, uint32_t length) {
    dropBlock();
    receiveBuffer_ = buffer;
    bytes_ = buffer ? length : 0;
    words_ = static_cast<uint32_t>((uint64_t(bytes_) + 3) / 4);
    receiving_ = true;
    recompute();
    return true;
}

bool Component__DX520_MCI::transmit(uint8_t* buffer, uint32_t length) {
    dropBlock();
    transmitBuffer_ = buffer;
    bytes_ = buffer ? length : 0;
    words_ = static_cast<uint32_t>((uint64_t(bytes_) + 3) / 4);
    transmitting_ = true;
    recompute();
    return true;
}

void Component__DX520_MCI::recompute() {
    uint32_t status = uint32_t(timeout_) << 2 | uint32_t(responded_) << 6 | uint32_t(sent_) << 7 |
                      uint32_t(dataEnd_) << 8 | uint32_t(blockEnd_) << 10;
    const uint64_t control = reg(kDataCtrl);
    if (control & 1) {
        status |= uint32_t(transmitting_) << 12 | uint32_t(receiving_) << 13;
        const int32_t remaining = static_cast<int32_t>(words_ - index_);
        const auto fifo = [&](uint32_t shift) {
            if (remaining >= int32_t(halfDepth_))
                status |= 1u << shift;
            if (remaining >= int32_t(depth_))
                status |= 1u << (shift + 2);
            if (remaining == 0)
                status |= 1u << (shift + 4);
            if (remaining > 0)
                status |= 1u << (shift + 6);
        };
        if ((control & 2) && receiving_)
            fifo(15);
        else if (transmitting_)
            fifo(14);
    }
    reg(kStatus) = status;
    for (uint32_t k = 0; k < 2; ++k) {
        const zt::Signal::State level = (status & reg(kMask0 + 4 * k)) ? zt::Signal::Set : zt::Signal::Clear;
        if (level == lines_[k])
            continue;
        lines_[k] = level;
        auto* line = static_cast<Signal_93*>(lookupPortElement("MCIINTR", int32_t(k)));
        if (line && (*line)[proto::Signal::setValue].isBound())
            (*line)[proto::Signal::setValue](level);
    }
}

void Component__DX520_MCI::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DX520_MCI_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__DX520_MCI, kDX520>();
}

} // namespace Tovo4_RD_Halvard_NMS
