#include "platform/peripherals/MMC.h"

#include "platform/ClockTimerThread.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Card = Component__MMC;

constexpr const char* kType = "MMC";
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
constexpr uint64_t kLargestSd = 0x80000000;
constexpr uint32_t kStatusKeep = 0x02805FDF;
constexpr uint32_t kTimerIdle = 2, kTimerRead = 0, kTimerWrite = 1;

const uint8_t kScr[8] = {0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kSdStatus[64] = {};
// What command 51 without a preceding command 55 hands over; valid until the host's Rx_rdy.
const uint8_t kZeroScr[8] = {};

Card& card(zt::DescriptorComponent& c) { return static_cast<Card&>(c); }

std::string pathBelowTop(const std::string& name) {
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// The children and the card reset after the timer child, which the transfer reset cancels.
const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { card(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { card(c).onReset(); };
    b.terminate = [](zt::DescriptorComponent& c) { card(c).onTerminate(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.terminatePlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { card(c).describeRegisters(t); };
    return b;
}();

zt::ParameterRow integer(const char* name, int64_t value, const char* text, const char* description, uint32_t id,
                         zt::ParameterStorage storage) {
    return {name, vuruvi::DOVI_PARAM_INT, value, kLowest, kHighest, text, description, false, true, id, storage};
}

zt::ComponentDescriptor describe() {
    using S = zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Generic Multimedia Card";
    d.properties = standardProperties({kType, d.description, "SystemIP"});
    d.parameters = {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics level", false, true, 0x1000002F, S::S32},
        {"p_mmc_file", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "mmc.dat", "MMCard filename", false, true, 0x10000030,
         S::String},
        {"p_prodName", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "Vyxmmc", "Card ID Product Name (6 chars)", false, true,
         0x10000031, S::String},
        integer("p_prodRev", 1, "0x01", "Card ID Product Revision", 0x10000032, S::S32),
        integer("p_manid", 2, "0x02", "Card ID Manufacturer ID", 0x10000033, S::S32),
        integer("p_OEMid", 0, "0x0000", "Card ID OEM ID", 0x10000034, S::S32),
        integer("p_sernum", 0xCA4D0001, "0xCA4D0001", "Card Serial Number", 0x10000035, S::S64),
        {"p_fast_access", vuruvi::DOVI_PARAM_BOOL, 1, kLowest, kHighest, "true",
         "Don't simulate MMC block access delays", false, true, 0x10000036, S::Bool},
        {"force_sector_addressing", vuruvi::DOVI_PARAM_BOOL, 0, kLowest, kHighest, "false",
         "Use sector addressing even on small cards", false, true, 0x10000037, S::Bool},
        {"card_type", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "SDHC", "Card type ('SD' or 'SDHC')", false, true,
         0x10000038, S::String},
        {"p_max_block_count", vuruvi::DOVI_PARAM_INT, 128, kLowest, kHighest, "0x80",
         "Default maximum block count reg. Default 0x80", false, false, 0x10000039, S::U32},
    };
    d.ports = {{"mmc", &zt::makePort<MMC_Protocol_93>},
               {"card_present", &zt::makePort<StateSignal_93>},
               {"clk_in", &zt::makePort<ClockSignal_93>},
               {"timer_callback", &zt::makePort<TimerCallback_93>, 0, true},
               {"timer_control", &zt::makePort<TimerControl_93>, 0, true}};
    d.children = {{"timer", &ClockTimerThread_ComponentFactoryClass_new, {}}};
    d.connections = {{"clk_in", "timer.clk_in"},
                     {"timer.timer_callback", "timer_callback"},
                     {"timer_control", "timer.timer_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kMMC = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY;
// Ids are positions times 4; each names a field of the card.
const std::vector<DebugViewRow> kView = {
    {"OCR_REG", 0x00, "Operating Conditions Register", ro},
    {"CID_REG0", 0x04, "Card ID bits 127:96", ro},
    {"CID_REG1", 0x08, "Card ID bits 95:64", ro},
    {"CID_REG2", 0x0C, "Card ID bits 63:32", ro},
    {"CID_REG3", 0x10, "Card ID bits 31:0", ro},
    {"CSD_REG0", 0x14, "Card Specific Data bits 127:96", ro},
    {"CSD_REG1", 0x18, "Card Specific Data bits 95:64", ro},
    {"CSD_REG2", 0x1C, "Card Specific Data bits 63:32", ro},
    {"CSD_REG3", 0x20, "Card Specific Data bits 31:0", ro},
    {"RCA_REG", 0x24, "Relative Card Address Register", ro, 16},
    {"DSR_REG", 0x28, "Driver Stage Register", ro, 16},
    {"BLOCKLEN_REG", 0x2C, "Block length", ro},
    {"STATUS_REG", 0x30, "Card Status", ro},
    {"BLOCK_COUNT_REG", 0x34, "Block Count", ro},
};

} // namespace

const char* mmcCommandName(uint32_t index) {
    static const char* const kNamed[64] = {
        "MMC_GO_IDLE_STATE", "MMC_SEND_OP_COND", "MMC_ALL_SEND_CID", "MMC_SET_RELATIVE_ADDR", "MMC_SET_DSR",
        "MMC_SLEEP_AWAKE", "MMC_SWITCH", "MMC_SELDESL_CARD", "MMC_SEND_EXT_CSD", "MMC_SEND_CSD", "MMC_SEND_CID",
        "MMC_READ_DAT_UNTIL_STOP", "MMC_STOP_TRANSMISSION", "MMC_SEND_STATUS", "MMC_BUSTEST_R",
        "MMC_GO_INACTIVE_STATE", "MMC_SET_BLOCKLEN", "MMC_READ_SINGLE_BLOCK", "MMC_READ_MULTIPLE_BLOCK",
        "MMC_BUSTEST_W", "MMC_WRITE_DAT_UNTIL_STOP", nullptr, nullptr, "MMC_SET_BLOCK_COUNT", "MMC_WRITE_BLOCK",
        "MMC_WRITE_MULTIPLE_BLOCK", "MMC_PROGRAM_CID", "MMC_PROGRAM_CSD", "MMC_SET_WRITE_PROT", "MMC_CLR_WRITE_PROT",
        "MMC_SEND_WRITE_PROT", nullptr, nullptr, nullptr, nullptr, "MMC_ERASE_GROUP_START", "MMC_ERASE_GROUP_END",
        nullptr, "MMC_ERASE", "MMC_FAST_IO", "MMC_GO_IRQ_STATE", nullptr, "MMC_LOCK_UNLOCK", nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "MMC_APP_CMD",
        "MMC_GEN_CMD", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < 64; ++i)
            names.push_back(kNamed[i] ? kNamed[i] : "MMC_CMD" + std::to_string(i));
        return names;
    }();
    return index < 64 ? kNames[index].c_str() : nullptr;
}

const Card::CommandRow Card::kCommands[35] = {
    {0, 0, &Card::goIdle},
    {1, 1, &Card::sendOpCond},
    {2, 2, &Card::allSendCid},
    {3, 3, &Card::setRelativeAddress},
    {4, 4, &Card::setDsr},
    {5, 5, &Card::sleepAwake},
    {6, 6, &Card::zeroWord},
    {7, 7, &Card::select},
    {8, 8, &Card::sendExtCsd},
    {9, 9, &Card::sendCsd},
    {10, 10, &Card::sendCid},
    {11, 11, &Card::streaming},
    {12, 12, &Card::stopTransmission},
    {13, 13, &Card::sendStatus},
    {14, 14, &Card::busTest},
    {15, 15, &Card::goInactive},
    {16, 16, &Card::setBlockLength},
    {17, 18, &Card::readBlocks},
    {19, 19, &Card::busTest},
    {20, 20, &Card::streaming},
    {23, 23, &Card::setBlockCount},
    {24, 25, &Card::writeBlocks},
    {26, 30, &Card::writeProtectCommand},
    {32, 33, &Card::nothing},
    {34, 34, &Card::classFive},
    {35, 36, &Card::statusOnly},
    {37, 37, &Card::classFive},
    {38, 38, &Card::erase},
    {39, 40, &Card::unsupported},
    {41, 41, &Card::appSendOpCond},
    {42, 42, &Card::nothing},
    {51, 51, &Card::sendScr},
    {55, 55, &Card::appCommand},
    {56, 56, &Card::generalCommand},
    {60, 63, &Card::manufacturer},
};

Component__MMC::Component__MMC(const std::string& instanceName, zt::SimulationContext* context,
                               const zt::Params& params)
    : zt::DescriptorComponent(kMMC, instanceName.c_str(), context, params),
      path_(pathBelowTop(getHierarchicalName())),
      diagnostics_(static_cast<uint32_t>(intParameter("diagnostics"))),
      delegates_(zt::registers::DeviceRegisters::of<Card, &Card::readRegister, &Card::writeRegister>(*this)) {
    MMC_Protocol_93& mmc = port();
    mmc[proto::MMC_Protocol::cmd].bind<&Card::command>(this);
    mmc[proto::MMC_Protocol::cmd_name].bind<&Card::commandName>(this);
    mmc[proto::MMC_Protocol::Rx_rdy].bind<&Card::receiveReady>(this);
    mmc[proto::MMC_Protocol::Tx_done].bind<&Card::transmitDone>(this);
    portAs<StateSignal_93>(*this, "card_present")[proto::StateSignal::getValue].bind<&Card::presence>(this);
    static_cast<TimerCallback_93&>(*internalPort("timer_callback"))[proto::TimerCallback::signal]
        .bind<&Card::timerExpired>(this);
}

Component__MMC::~Component__MMC() = default;

MMC_Protocol_93& Component__MMC::port() { return portAs<MMC_Protocol_93>(*this, "mmc"); }
TimerControl_93& Component__MMC::timer() { return *static_cast<TimerControl_93*>(internalPort("timer_control")); }

template <class Text>
void Component__MMC::diag(uint32_t level, Text text) {
    if (diagnostics_ >= level)
        message(text(), zt::kSeverityInfo);
}

const char* Component__MMC::stateName(uint32_t state) {
    static const char* const kNames[] = {"IDLE",     "READY",    "ID",    "STANDBY", "TRANSFER", "DATA",   "RECEIVE",
                                         "PROGRAM",  "DISABLED", "BTEST", "SLEEP",   "INACTIVE", "IRQWAIT"};
    if (state < std::size(kNames))
        return kNames[state];
    // Shared by every card, valid until the next such call.
    static char unknown[32];
    std::snprintf(unknown, sizeof unknown, "UNKNOWN (%d)", static_cast<int>(state));
    return unknown;
}

// --- Life cycle ---

void Component__MMC::onInit() {
    const std::string& type = stringParameter("card_type");
    if (type == "SD")
        sdhc_ = false;
    else if (type == "SDHC")
        sdhc_ = true;
    else
        messagef(zt::kSeverityFatal, "%s : card type %s not recognised", path_.c_str(), type.c_str());
    blockExponent_ = sdhc_ ? 9 : 11;
    openStore();
    commonReset();
    if (present_ && isWriteProtected())
        messagef(zt::kSeverityInfo, "%s: write protected card.\n", path_.c_str());
    application_ = false;
}

void Component__MMC::openStore() {
    store_ = std::make_unique<MMCBackingStore>(stringParameter("p_mmc_file"), path_);
    present_ = store_->usable();
    if (!present_) {
        // A file the user named is worth a word even without diagnostics; the default one is
        // usually absent on purpose.
        if (diagnostics_ >= 1 || stringParameter("p_mmc_file") != "mmc.dat")
            reportStoreError();
        store_.reset();
        size_ = usable_ = 0;
        return;
    }
    size_ = store_->size();
    usable_ = size_ & ~uint64_t(511);
    const uint64_t minimum = (uint64_t(1) << blockExponent_) << 2;
    if (size_ < minimum)
        message(path_ + ": Backing store is " + std::to_string(size_) + " bytes long; we need it to be at least " +
                    std::to_string(minimum) + " bytes\n",
                zt::kSeverityFatal);
    if (!sdhc_ && size_ > kLargestSd)
        message(path_ + format(": Backing store is too big (%.2g gigabytes) for an SD card;\n",
                               static_cast<double>(size_) / double(1 << 30)),
                zt::kSeverityFatal);
}

void Component__MMC::reportStoreError() {
    if (!store_ || store_->status() == 0)
        return;
    messagef(store_->status() > 0 ? zt::kSeverityInfo : zt::kSeverityWarning, "%s backing store (%s): %s\n",
             path_.c_str(), stringParameter("p_mmc_file").c_str(), store_->errorText().c_str());
}

void Component__MMC::onReset() {
    ocr_ = rca_ = dsr_ = blockLength_ = status_ = blockCount_ = 0;
    std::memset(cid_, 0, sizeof cid_);
    std::memset(csd_, 0, sizeof csd_);
    commonReset();
    auto& setValue = portAs<StateSignal_93>(*this, "card_present")[proto::StateSignal::setValue];
    if (setValue.isBound()) {
        diag(1, [&] { return path_ + ": reporting card as " + (present_ ? "present" : "absent") + "\n"; });
        setValue(presence());
    }
}

void Component__MMC::onTerminate() {
    if (store_)
        store_->lend(nullptr);
    store_.reset();
    present_ = false;
}

void Component__MMC::commonReset() {
    setState(IDLE);
    sectorAddressing_ = size_ > kLargestSd || sdhc_ || boolParameter("force_sector_addressing");
    ocr_ = sectorAddressing_ ? 0x40FFFF80 : 0x00FFFF80;
    blockLength_ = 512;
    blockCount_ = static_cast<uint32_t>(intParameter("p_max_block_count"));
    buildCsd();
    buildCid();
    resetTransfer();
    diag(3, [&] { return path_ + ": common_reset calls reset_transfer\n"; });
    if (present_)
        diag(2, [&] {
            return path_ + ": using " + (sectorAddressing_ ? "sector" : "byte") + " addressing, backing store is 0x" +
                   format("%" PRIx64, size_) + " bytes\n";
        });
}

// A name shorter than six characters contributes zeros past its end.
void Component__MMC::buildCid() {
    uint8_t name[6] = {};
    const std::string& text = stringParameter("p_prodName");
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), 6));
    const uint32_t manid = static_cast<uint32_t>(intParameter("p_manid"));
    const uint32_t oem = static_cast<uint32_t>(intParameter("p_OEMid"));
    const uint32_t revision = static_cast<uint32_t>(intParameter("p_prodRev")) & 0xFF;
    const uint32_t serial = static_cast<uint32_t>(intParameter("p_sernum"));
    cid_[0] = manid << 24 | oem << 8 | name[0];
    cid_[1] = uint32_t(name[1]) << 24 | uint32_t(name[2]) << 16 | uint32_t(name[3]) << 8 | name[4];
    cid_[2] = uint32_t(name[5]) << 24 | revision << 16 | serial >> 16;
    cid_[3] = (serial & 0xFFFF) << 16 | 0x1B00;
}

void Component__MMC::buildCsd() {
    const uint32_t n = blockExponent_;
    const uint32_t readOnly = present_ && store_ && store_->readOnly() ? 1 : 0;
    csd_[1] = (n | 0x1350) << 16;
    csd_[3] = (n | 0x20) << 22 | readOnly << 13;
    if (sdhc_) {
        csd_[0] = 0x4C78013A;
        const uint64_t c = present_ ? usable_ / 524288 - 1 : 0;
        csd_[1] |= static_cast<uint32_t>(c >> 16) & 0x3F;
        csd_[2] = static_cast<uint32_t>(c << 16);
        return;
    }
    uint32_t cSize = 0, multiplier = 0;
    if (present_ && usable_ > 0) {
        const uint64_t f = usable_ >> n;
        uint32_t g = static_cast<uint32_t>(f - 1);
        while (g >= 4096)
            g >>= 1;
        const uint32_t h = static_cast<uint32_t>(f) / (g + 1);
        if (h - 1 == 0) {
            g >>= 2;
        } else {
            const int32_t m = 30 - __builtin_clz(h - 1);
            if (m < 0)
                g >>= 1;
            else
                multiplier = static_cast<uint32_t>(m);
        }
        cSize = g;
        const uint32_t encoded = (g + 1) << (n + multiplier + 2);
        if (encoded != usable_)
            messagef(zt::kSeverityWarning, "%s: Backing store size (%llu) adjusted to %llu!\n", path_.c_str(),
                     static_cast<unsigned long long>(encoded), static_cast<unsigned long long>(usable_));
    }
    csd_[0] = 0x4C780109;
    csd_[1] |= (cSize >> 2) & 0x3FF;
    csd_[2] = cSize << 30 | multiplier << 15;
}

bool Component__MMC::isWriteProtected() const {
    return (csd_[3] & (3u << 12)) != 0 || (store_ && store_->readOnly());
}

zt::Signal::State Component__MMC::presence() { return present_ ? zt::Signal::Set : zt::Signal::Clear; }

uint32_t Component__MMC::readRegister(uint32_t id) {
    const uint32_t* fields[] = {&ocr_,    &cid_[0], &cid_[1], &cid_[2], &cid_[3],     &csd_[0], &csd_[1],
                                &csd_[2], &csd_[3], &rca_,    &dsr_,    &blockLength_, &status_, &blockCount_};
    return id / 4 < std::size(fields) ? *fields[id / 4] : 0;
}

void Component__MMC::writeRegister(uint32_t id, uint32_t value) {
    uint32_t* fields[] = {&ocr_,    &cid_[0], &cid_[1], &cid_[2], &cid_[3],     &csd_[0], &csd_[1],
                          &csd_[2], &csd_[3], &rca_,    &dsr_,    &blockLength_, &status_, &blockCount_};
    if (id / 4 < std::size(fields))
        *fields[id / 4] = value;
}

void Component__MMC::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

// --- States and commands ---

void Component__MMC::setState(uint32_t state) {
    diag(2, [&] {
        return path_ + ": setting card state unconditionally to " + stateName(state) + " (was " +
               std::string(stateName(state_)) + ")\n";
    });
    state_ = state;
}

bool Component__MMC::transition(uint32_t expected, uint32_t next, uint32_t index) {
    if (state_ != expected) {
        message(path_ + ": Command " + mmcCommandName(index) + " attempted to transition from " + stateName(state_) +
                    " to " + stateName(next) + " when it was expecting to be in " + stateName(expected) +
                    " this has been blocked\n",
                zt::kSeverityWarning);
        return false;
    }
    diag(2, [&] {
        return path_ + " Command " + mmcCommandName(index) + " moving from state " + stateName(state_) + " to " +
               stateName(next) + "\n";
    });
    state_ = next;
    return true;
}

uint32_t Component__MMC::r1(uint32_t* words) {
    status_ |= kReadyForData;
    words[0] = arrival_ << 9 | status_;
    status_ &= kStatusKeep;
    return kMmcShortResponse;
}

mmc_resp_t Component__MMC::command(mmc_cmd_t index, uint32_t argument, void* response) {
    if (!present_) {
        message(path_ + ": attempting to call command when no MMC connected\n", zt::kSeverityWarning);
        return mmc_resp_t(kMmcFailed);
    }
    if (diagnostics_ >= 2)
        message(path_ + format(": CMD%u (%s) called with argument %u (0x%x)\n", uint32_t(index),
                               index < 64 ? mmcCommandName(index) : "?", argument, argument),
                zt::kSeverityInfo);
    uint32_t scratch[4] = {};
    uint32_t* words = response ? static_cast<uint32_t*>(response) : scratch;
    arrival_ = state_;
    for (const CommandRow& row : kCommands)
        if (index >= row.first && index <= row.last)
            return mmc_resp_t((this->*row.handler)(index, argument, words));
    if (index > 63) {
        illegal();
        message(path_ + format(": unhandled MMC command %u (0x%x)\n", uint32_t(index), argument),
                zt::kSeverityWarning);
        return mmc_resp_t(kMmcFailed);
    }
    return mmc_resp_t(reserved(index, argument, words));
}

uint32_t Component__MMC::goIdle(uint32_t, uint32_t, uint32_t*) {
    resetTransfer();
    setState(IDLE);
    return kMmcNoResponse;
}

uint32_t Component__MMC::sendOpCond(uint32_t, uint32_t, uint32_t* words) {
    setState(READY);
    words[0] = ocr_ | 0x80000000;
    return kMmcShortResponse;
}

uint32_t Component__MMC::allSendCid(uint32_t, uint32_t, uint32_t* words) {
    setState(ID);
    std::memcpy(words, cid_, sizeof cid_);
    return kMmcLongResponse;
}

uint32_t Component__MMC::setRelativeAddress(uint32_t, uint32_t argument, uint32_t* words) {
    rca_ = argument >> 16;
    setState(STANDBY);
    status_ |= kReadyForData;
    status_ &= kStatusKeep;
    words[0] = rca_ << 16;
    return kMmcShortResponse;
}

uint32_t Component__MMC::setDsr(uint32_t, uint32_t argument, uint32_t*) {
    dsr_ = argument >> 16;
    return kMmcNoResponse;
}

uint32_t Component__MMC::sleepAwake(uint32_t, uint32_t, uint32_t*) {
    illegal();
    if (diagnostics_ >= 1)
        message(path_ + ": sleep/wake not enabled for SD cards\n", zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::zeroWord(uint32_t, uint32_t, uint32_t* words) {
    words[0] = 0;
    return kMmcShortResponse;
}

uint32_t Component__MMC::select(uint32_t, uint32_t argument, uint32_t* words) {
    if (argument >> 16 == rca_) {
        setState(TRANSFER);
        diag(2, [&] { return path_ + ": Card SELECTED: returning status\n"; });
        return r1(words);
    }
    setState(STANDBY);
    diag(2, [&] { return path_ + ": Card deselected: no need to return status\n"; });
    return kMmcNoResponse;
}

uint32_t Component__MMC::sendExtCsd(uint32_t, uint32_t argument, uint32_t* words) {
    if (sdhc_) {
        words[0] = argument;
        return kMmcShortResponse;
    }
    illegal();
    if (diagnostics_ >= 1)
        message(path_ + ": SEND_EXT_CSD not supported for SD card\n", zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::sendCsd(uint32_t, uint32_t, uint32_t* words) {
    setState(STANDBY);
    std::memcpy(words, csd_, sizeof csd_);
    return kMmcLongResponse;
}

uint32_t Component__MMC::sendCid(uint32_t, uint32_t, uint32_t* words) {
    setState(STANDBY);
    std::memcpy(words, cid_, sizeof cid_);
    return kMmcLongResponse;
}

uint32_t Component__MMC::streaming(uint32_t, uint32_t, uint32_t*) {
    illegal();
    message(path_ + ": streaming commands not supported\n", zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::stopTransmission(uint32_t, uint32_t argument, uint32_t* words) {
    const uint32_t hpi = argument & 1;
    if ((state_ == DATA || state_ == RECEIVE) && hpi == 0) {
        stopTimer();
        timerState_ = kTimerIdle;
        remaining_ = 0;
        r1(words);
        setState(TRANSFER);
        return kMmcShortResponse;
    }
    if (state_ == PROGRAM && hpi == 1) {
        message(path_ + ": Oddity: stop-transmission called with HPI=1 in Program mode\n", zt::kSeverityInfo);
        return r1(words);
    }
    illegal();
    if (diagnostics_ >= 1)
        message(path_ + ": MMC_STOP_TRANSMISSION called in forbidden state " + stateName(state_) +
                    " with HPI=" + std::to_string(hpi) + " treating as illegal\n",
                zt::kSeverityInfo);
    return kMmcFailed;
}

uint32_t Component__MMC::sendStatus(uint32_t, uint32_t argument, uint32_t* words) {
    if (application_) {
        application_ = false;
        sendBuffer(kSdStatus, sizeof kSdStatus);
        return r1(words);
    }
    if (argument >> 16 != rca_) {
        message(path_ + format(": SEND_STATUS(%04x)didn't match RCA(%04x\n", argument >> 16, rca_),
                zt::kSeverityWarning);
        return kMmcNoResponse;
    }
    r1(words);
    diag(3, [&] { return path_ + format(": sending status %08x\n", words[0]); });
    return kMmcShortResponse;
}

uint32_t Component__MMC::busTest(uint32_t, uint32_t, uint32_t*) {
    illegal();
    message(path_ + ": BUSTEST commands unimplemented\n", zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::goInactive(uint32_t, uint32_t, uint32_t*) {
    setState(DISABLED);
    return kMmcNoResponse;
}

uint32_t Component__MMC::setBlockLength(uint32_t, uint32_t argument, uint32_t* words) {
    if ((argument & 0xFFFF) != blockLength_) {
        messagef(zt::kSeverityWarning,
                 "%s: attempt to change BLOCKLEN from 0x%04x to 0x%04x on SD-card which doesn't support it",
                 path_.c_str(), blockLength_, argument & 0xFFFF);
        status_ |= kBlockLengthError;
    }
    return r1(words);
}

uint32_t Component__MMC::readBlocks(uint32_t index, uint32_t argument, uint32_t* words) {
    resetTransfer();
    remaining_ = index == 17 ? 0 : static_cast<int32_t>(blockCount_);
    if (index == 18)
        diag(3, [&] {
            return "MMC_READ_MULTIPLE_BLOCK started; reading " + std::to_string(int64_t(remaining_) + 1) + " blocks\n";
        });
    return startRead(index, argument, words);
}

uint32_t Component__MMC::setBlockCount(uint32_t, uint32_t argument, uint32_t* words) {
    const uint32_t count = argument & 0xFFFF;
    blockCount_ = count == 0 ? 0 : count - 1;
    diag(3, [&] { return path_ + ": SET_BLOCK_COUNT command with argument " + std::to_string(argument) + "\n"; });
    return r1(words);
}

uint32_t Component__MMC::writeBlocks(uint32_t index, uint32_t argument, uint32_t* words) {
    resetTransfer();
    remaining_ = index == 24 ? 0 : static_cast<int32_t>(blockCount_);
    if (index == 25)
        diag(3, [&] {
            return path_ + ": WRITE_MULTIPLE_BLOCK called with BLOCK_COUNT=" + std::to_string(remaining_) + "\n";
        });
    return startWrite(index, argument, words);
}

uint32_t Component__MMC::writeProtectCommand(uint32_t index, uint32_t argument, uint32_t*) {
    illegal();
    message(path_ + format(": WRITE_PROT command %u sent with argument%08x.  These are not supported\n", index,
                           argument),
            zt::kSeverityWarning);
    return kMmcFailed;
}

// The card sends no word of its own; the status is the defined value the host then shows.
uint32_t Component__MMC::nothing(uint32_t, uint32_t, uint32_t* words) {
    words[0] = arrival_ << 9 | status_ | kReadyForData;
    return kMmcShortResponse;
}

uint32_t Component__MMC::classFive(uint32_t index, uint32_t argument, uint32_t*) {
    illegal();
    message(path_ + format(": MMC class 5 command %u (0x%x) reserved for compatibility\n", index, argument),
            zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::statusOnly(uint32_t, uint32_t, uint32_t* words) { return r1(words); }

uint32_t Component__MMC::erase(uint32_t, uint32_t, uint32_t* words) {
    if (isWriteProtected()) {
        message(path_ + ": attempt to call MMC_ERASE on write-protected card\n", zt::kSeverityWarning);
        status_ |= kEraseSkipped;
    }
    return r1(words);
}

uint32_t Component__MMC::unsupported(uint32_t index, uint32_t argument, uint32_t*) {
    illegal();
    message(path_ + ": " + mmcCommandName(index) +
                format(" command not supported; was called with argument %08x\n", argument),
            zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::appSendOpCond(uint32_t, uint32_t, uint32_t* words) {
    if (sdhc_) {
        application_ = false;
        words[0] = ocr_ | 0xC0000000;
    } else {
        words[0] = 0x80000000;
    }
    return kMmcShortResponse;
}

uint32_t Component__MMC::sendScr(uint32_t, uint32_t, uint32_t* words) {
    words[0] = 0;
    if (application_) {
        application_ = false;
        sendBuffer(kScr, sizeof kScr);
    } else {
        handRx(kZeroScr, sizeof kZeroScr);
    }
    return kMmcShortResponse;
}

uint32_t Component__MMC::appCommand(uint32_t, uint32_t, uint32_t* words) {
    application_ = true;
    words[0] = 0x20;
    return kMmcShortResponse;
}

uint32_t Component__MMC::generalCommand(uint32_t, uint32_t argument, uint32_t*) {
    illegal();
    if (diagnostics_ >= 1)
        message(path_ + format(": MMC_GEN_CMD app-specific command called with argument %u.  This is not supported\n",
                               argument),
                zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::manufacturer(uint32_t index, uint32_t argument, uint32_t*) {
    illegal();
    message(path_ + format(": MMC command %u is reserved for manufacturer (0x%x)\n", index, argument),
            zt::kSeverityWarning);
    return kMmcFailed;
}

uint32_t Component__MMC::reserved(uint32_t index, uint32_t argument, uint32_t*) {
    illegal();
    if (diagnostics_ >= 1)
        message(path_ + format(": reserved command %u called with argument %08x.  This is not supported\n", index,
                               argument),
                zt::kSeverityWarning);
    return kMmcFailed;
}

// --- Block transfers ---

void Component__MMC::resetTransfer() {
    diag(3, [&] { return path_ + ": reset_transfer called\n"; });
    remaining_ = 0;
    data_ = nullptr;
    address_ = 0;
    if (state_ != IDLE)
        setState(TRANSFER);
    stopTimer();
    timerState_ = kTimerIdle;
}

bool Component__MMC::checkBlockAddress(uint64_t address) {
    if (!store_) {
        status_ |= kOutOfRange;
        message(path_ + ": No image - returning OUT_OF_RANGE.\n", zt::kSeverityWarning);
        return false;
    }
    if (address % blockLength_ != 0) {
        status_ |= kMisaligned;
        message(path_ + format(": requested device address %" PRIx64 " is not aligned to a %u-byte boundary\n",
                               address, blockLength_),
                zt::kSeverityWarning);
        return false;
    }
    if (usable_ < address + blockLength_) {
        status_ |= kOutOfRange;
        message(path_ + format(": 0x%x (%u)-byte block read starting at 0x%" PRIx64
                               " will end beyond the end of the card at 0x%" PRIx64 "\n",
                               blockLength_, blockLength_, address, usable_),
                zt::kSeverityWarning);
        return false;
    }
    return true;
}

// The block at the current address, or null when the host cannot map it: then the store's
// error is reported, the error is in the status and the transfer ends, handing nothing over.
uint8_t* Component__MMC::block() {
    data_ = store_ ? store_->accessBlock(address_, blockLength_) : nullptr;
    reportStoreError();
    if (!data_) {
        status_ |= kStoreError;
        stopTimer();
        timerState_ = kTimerIdle;
        remaining_ = 0;
        setState(TRANSFER);
    }
    return data_;
}

uint32_t Component__MMC::startRead(uint32_t index, uint32_t argument, uint32_t* words) {
    if (!transition(TRANSFER, DATA, index)) {
        illegal();
        return kMmcNoResponse;
    }
    address_ = sectorAddressing_ ? uint64_t(argument) * blockLength_ : argument;
    if (checkBlockAddress(address_)) {
        diag(3,
             [&] { return path_ + format(": start_rblock with block_offset=%u (%" PRIx64 ")\n", argument, address_); });
        timerState_ = kTimerRead;
        bufferMode_ = false;
        startTimer(kBlockTicks);
        diag(3, [&] { return path_ + ": callback set for " + std::to_string(kBlockTicks) + " ticks\n"; });
    } else {
        setState(TRANSFER);
    }
    return r1(words);
}

uint32_t Component__MMC::startWrite(uint32_t index, uint32_t argument, uint32_t* words) {
    if (isWriteProtected()) {
        message(path_ + ": attempt to write to write-protected card\n", zt::kSeverityWarning);
        status_ |= kWriteProtectViolation;
        return kMmcNoResponse;
    }
    if (!transition(TRANSFER, RECEIVE, index)) {
        illegal();
        return kMmcFailed;
    }
    address_ = sectorAddressing_ ? uint64_t(argument) * blockLength_ : argument;
    diag(3, [&] { return path_ + format(": starting write at offset 0x%" PRIx64 "\n", address_); });
    if (checkBlockAddress(address_)) {
        if (uint8_t* data = block()) {
            timerState_ = kTimerWrite;
            handTx(data, blockLength_);
        }
    } else {
        setState(TRANSFER);
    }
    return r1(words);
}

void Component__MMC::sendBuffer(const uint8_t* buffer, uint32_t length) {
    bufferMode_ = true;
    buffer_ = buffer;
    bufferLength_ = length;
    timerState_ = kTimerRead;
    setState(DATA);
    handRx(buffer, length);
}

void Component__MMC::handRx(const uint8_t* data, uint32_t length) {
    if (store_)
        store_->lend(data);
    auto& rx = port()[proto::MMC_Protocol::Rx];
    if (rx.isBound())
        rx(data, length);
}

void Component__MMC::handTx(uint8_t* data, uint32_t length) {
    if (store_)
        store_->lend(data);
    auto& tx = port()[proto::MMC_Protocol::Tx];
    if (tx.isBound())
        tx(data, length);
}

void Component__MMC::readStep() {
    if (bufferMode_) {
        diag(3, [&] {
            return format("advance-read-state in mode READ_FROM_BUFFER\nSending %u (0x%x) bytes starting at HOST:%p\n",
                          bufferLength_, bufferLength_, static_cast<const void *>(buffer_));
        });
        handRx(buffer_, bufferLength_);
        return;
    }
    if (!block())
        return;
    diag(3, [&] {
        return format("advance-read-state: multiple_blocks=%d block_offset=0x%08" PRIx64 ", calling Rx() now\n",
                      remaining_, address_);
    });
    if (diagnostics_ >= 4)
        dump(address_, data_, blockLength_);
    handRx(data_, blockLength_);
}

void Component__MMC::receiveReady() {
    diag(3, [&] { return path_ + ": RX-rdy called\n"; });
    if (state_ != DATA)
        return;
    if (remaining_ > 0) {
        --remaining_;
        address_ += blockLength_;
        diag(3, [&] {
            return (diagnostics_ >= 4 ? path_ + ": starting timer to read next block; " : std::string()) +
                   format("multiple_blocks=%d now; block offset is now 0x%" PRIx64 "\n", remaining_, address_);
        });
        if (checkBlockAddress(address_)) {
            startTimer(kBlockTicks);
        } else {
            diag(1, [&] {
                return path_ + format(": block_offset 0x%" PRIx64
                                      " has hit end of buffer; forcing state back from DATA -> TRANSFER",
                                      address_);
            });
            setState(TRANSFER);
            timerState_ = kTimerIdle;
        }
        return;
    }
    diag(3, [&] { return path_ + format(": DATA -> TRANSFER at end of last block (addr=0x%" PRIx64 ")\n", address_); });
    setState(TRANSFER);
    timerState_ = kTimerIdle;
}

void Component__MMC::transmitDone() {
    if (state_ != RECEIVE)
        return;
    if (remaining_ > 0) {
        diag(3, [&] { return path_ + ": starting timer to write back data block\n"; });
        startTimer(kBlockTicks);
        return;
    }
    diag(3, [&] {
        return path_ + format(": RECEIVE -> TRANSFER at end of last block (addr=0x%016" PRIx64 ")\n", address_);
    });
    setState(TRANSFER);
    timerState_ = kTimerIdle;
}

void Component__MMC::writeStep() {
    if (remaining_ == 0)
        message(path_ + ": advance_writeToCard called with multiple_blocks=0\n", zt::kSeverityFatal);
    diag(3, [&] {
        return format("advance_writeToCard_state called; multiple_blocks=%d and block_offset=0x%" PRIx64 "\n",
                      remaining_, address_);
    });
    const uint64_t written = address_;
    address_ += blockLength_;
    if (!checkBlockAddress(address_)) {
        message(format("advance_writeToCard_state: next block address 0x%" PRIx64
                       " not valid: forcing state back to TRANSFER\n",
                       address_),
                zt::kSeverityWarning);
        stopTimer();
        setState(TRANSFER);
        timerState_ = kTimerIdle;
        return;
    }
    --remaining_;
    if (diagnostics_ >= 4 && data_)
        dump(written, data_, blockLength_);
    if (!block())
        return;
    diag(2, [&] {
        return format("advance_writeToCard_state: next block at %p multiple_blocks=%d\n", static_cast<void *>(data_),
                      remaining_);
    });
    handTx(data_, blockLength_);
}

void Component__MMC::startTimer(uint32_t ticks) {
    diag(4, [&] { return path_ + ": start_timer\n"; });
    if (boolParameter("p_fast_access")) {
        timerExpired();
        return;
    }
    auto& set = timer()[proto::TimerControl::set];
    if (set.isBound())
        set(ticks);
}

void Component__MMC::stopTimer() {
    diag(4, [&] { return path_ + ": stop_timer\n"; });
    auto& isSet = timer()[proto::TimerControl::isSet];
    if (timerState_ == kTimerWrite && isSet.isBound() && isSet()) {
        diag(3, [&] {
            return format("Flushing block at %p multiple_blocks=%d now (actually doing nothing except dump)\n",
                          static_cast<void *>(data_), remaining_);
        });
        if (diagnostics_ >= 4 && data_)
            dump(address_, data_, blockLength_);
    }
    auto& cancel = timer()[proto::TimerControl::cancel];
    if (cancel.isBound())
        cancel();
}

uint32_t Component__MMC::timerExpired() {
    if (timerState_ == kTimerRead)
        readStep();
    else if (timerState_ == kTimerWrite)
        writeStep();
    else
        message(path_ + ": In timer handler, unexpected state " + std::to_string(timerState_) + "\n",
                zt::kSeverityWarning);
    return 0;
}

void Component__MMC::dump(uint64_t address, const uint8_t* data, uint32_t length) {
    std::string text = format("(dump at device offset %16" PRIx64 ")\n", address);
    for (uint32_t row = 0; row < length / 16; ++row) {
        const uint8_t* bytes = data + 16 * row;
        text += format("%016" PRIx64 ":", address + 16 * row);
        for (uint32_t i = 0; i < 16; ++i)
            text += format(i == 8 ? "  %02x" : " %02x", bytes[i]);
        text += " | ";
        for (uint32_t i = 0; i < 16; ++i)
            text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '.';
        text += " |\n";
    }
    message(text, zt::kSeverityInfo);
}

zt::ComponentFactory* MMC_ComponentFactoryClass_new() { return newGeneratedFactory<Component__MMC, kMMC>(); }

} // namespace Tovo4_RD_Halvard_NMS
