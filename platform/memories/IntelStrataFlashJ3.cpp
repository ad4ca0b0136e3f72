#include "platform/memories/IntelStrataFlashJ3.h"

#include "framework/component/Component.h"
#include "framework/corvan/GeneratedDoviAdaptor.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/Remap.h"
#include "platform/RemapDecisionMember.h"
#include "platform/filters/FilterRows.h"
#include "vuruvi/DoviParameterInfo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Flash = Component__IntelStrataFlashJ3;

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr char kType[] = "IntelStrataFlashJ3";
constexpr uint32_t kBlockBytes = 1u << Flash::kBlockShift;
constexpr int32_t kFatal = -2;
constexpr int32_t kWarning = 0;
constexpr int32_t kInfo = 1;

// Command words as the low byte of a write selects them.
enum Command : uint32_t {
    ProgramCommand = 0x10,
    BlockErase = 0x20,
    ByteWordProgram = 0x40,
    ClearStatus = 0x50,
    BlockLock = 0x60,
    ReadStatus = 0x70,
    IdMode = 0x90,
    CfiQuery = 0x98,
    ProgramVerify = 0xD0,
    BlockWriteMode = 0xE8,
    ReadArray = 0xFF,
};

// The command states whose routed reads answer the status or the query table, and those that
// leave them; both revoke the mapper's remembered routes.
bool readsStatus(uint32_t command) {
    return command == ReadStatus || command == IdMode || command == CfiQuery || command == ProgramVerify;
}
bool leavesStatus(uint32_t command) {
    switch (command) {
    case ProgramCommand: case BlockErase: case ByteWordProgram: case ClearStatus: case BlockLock:
    case BlockWriteMode: case ReadArray: return true;
    default: return false;
    }
}

const char* knownStateName(uint32_t command) {
    switch (command) {
    case ProgramCommand: return "NOR_FLASH_PROGRAM_COMMAND";
    case BlockErase: return "NOR_FLASH_BLOCK_ERASE";
    case ByteWordProgram: return "NOR_FLASH_BYTE_WORD_PROGRAM";
    case ClearStatus: return "NOR_FLASH_CLEAR_STATUS";
    case BlockLock: return "NOR_FLASH_BLOCK_LOCK";
    case ReadStatus: return "NOR_FLASH_READ_STATUS";
    case IdMode: return "NOR_FLASH_ID_MODE";
    case CfiQuery: return "NOR_FLASH_CFI_QUERY_COMMAND";
    case ProgramVerify: return "NOR_FLASH_PROGRAM_VERIFY";
    case BlockWriteMode: return "NOR_FLASH_BLOCK_WRITE_MODE";
    case ReadArray: return "NOR_FLASH_READ_ARRAY";
    default: return nullptr;
    }
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

uint32_t loadLittleEndian(const uint8_t* bytes, uint32_t width) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i)
        value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}

