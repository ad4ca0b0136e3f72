#include "platform/socperiph/RootKeyStorage.h"

#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Storage = Component__RootKeyStorage;

constexpr const char* kType = "RootKeyStorage";
constexpr IdentificationBytes kIdentification{0x04, {0xA8, 0xB0, 0x0B, 0x00}};
constexpr uint32_t kSecretSymmetric = 2; // the family only version r1 has
constexpr const char* kWordKey256 = "1a2b3c4d 5e6f7a8b 9c1d2e3f 4a5b6c7d 8e9f1a2b 3c4d5e6f 7a8b9c1d 2e3f4a5b";
constexpr const char* kWordKey128 = "9f8e7d6c 5b4a3928 1716f5e4 d3c2b1a9";

Storage& storage(zt::DescriptorComponent& c) { return static_cast<Storage&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { storage(c).initKeys(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { storage(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    using vuruvi::DOVI_PARAM_INT;
    using vuruvi::DOVI_PARAM_STRING;
    using zt::ParameterStorage;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Trusted Root-Key Storage unit";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, true, 0x10000001, ParameterStorage::U32},
        {"version", DOVI_PARAM_STRING, 0, kMin, kMax, "r1",
         "Version of the model functionality. Valid values are r0 and r1.", false, false, 0x10000008,
         ParameterStorage::String},
        {"public_key", DOVI_PARAM_STRING, 0, kMin, kMax, kWordKey256, "Public Key (256-bit, 8 hex words)", false,
         false, 0x100001B5, ParameterStorage::String},
        {"hw_unique_key", DOVI_PARAM_STRING, 0, kMin, kMax, kWordKey128, "Hardware Unique Key (128-bit, 4 hex words)",
         false, false, 0x100001B3, ParameterStorage::String},
        {"private_key", DOVI_PARAM_STRING, 0, kMin, kMax, kWordKey256,
         "Private Endorsement Key (256-bit, 8 hex words)", false, false, 0x100001B4, ParameterStorage::String},
        {"ss_key", DOVI_PARAM_STRING, 0, kMin, kMax, kWordKey128, "Secret Symmetric Key (128-bit, 4 hex words)",
         false, false, 0x100001BE, ParameterStorage::String},
        {"public_key_hex", DOVI_PARAM_STRING, 0, kMin, kMax, "",
         "Public Key (256-bit, little-endian hex byte stream)", false, false, 0x100001BF, ParameterStorage::String},
        {"hw_unique_key_hex", DOVI_PARAM_STRING, 0, kMin, kMax, "",
         "Hardware Unique Key (128-bit, little-endian hex byte stream)", false, false, 0x100001C0,
         ParameterStorage::String},
        {"private_key_hex", DOVI_PARAM_STRING, 0, kMin, kMax, "",
         "Private Key (256-bit, little-endian hex byte stream)", false, false, 0x100001C1, ParameterStorage::String},
        {"ss_key_hex", DOVI_PARAM_STRING, 0, kMin, kMax, "",
         "Secret Symmetric Key (128-bit, little-endian hex byte stream)", false, false, 0x100001C2,
         ParameterStorage::String},
    };
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>}, {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"pvbusslave", &busSlaveFactory, childFilterSettings(kType, "pvbusslave"),
                   childFilter(kType, "pvbusslave")}};
    d.connections = {{"devud_s", "pvbusslave.devud_s"}, {"pvbusslave.device", "device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kRootKeyStorage = describe();

// The register view: every family's registers in offset order, bits 31:0 first.
const std::vector<DebugViewRow> kView = [] {
    std::vector<DebugViewRow> view;
    for (const Storage::KeyFamily& f : Storage::kFamilies)
        for (uint32_t j = 0; j < f.words; ++j) {
            const std::string bits = std::to_string(32 * j + 31) + ":" + std::to_string(32 * j);
            const bool top = j + 1 == f.words && f.topDescription;
            view.push_back({keepText(f.registerPrefix + std::to_string(j)), f.base + 4 * j,
                            top ? f.topDescription : keepText(std::string(f.label) + " bits " + bits),
                            vuruvi::DOVI_REG_READ_ONLY});
        }
    return view;
}();

void printValueLine(Storage::ValueLines lines, uint32_t index, const std::string& piece, uint32_t value) {
    if (lines == Storage::ValueLines::Shown)
        std::printf("Value[%u] = %s=> %x\n", index, piece.c_str(), value);
    else if (lines == Storage::ValueLines::Redacted)
        std::printf("Value[%u] = <redacted>\n", index);
}

} // namespace

// The private endorsement key starts one word after the symmetric key's end: 0x040 is a hole.
const Storage::KeyFamily Storage::kFamilies[4] = {
    {"VL_PUB_KEY_HASH_", 0x000, 8, "Trusted Public Key", "Public Key", "public_key", "public_key_hex",
     ": public_key must be 32-bit hex words, separated by spaces\n",
     ": public_key_hex must be a little endian hex byte stream\n", false, "Trusted Public Key bits 255:223"},
    {"HU_KEY_", 0x020, 4, "Hardware Unique Key", "Hardware Unique Key", "hw_unique_key", "hw_unique_key_hex",
     ": hw_unique_key must be 4 32-bit hex words, separated by spaces\n",
     ": hw_unique_key_hex must be a little endian hex byte stream\n", true, nullptr},
    {"SSK_KEY_", 0x030, 4, "Secret Symmetric Key", "Secret Symmetric Key", "ss_key", "ss_key_hex",
     ": ss_key must be 4 32-bit hex words, separated by spaces\n",
     ": ss_key_hex must be a little endian hex byte stream\n", true, nullptr},
    {"END_KEY_", 0x044, 8, "Private Endorsement Key", "Private Endorsement Key", "private_key", "private_key_hex",
     ": private_key must be 8 32-bit hex words, separated by spaces\n",
     ": private_key_hex must be a little endian hex byte stream\n", true, nullptr},
};

Component__RootKeyStorage::Component__RootKeyStorage(const std::string& instanceName, zt::SimulationContext* context,
                                                     const zt::Params& params)
    : zt::DescriptorComponent(kRootKeyStorage, instanceName.c_str(), context, params),
      messages_(*this),
      access_(zt::registers::DeviceRegisters::of<Storage, &Storage::readRegister, &Storage::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Storage, &Storage::readRegister, &Storage::writeRegister>(*this)) {
    messages_.setDiagnostics(intParameter("diagnostics"));
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
}

Component__RootKeyStorage::~Component__RootKeyStorage() = default;

uint32_t Component__RootKeyStorage::readRegister(uint32_t offset) {
    messages_.traceRead(offset);
    uint32_t value = 0;
    if (kIdentification.read(offset, value))
        return value;
    for (uint32_t k = 0; k < 4; ++k) {
        const KeyFamily& f = kFamilies[k];
        if (offset < f.base || offset >= f.base + 4 * f.words || offset % 4 != 0)
            continue;
        if (k == kSecretSymmetric && !versionR1_)
            break;
        return keys_[k].entry(f.words - 1 - (offset - f.base) / 4);
    }
    messages_.invalidRead(offset);
    return 0;
}

void Component__RootKeyStorage::writeRegister(uint32_t offset, uint32_t value) {
    messages_.traceWrite(offset, value);
    messages_.ignoredWrite(offset, value);
}

void Component__RootKeyStorage::initKeys() {
    messages_.setDiagnostics(intParameter("diagnostics"));
    const std::string& version = stringParameter("version");
    versionR1_ = version != "r0";
    if (version != "r0" && version != "r1")
        messagef(zt::kSeverityWarning,
                 "%s: parameter 'version' has not been initialised to a valid argument. Valid version arguments "
                 "include r0 and r1. Version %s supplied. Will default to r1.\n",
                 messages_.path().c_str(), version.c_str());
    // Public, hardware unique, private, then the symmetric key.
    for (uint32_t k : {0u, 1u, 3u, 2u}) {
        keys_[k] = Key();
        if (k == kSecretSymmetric && !versionR1_)
            continue;
        loadKey(kFamilies[k], keys_[k]);
    }
    if (!versionR1_)
        messagef(zt::kSeverityWarning, "%s: parameters 'ss_key' and 'ss_key_hex' ignored as model version is r0.\n",
                 messages_.path().c_str());
}

void Component__RootKeyStorage::loadKey(const KeyFamily& family, Key& key) {
    const uint32_t bits = family.words * 32;
    const ValueLines lines = messages_.diagnostics() != 4 ? ValueLines::None
                             : family.secret              ? ValueLines::Redacted
                                                          : ValueLines::Shown;
    const std::string& hex = stringParameter(family.hexParameter);
    const bool hexForm = !hex.empty();
    const bool parsed = hexForm ? parseKeyHex(bits, hex, key, lines)
                                : parseKeyWords(bits, stringParameter(family.wordsParameter), key, lines);
    if (!parsed)
        messagef(zt::kSeverityFatal, "%s%s", messages_.path().c_str(),
                 hexForm ? family.hexFailure : family.wordsFailure);
    else if (messages_.diagnostics() != 0)
        printKey(family, key);
}

void Component__RootKeyStorage::printKey(const KeyFamily& family, const Key& key) {
    if (family.secret) {
        messagef(zt::kSeverityInfo, "%s: %s is <redacted>\n", messages_.path().c_str(), family.printLabel);
        return;
    }
    std::string words;
    char word[16];
    for (uint32_t i = 0; i < key.count; ++i) {
        std::snprintf(word, sizeof word, " %x", key.words[i]);
        words += word;
    }
    messagef(zt::kSeverityInfo, "%s: %s is 0x%s\n", messages_.path().c_str(), family.printLabel, words.c_str());
}

bool Component__RootKeyStorage::isHexString(const std::string& text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// A piece must be one to eight hexadecimal digits: an empty one or a longer one has no word.
bool Component__RootKeyStorage::parseKeyWords(uint32_t bits, const std::string& text, Key& key, ValueLines lines) {
    const uint32_t n = bits / 32;
    if (text.size() != 9 * n - 1)
        return false;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t space; (space = text.find(' ', start)) != std::string::npos; start = space + 1)
        pieces.push_back(text.substr(start, space - start));
    pieces.push_back(text.substr(start));
    if (pieces.size() < n)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const std::string& piece = pieces[i];
        if (piece.empty() || piece.size() > 8 || !isHexString(piece))
            return false;
        const uint32_t value = static_cast<uint32_t>(std::strtoul(piece.c_str(), nullptr, 16));
        key.append(value);
        printValueLine(lines, i, piece, value);
    }
    return true;
}

bool Component__RootKeyStorage::parseKeyHex(uint32_t bits, const std::string& text, Key& key, ValueLines lines) {
    const uint32_t n = bits / 32;
    if (text.size() != 8 * n)
        return false;
    for (uint32_t k = 0; k < n; ++k) {
        const std::string chunk = text.substr(text.size() - 8 * (k + 1), 8);
        if (!isHexString(chunk))
            return false;
        const uint32_t value = __builtin_bswap32(static_cast<uint32_t>(std::strtoul(chunk.c_str(), nullptr, 16)));
        key.append(value);
        printValueLine(lines, k, chunk, value);
    }
    return true;
}

void Component__RootKeyStorage::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* RootKeyStorage_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__RootKeyStorage, kRootKeyStorage>();
}

} // namespace Tovo4_RD_Halvard_NMS
