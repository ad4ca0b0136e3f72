#pragma once
// The trusted root-key storage: a read-only block through which software reads four keys fixed
// when the platform starts. The keys come from parameters, as 32-bit words or as a
// little-endian byte stream, parsed once at init. Only the public key is ever printed.

#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/socperiph/SocRegisterBlock.h"

#include <array>
#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__RootKeyStorage : public zt::DescriptorComponent {
public:
    // Most significant word first, as the texts give them; a failed parse leaves fewer words
    // than the key has, and the missing ones read 0.
    struct Key {
        std::array<uint32_t, 8> words{};
        uint32_t count = 0;

        void append(uint32_t word) {
            if (count < words.size())
                words[count++] = word;
        }
        uint32_t entry(uint32_t index) const { return index < count && index < words.size() ? words[index] : 0; }
    };

    // One family of key registers: `words` registers from `base`, bits 31:0 first.
    struct KeyFamily {
        const char* registerPrefix;
        uint32_t base;
        uint32_t words;
        const char* label;       // of the registers' descriptions
        const char* printLabel;  // of the key in messages
        const char* wordsParameter;
        const char* hexParameter;
        const char* wordsFailure;
        const char* hexFailure;
        bool secret;
        const char* topDescription; // the most significant register's own text
    };
    static const KeyFamily kFamilies[4];

    Component__RootKeyStorage(const std::string& instanceName, zt::SimulationContext* context,
                              const zt::Params& params);
    ~Component__RootKeyStorage() override;

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void initKeys();
    void describeRegisters(zt::DebugRegisterTables& tables);

    // What the parsers print on standard output for each word they take.
    enum class ValueLines : uint8_t { None, Shown, Redacted };
    // False when the text is not of the form; words appended so far stay.
    static bool parseKeyWords(uint32_t bits, const std::string& text, Key& key, ValueLines lines = ValueLines::None);
    static bool parseKeyHex(uint32_t bits, const std::string& text, Key& key, ValueLines lines = ValueLines::None);
    static bool isHexString(const std::string& text);

private:
    void loadKey(const KeyFamily& family, Key& key);
    void printKey(const KeyFamily& family, const Key& key);

    RegisterBlockMessages messages_;
    bool versionR1_ = true;
    std::array<Key, 4> keys_; // in the order of kFamilies
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* RootKeyStorage_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