void storeLittleEndian(uint8_t* bytes, uint32_t width, uint64_t value) {
    for (uint32_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t saturated32(uint64_t count) {
    return static_cast<uint32_t>(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
}

Flash& flash(zt::DescriptorComponent& c) { return static_cast<Flash&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    // The children are initialised and reset first, so the set-up reaches ready slaves.
    b.init = [](zt::DescriptorComponent& c) { flash(c).initialiseFlash(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { flash(c).resetFlash(); };
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }
zt::ComponentFactory* mapperFactory() { return pv::createDEVudMapperFactory(); }

zt::ComponentDescriptor describe() {
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Intel Strata Flash J3 Ruma+ model.";
    PropertyValues properties{kType, d.description};
    properties.componentType = "Peripheral";
    properties.documentationFile = "../Docs/IntelStrataFlashJ3.html";
    d.properties = standardProperties(properties);
    auto flag = [](const char* name, bool value, const char* text, const char* help, uint32_t id) {
        return zt::ParameterRow{name, vuruvi::DOVI_PARAM_BOOL, value, kMin64, kMax64, text, help, false, false, id,
                                ParameterStorage::Bool};
    };
    d.parameters = {
        {"size", vuruvi::DOVI_PARAM_INT, 0x40000, 0x40000, 0x100000000, "0x40000", "Memory Size", false, false,
         0x1000001D, ParameterStorage::U64},
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostic level", false, false, 0x10000001,
         ParameterStorage::U32},
        flag("trapwrite", false, "false", "Generate abort on write", 0x10000029),
        flag("model_blocklock", false, "false",
             "Model per-block locking and set all the blocks to locked state on reset", 0x1000002A),
        flag("unphysical_writes", true, "true", "Writes to flash are overwrite not AND", 0x1000002B),
        flag("enable_read_status_logic", false, "false",
             "Enables logic to handle the status register reads as per the '3 Volt Intel StrataFlash Memory' "
             "specification",
             0x1000002C),
    };
    d.members = {{"decisions", &remapDecisionGroupMember()}};
    d.ports = {{"devud", &zt::makePort<DEVud_93>},
               {"mem_port", &zt::makePort<PVDevice_93>},
               {"flashloader", &zt::makePort<FlashLoaderPort_93>},
               {"slave_control", &zt::makePort<DEVudSlaveControl_93>, 0, true},
               {"mapper_control", &zt::makePort<DEVudMapperControl_93>, 0, true}};
    d.children = {{"mbs", &busSlaveFactory, childFilterSettings(kType, "mbs"), childFilter(kType, "mbs")},
                  {"rmbs", &busSlaveFactory, childFilterSettings(kType, "rmbs"), childFilter(kType, "rmbs")},
                  {"map", &mapperFactory, {}}};
    d.connections = {{"devud", "map.devud_s"},
                     {"map.devud_m[0]", "mbs.devud_s"},
                     {"map.devud_m[1]", "rmbs.devud_s"},
                     {"slave_control", "mbs.control"},
                     {"map.control", "mapper_control"},
                     {"mbs.device", "mem_port"},
                     {"rmbs.device", "mem_port"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kFlash = describe();

zt::MemoryPage pageOf(uint8_t* bytes, uint64_t address, uint64_t end) {
    if (!bytes || end <= address)
        return {};
    return {bytes, end - address};
}

} // namespace

Flash::Component__IntelStrataFlashJ3(const std::string& instanceName, zt::SimulationContext* context,
                                     const zt::Params& params)
    : zt::DescriptorComponent(kFlash, instanceName.c_str(), context, params),
      size_(static_cast<uint64_t>(intParameter("size"))),
      diagnostics_(static_cast<uint32_t>(intParameter("diagnostics"))),
      trapWrite_(boolParameter("trapwrite")),
      modelBlockLock_(boolParameter("model_blocklock")),
      unphysicalWrites_(boolParameter("unphysical_writes")),
      readStatusLogic_(boolParameter("enable_read_status_logic")),
      reads_(size_,
             [this](uint64_t address) {
                 uint64_t end = 0;
                 const uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getReadStorage](address, &end);
                 return pageOf(const_cast<uint8_t*>(bytes), address, end);
             }),
      writes_(size_, [this](uint64_t address) {
          uint64_t end = 0;
          uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getWriteStorage](address, &end);
          return pageOf(bytes, address, end);
      }) {
    auto& device = portAs<PVDevice_93>(*this, "mem_port");
    device[proto::PVDevice::read].bind<&Flash::deviceRead>(this);
    device[proto::PVDevice::write].bind<&Flash::deviceWrite>(this);
    device[proto::PVDevice::debugRead].bind<&Flash::deviceDebugRead>(this);
    device[proto::PVDevice::debugWrite].bind<&Flash::deviceDebugWrite>(this);
    auto& loader = portAs<FlashLoaderPort_93>(*this, "flashloader");
    loader[proto::FlashLoaderPort::loadFlashFile].bind<&Flash::loadFlashFile>(this);
    loader[proto::FlashLoaderPort::saveFlashFile].bind<&Flash::saveFlashFile>(this);
    auto& mapper = *static_cast<DEVudMapperControl_93*>(internalPort("mapper_control"));
    mapper[proto::DEVudMapperControl::remap].bind<&Flash::remap>(this);
}

Flash::~Component__IntelStrataFlashJ3() = default;

DEVudSlaveControl_93& Flash::slaveControl() {
    return *static_cast<DEVudSlaveControl_93*>(internalPort("slave_control"));
}

pv::RemapDecisionGroup& Flash::decisions() const { return *remapDecisionGroup(*this, "decisions"); }

void Flash::say(int32_t level, const std::string& text) { message(zt::getInstancePathBelowTop(*this) + text, level); }

uint32_t Flash::lockState(uint32_t block) const {
    return block < blockLockState_.size() ? blockLockState_[block] : Unlocked;
}

std::string Flash::editStateName(uint32_t word) {
    if (const char* name = knownStateName(word & 0xFF))
        return name;
    char text[32];
    std::snprintf(text, sizeof text, "Unknown command 0x%08x", word);
    return text;
}

const char* Flash::lockStateName(uint32_t state) {
    switch (state) {
    case Unlocked: return "unlocked";
    case Locked: return "locked";
    case LockedDown: return "locked down";
    default: return "invalid";
    }
}

// ---- life cycle ----

void Flash::initialiseFlash() {
    if (diagnostics_ > 2)
        say(kInfo, ": init\n");
    sizeInForce_ = size_;
    if (sizeInForce_ % kBlockBytes != 0)
        say(kFatal, ": size of flash device (0x" + hex(sizeInForce_) + " bytes) must be a whole number of 0x" +
                        hex(kBlockBytes) + "-byte blocks\n");
    blockCount_ = static_cast<uint32_t>(sizeInForce_ >> kBlockShift);
    blockLockState_.assign(blockCount_, modelBlockLock_ ? Locked : Unlocked);
    editBlock_ = kNoBlock;
    editState_ = 0x00FF00FF;
    chipBlockSize_ = kBlockBytes / 2;
    editBlockMapped_ = false;
    // Routes decided while status reads were routed must not outlive the state that made them.
    statusReadRouting_ = false;
    decisions().revokeDecisions();
    auto& control = slaveControl();
    control[proto::DEVudSlaveControl::setFillPattern](0xE7FF0010, 0xE800E800);
    control[proto::DEVudSlaveControl::setAccess](0, sizeInForce_, pv::ACCESSTYPE_WRITE, pv::ACCESSMODE_DEVICE);
    control[proto::DEVudSlaveControl::setAccess](0, sizeInForce_, pv::ACCESSTYPE_READ, pv::ACCESSMODE_MEMORY);
    buildQueryTable();
    statusRegister_ = 0x80;
}

void Flash::resetFlash() {
    if (diagnostics_ > 0)
        say(kInfo, ": reset\n");
    initialiseFlash();
}

void Flash::buildQueryTable() {
    queryTable_.fill(0);
    const uint8_t fixed[][2] = {
        {0x00, 0x89}, {0x01, 0x18}, {0x10, 0x51}, {0x11, 0x52}, {0x12, 0x59}, {0x13, 0x01}, {0x15, 0x31},
        {0x1B, 0x27}, {0x1C, 0x36}, {0x1F, 0x07}, {0x20, 0x07}, {0x21, 0x0A}, {0x23, 0x04}, {0x24, 0x04},
        {0x25, 0x04}, {0x28, 0x02}, {0x2A, 0x05}, {0x2C, 0x01}, {0x31, 0x50}, {0x32, 0x52}, {0x33, 0x49},
        {0x34, 0x31}, {0x35, 0x31}, {0x3D, 0x50}, {0x3E, 0x50},
    };
    for (const auto& entry : fixed)
        queryTable_[entry[0]] = entry[1];
    // One chip holds half the flash: 2^n bytes with the smallest n that covers it, so the
    // count ends for every size.
    uint32_t log2Size = 0;
    while (log2Size < 63 && (uint64_t(1) << log2Size) < sizeInForce_)
        ++log2Size;
    queryTable_[0x27] = static_cast<uint8_t>(log2Size == 0 ? 0 : log2Size - 1);
    const uint32_t lastBlock = blockCount_ == 0 ? 0 : blockCount_ - 1;
    queryTable_[0x2D] = static_cast<uint8_t>(lastBlock);
    queryTable_[0x2E] = static_cast<uint8_t>(lastBlock >> 8);
    queryTable_[0x2F] = static_cast<uint8_t>(chipBlockSize_ >> 8);
    queryTable_[0x30] = static_cast<uint8_t>(chipBlockSize_ >> 16);
}

// ---- device port ----

pv::Tx_Result Flash::deviceRead(pv::ReadTransaction tx) {
    const int32_t log2 = tx.payload->width_log2;
    const uint64_t width = log2 < 0 ? 0 : uint64_t(1) << log2;
    if (width == 0 || tx.address % width != 0) {
        if (diagnostics_ > 0)
            say(kWarning, ": unaligned read - aborting\n");
        return pv::Tx_Result::SLVERR;
    }
    if (width > 8) {
        // Success would hand back bytes nobody wrote.
        if (diagnostics_ > 1)
            say(kWarning, ": refusing read of >64 bits\n");
        return pv::Tx_Result::SLVERR;
    }
    uint64_t value;
    if (width == 8)
        value = readWord(tx.address, 4) | uint64_t(readWord(tx.address + 4, 4)) << 32;
    else
        value = readWord(tx.address, static_cast<uint32_t>(width));
    storeLittleEndian(tx.payload->data, static_cast<uint32_t>(width), value);
    return pv::Tx_Result::OK;
}

pv::Tx_Result Flash::deviceWrite(pv::WriteTransaction tx) {
    const int32_t log2 = tx.payload->width_log2;
    const uint64_t width = log2 < 0 ? 0 : uint64_t(1) << log2;
    if (width == 0 || tx.address % width != 0) {
        if (diagnostics_ > 0)
            say(kWarning, ": unaligned write - aborting\n");
        return pv::Tx_Result::SLVERR;
    }
    if (trapWrite_) {
        if (diagnostics_ > 0)
            say(kWarning, ": write to flash-memory-used-as-ROM trapped\n");
        return pv::Tx_Result::SLVERR;
    }
    const uint8_t* data = tx.payload->data;
    if (width == 8) {
        writeWord(tx.address, 4, loadLittleEndian(data, 4));
        writeWord(tx.address + 4, 4, loadLittleEndian(data + 4, 4));
    } else if (width <= 4) {
        writeWord(tx.address, static_cast<uint32_t>(width), loadLittleEndian(data, static_cast<uint32_t>(width)));
    } else if (diagnostics_ > 1) {
        say(kWarning, ": ignoring write of >64 bits\n");
    }
    return pv::Tx_Result::OK;
}

pv::Tx_Result Flash::deviceDebugWrite(pv::WriteTransaction tx) {
    const int32_t log2 = tx.payload->width_log2;
    if (log2 < 0 || log2 > 3)
        return pv::Tx_Result::SLVERR;
    const uint64_t width = uint64_t(1) << log2;
    uint64_t end = 0;
    uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getWriteStorage](tx.address, &end);
    if (!bytes || end < tx.address || end - tx.address < width)
        return pv::Tx_Result::SLVERR;
    std::memcpy(bytes, tx.payload->data, width);
    return pv::Tx_Result::OK;
}

uint32_t Flash::remap(pv::RemapRequest& request) {
    request.addDecisionGroup(&decisions());
    return readStatusLogic_ && request.isRead && statusReadRouting_ ? 1 : 0;
}

// ---- flash loader ----

uint32_t Flash::loadFlashFile(FlashLoader* loader) {
    uint64_t address = 0;
    while (loader && address < size_) {
        uint64_t end = 0;
        uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getWriteStorage](address, &end);
        if (!bytes || end <= address)
            break;
        const uint64_t asked = std::min(end, size_) - address;
        const uint64_t delivered = std::min(loader->readImage(bytes, asked), asked);
        address += delivered;
        if (delivered < asked)
            break;
    }
    return saturated32(address);
}

uint32_t Flash::saveFlashFile(FlashLoader* loader) {
    uint64_t address = 0;
    while (loader && address < size_) {
        uint64_t end = 0;
        const uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getReadStorage](address, &end);
        if (!bytes || end <= address)
            break;
        const uint64_t handed = std::min(end, size_) - address;
        const uint64_t taken = std::min(loader->writeImage(bytes, handed), handed);
        address += taken;
        if (taken < handed)
            break;
    }
    return saturated32(address);
}

// ---- command state machine ----

uint32_t Flash::readWord(uint64_t address, uint32_t width) {
    if (diagnostics_ == 4)
        say(kInfo, ": READ: address 0x" + hex(address) + " with edit_state=" + editStateName(editState_) + " (0x" +
                       hex(editState_) + ")\n");
    uint32_t answer;
    switch (editState_ & 0xFF) {
    case ReadStatus:
    case ProgramVerify:
    case BlockWriteMode: answer = statusRegister_ | statusRegister_ << 16; break;
    case IdMode: queryTable_[2] = static_cast<uint8_t>(lockState(static_cast<uint32_t>(address >> kBlockShift)));
        [[fallthrough]];
    case CfiQuery: {
        const uint32_t index = static_cast<uint32_t>((address % kBlockBytes) >> 2);
        answer = index < queryTable_.size() ? queryTable_[index] | uint32_t(queryTable_[index]) << 16 : 0;
        break;
    }
    case ReadArray: {
        uint64_t end = 0;
        const uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getReadStorage](address, &end);
        uint32_t value = 0;
        if (bytes && end > address)
            value = loadLittleEndian(bytes, static_cast<uint32_t>(std::min<uint64_t>(width, end - address)));
        returnBlockToMemory();
        return value;
    }
    default:
        if (diagnostics_ > 0)
            say(kWarning, ": in unknown read mode " + std::to_string(editState_) + "(0x" + hex(editState_) +
                              "): returning 0xdeaddead\n");
        answer = 0xDEADDEAD;
        break;
    }
    const uint32_t result = width == 1 ? answer & 0xFF : width == 2 ? answer & 0xFFFF : answer;
    if (diagnostics_ == 4)
        say(kInfo, ": data = 0x" + hex(result) + "\n");
    return result;
}

void Flash::writeWord(uint64_t address, uint32_t width, uint32_t data) {
    const uint32_t block = static_cast<uint32_t>(address >> kBlockShift);
    const uint32_t command = data & 0xFF;
    const uint32_t state = editState_ & 0xFF;
    if (diagnostics_ == 4)
        say(kInfo, ": WRITE: (0x" + hex(data) + ") to address = 0x" + hex(address) +
                       " with edit_state= " + editStateName(editState_) + " (0x" + hex(editState_) + ")\n");
    if (state == BlockLock) {
        lockCommand(address, block, command);
        return;
    }
    if (block == editBlock_ && (state == ProgramCommand || state == ByteWordProgram)) {
        programWord(address, block, width, data);
        return;
    }
    if (state == BlockWriteMode) {
        if (blockWritePhase_ == 0 && block == editBlock_) {
            // The count byte is the number of 32-bit bus words minus one.
            blockWriteRemaining_ = static_cast<int32_t>(command * 4 + 4);
            blockWritePhase_ = 1;
            return;
        }
        if (blockWritePhase_ == 1) {
            blockWriteStart_ = static_cast<uint32_t>(address);
            blockWritePhase_ = 2;
        }
        if (blockWritePhase_ == 2) {
            bufferedData(address, width, data);
            return;
        }
    }
    genericWrite(address, block, data);
}

void Flash::genericWrite(uint64_t address, uint32_t block, uint32_t data) {
    const uint32_t command = data & 0xFF;
    // An erase is only armed by its setup; the confirm does it.
    if (command == ProgramVerify && (editState_ & 0xFF) == BlockErase)
        confirmErase(address, block);
    if (command == ClearStatus)
        statusRegister_ = 0x80;
    if (command == BlockWriteMode)
        blockWritePhase_ = 0;
    if (diagnostics_ > 2)
        say(kInfo, ": generic write: setting edit_state to 0x" + hex(data) + " (" + editStateName(data) + ")\n");
    if (diagnostics_ > 0 && !knownStateName(command))
        say(kWarning, ": write has set state machine to an unknown state " + hex(data) + "\n");
    routeBlockToDevice(block);
    setEditState(data);
}

void Flash::confirmErase(uint64_t address, uint32_t block) {
    if (locked(block)) {
        // Block-lock error with an erase error, as the device reports a refused erase.
        statusRegister_ |= 0x22;
        if (diagnostics_ > 0)
            say(kWarning, ": attempt to erase locked block at " + hex(address) + "\n");
        return;
    }
    const uint64_t from = uint64_t(block) << kBlockShift;
    eraseRange(from, std::min<uint64_t>(from + kBlockBytes, sizeInForce_));
}

void Flash::programWord(uint64_t address, uint32_t block, uint32_t width, uint32_t data) {
    if (!locked(block)) {
        programData(address, width, data);
    } else {
        if (diagnostics_ > 0)
            say(kWarning, ": attempt to write to locked block at " + hex(address) + "\n");
        statusRegister_ |= 0x02;
    }
    if (diagnostics_ > 2)
        say(kInfo, ": single width-" + std::to_string(width) + " write of " + hex(data) + " to " + hex(address) +
                       "done; setting edit_state to NOR_FLASH_PROGRAM_VERIFY\n");
    setEditState(0x00D000D0);
}

void Flash::bufferedData(uint64_t address, uint32_t width, uint32_t data) {
    const uint32_t at = static_cast<uint32_t>(address);
    if (blockWriteStart_ <= at && at <= blockWriteStart_ + 128 - width) {
        if (!locked(static_cast<uint32_t>(address >> kBlockShift))) {
            programData(address, width, data);
        } else {
            statusRegister_ |= 0x02;
            if (diagnostics_ > 0)
                say(kWarning, ": attempt to write to locked block at " + hex(address) + "\n");
        }
        blockWriteRemaining_ -= static_cast<int32_t>(width);
        if (blockWriteRemaining_ != 0)
            return;
        if (diagnostics_ > 1)
            say(kInfo, ": block write done; setting edit_state to NOR_FLASH_PROGRAM_VERIFY\n");
        setEditState(0x00D000D0);
        return;
    }
    // A program error: the data that did not fit is lost.
    statusRegister_ |= 0x10;
    if (diagnostics_ > 0)
        say(kInfo, ": block write overrun; setting edit_state to NOR_FLASH_PROGRAM_VERIFY\n");
    setEditState(0x00D000D0);
}

void Flash::lockCommand(uint64_t address, uint32_t block, uint32_t command) {
    const char* instruction = command == 0x01   ? "lock"
                              : command == 0x2F ? "lockdown"
                              : command == 0xD0 ? "unlock"
                                                : "unknown";
    if (diagnostics_ > 2)
        say(kInfo, std::string(": second cycle of lock command; instruction is ") + instruction + " (0x" +
                       hex(command) + ")\n");
    const uint32_t newState = command == 0x01 ? Locked : command == 0x2F ? LockedDown : Unlocked;
    if (command != 0x01 && command != 0x2F && command != 0xD0) {
        if (diagnostics_ > 0)
            say(kWarning, ": attempt to set unknown state 0x" + hex(command) + "\n");
    } else if (lockState(block) == LockedDown) {
        // Software must learn that the change was refused, whatever the diagnostics level.
        statusRegister_ |= 0x10;
        if (diagnostics_ > 0)
            say(kWarning, ": attempt to change state of locked-down block at 0x" + hex(address) + "\n");
    } else if (modelBlockLock_ && block < blockLockState_.size()) {
        blockLockState_[block] = newState;
        if (diagnostics_ > 2)
            say(kInfo, ": changing state of block at 0x" + hex(address) + " to " + lockStateName(newState) + "\n");
    }
    setEditState(0x70707070);
}

void Flash::setEditState(uint32_t word) {
    editState_ = word;
    if (!readStatusLogic_)
        return;
    const uint32_t command = word & 0xFF;
    if (readsStatus(command))
        statusReadRouting_ = true;
    else if (leavesStatus(command))
        statusReadRouting_ = false;
    else
        return;
    decisions().revokeDecisions();
}

void Flash::programData(uint64_t address, uint32_t width, uint32_t data) {
    uint64_t end = 0;
    uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getWriteStorage](address, &end);
    if (!bytes || end < address || end - address < width)
        return;
    const uint32_t stored = loadLittleEndian(bytes, width);
    if (diagnostics_ > 2 && (stored & data) != data)
        say(kInfo, ": flash write tries to set bits which are already clear: 'overwriting' 0x" + hex(stored) +
                       " with 0x" + hex(data) + "\n");
    storeLittleEndian(bytes, width, unphysicalWrites_ ? data : stored & data);
}

void Flash::eraseRange(uint64_t from, uint64_t to) {
    if (diagnostics_ > 2)
        say(kInfo, ": ERASE\n");
    for (uint64_t address = from; address < to;) {
        uint64_t end = 0;
        uint8_t* bytes = slaveControl()[proto::DEVudSlaveControl::getWriteStorage](address, &end);
        if (!bytes || end <= address)
            return;
        const uint64_t count = std::min(end, to) - address;
        std::memset(bytes, 0xFF, count);
        address += count;
    }
}

void Flash::routeBlockToDevice(uint32_t block) {
    if (block != editBlock_)
        returnBlockToMemory();
    if (block == editBlock_ && editBlockMapped_)
        return;
    editBlock_ = block;
    const uint64_t from = uint64_t(block) << kBlockShift;
    slaveControl()[proto::DEVudSlaveControl::setAccess](from, from + kBlockBytes, pv::ACCESSTYPE_READ,
                                                        pv::ACCESSMODE_DEVICE);
    editBlockMapped_ = true;
}

void Flash::returnBlockToMemory() {
    if (!editBlockMapped_)
        return;
    const uint64_t from = uint64_t(editBlock_) << kBlockShift;
    slaveControl()[proto::DEVudSlaveControl::setAccess](from, from + kBlockBytes, pv::ACCESSTYPE_READ,
                                                        pv::ACCESSMODE_MEMORY);
    editBlockMapped_ = false;
}

// ---- debugger ----

zt::DebugMemoryBehaviours Flash::debugMemory(uint64_t* size) {
    *size = size_;
    return {this, &Flash::debugRead, &Flash::debugWrite};
}

int32_t Flash::debugRead(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                         uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access) {
    return zt::MemoryDebugDelegates::unitRead(&static_cast<Flash*>(self)->reads_, space, block, offset, units, values,
                                              sideEffects, access);
}

int32_t Flash::debugWrite(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                          uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access) {
    return zt::MemoryDebugDelegates::unitWrite(&static_cast<Flash*>(self)->writes_, space, block, offset, units,
                                               values, sideEffects, access);
}

zt::ComponentFactory* IntelStrataFlashJ3_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__IntelStrataFlashJ3, kFlash>();
}

} // namespace Tovo4_RD_Halvard_NMS
