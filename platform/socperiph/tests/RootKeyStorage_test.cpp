#include "platform/socperiph/RootKeyStorage.h"
#include "SocTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;
using Storage = Component__RootKeyStorage;

constexpr const char* kPublic = "1a2b3c4d 5e6f7a8b 9c1d2e3f 4a5b6c7d 8e9f1a2b 3c4d5e6f 7a8b9c1d 2e3f4a5b";
constexpr const char* kPrivate = "deadbeef cafef00d 01234567 89abcdef 0badc0de 5ca1ab1e feedface 76543210";
constexpr const char* kUnique = "9f8e7d6c 5b4a3928 1716f5e4 d3c2b1a9";
constexpr const char* kSymmetric = "c0ffee00 11111111 22222222 33333333";

TEST(RootKeyStorage, ParsersTakeOnlyTheirFormsAndKeepWhatTheyTookBeforeAFault) {
    struct Case {
        const char* name;
        bool hex;
        uint32_t bits;
        const char* text;
        bool ok;
        std::vector<uint32_t> words; // most significant first
    } cases[] = {
        {"canonical words", false, 128, "9f8e7d6c 5b4a3928 1716f5e4 d3c2b1a9", true,
         {0x9f8e7d6c, 0x5b4a3928, 0x1716f5e4, 0xd3c2b1a9}},
        {"upper-case words", false, 128, "9F8E7D6C 5B4A3928 1716F5E4 D3C2B1A9", true,
         {0x9f8e7d6c, 0x5b4a3928, 0x1716f5e4, 0xd3c2b1a9}},
        {"short words fill the length", false, 128, "1 2345678 9abcdef0 12345678 9abcde", false, {}},
        {"a tab for a space gives too few pieces", false, 128, "9f8e7d6c\t5b4a3928 1716f5e4 d3c2b1a9", false, {}},
        {"two spaces are one character too many", false, 128, "9f8e7d6c  5b4a3928 1716f5e4 d3c2b1a9", false, {}},
        {"an empty piece has no word", false, 128, "9f8e7d6c 5b4a392  1716f5e4 d3c2b1a9", false,
         {0x9f8e7d6c, 0x5b4a392}},
        {"a piece of nine digits has no word", false, 128, "9f8e7d6c5 b4a3928 1716f5e4 d3c2b1a9", false, {}},
        {"a non-hex digit stops the key", false, 128, "9f8e7d6c 5b4a392g 1716f5e4 d3c2b1a9", false, {0x9f8e7d6c}},
        {"the empty text", false, 256, "", false, {}},
        {"byte stream", true, 128, "00112233445566778899aabbccddeeff", true,
         {0xffeeddcc, 0xbbaa9988, 0x77665544, 0x33221100}},
        {"upper-case byte stream", true, 128, "00112233445566778899AABBCCDDEEFF", true,
         {0xffeeddcc, 0xbbaa9988, 0x77665544, 0x33221100}},
        {"31 characters", true, 128, "0112233445566778899aabbccddeeff", false, {}},
        {"33 characters", true, 128, "000112233445566778899aabbccddeeff", false, {}},
        {"a non-hex chunk stops the key", true, 128, "00112233445566778899aabbccddeexx", false, {}},
        {"a non-hex first chunk keeps the later three", true, 128, "0011223z445566778899aabbccddeeff", false,
         {0xffeeddcc, 0xbbaa9988, 0x77665544}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Storage::Key key;
        const bool ok = c.hex ? Storage::parseKeyHex(c.bits, c.text, key) : Storage::parseKeyWords(c.bits, c.text, key);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(std::vector<uint32_t>(key.words.begin(), key.words.begin() + key.count), c.words);
        // A short key reads 0 past what it holds.
        EXPECT_EQ(key.entry(c.bits / 32 - 1), c.words.size() == c.bits / 32 ? c.words.back() : 0u);
        EXPECT_EQ(key.entry(1000), 0u);
    }
}

TEST(RootKeyStorage, RegistersServeTheKeysLeastSignificantWordFirst) {
    Block b(&RootKeyStorage_ComponentFactoryClass_new, "keyStorage",
            {{"private_key", kPrivate}, {"ss_key", kSymmetric}, {"hw_unique_key_hex", "00112233445566778899aabbccddeeff"}});
    b.start();
    struct Case {
        uint32_t offset;
        uint32_t width;
        uint32_t expected;
    } cases[] = {
        {0x000, 4, 0x2e3f4a5b}, {0x01C, 4, 0x1a2b3c4d}, {0x020, 4, 0x33221100}, {0x02C, 4, 0xffeeddcc},
        {0x030, 4, 0x33333333}, {0x03C, 4, 0xc0ffee00}, {0x040, 4, 0},          {0x044, 4, 0x76543210},
        {0x060, 4, 0xdeadbeef}, {0x064, 4, 0},          {0xFD0, 4, 0x04},       {0xFE0, 4, 0xA8},
        {0xFE8, 4, 0x0B},       {0xFEC, 4, 0},          {0xFFC, 4, 0xB1},       {0xFD4, 4, 0},
        {0x001, 1, 0x4a},       {0x002, 2, 0x2e3f},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(b.access(true, c.offset, c.width, value), Tx_Result::OK) << std::hex << c.offset;
        EXPECT_EQ(value, c.expected) << std::hex << c.offset;
    }
    EXPECT_EQ(b.texts(zt::kSeverityInfo),
              (std::vector<std::string>{"keyStorage: read from invalid address 0x040: RAZ \n",
                                        "keyStorage: read from invalid address 0x064: RAZ \n",
                                        "keyStorage: read from invalid address 0xfd4: RAZ \n"}));
    uint64_t value = 0x12;
    EXPECT_EQ(b.access(true, 0x001, 2, value), Tx_Result::SLVERR);
    EXPECT_EQ(b.access(true, 0x000, 8, value), Tx_Result::SLVERR);
    EXPECT_EQ(b.access(false, 0x000, 1, value), Tx_Result::SLVERR);
    EXPECT_TRUE(b.texts(zt::kSeverityWarning).empty()) << "refused accesses say nothing";
    EXPECT_EQ(b.write(0x000, 0x12345678), Tx_Result::OK);
    EXPECT_EQ(b.read(0x000), 0x2e3f4a5bu);
    EXPECT_EQ(b.texts(zt::kSeverityWarning),
              std::vector<std::string>{"keyStorage: write of 0x12345678 to 0x0 ignored\n"});
    // The debugger's view: 24 key registers, the top public word keeping its text.
    std::vector<std::string> names = b.device.viewNames();
    ASSERT_GE(names.size(), 24u);
    EXPECT_EQ(names[0], "VL_PUB_KEY_HASH_0");
    EXPECT_EQ(names[23], "END_KEY_7");
    EXPECT_STREQ(b.device.viewInfos["VL_PUB_KEY_HASH_7"].description, "Trusted Public Key bits 255:223");
    EXPECT_STREQ(b.device.viewInfos["END_KEY_7"].description, "Private Endorsement Key bits 255:224");
    EXPECT_EQ(b.device.viewRead("END_KEY_0"), 0x76543210u);
}

TEST(RootKeyStorage, VersionsAndTheirWarnings) {
    struct Case {
        const char* version;
        const char* ssKey;
        bool symmetricServed;
        std::vector<std::string> warnings;
    } cases[] = {
        {"r1", kSymmetric, true, {}},
        {"r0", "not a key", false,
         {"keyStorage: parameters 'ss_key' and 'ss_key_hex' ignored as model version is r0.\n"}},
        {"R1", kSymmetric, true,
         {"keyStorage: parameter 'version' has not been initialised to a valid argument. Valid version arguments "
          "include r0 and r1. Version R1 supplied. Will default to r1.\n"}},
        {"%s%n", kSymmetric, true,
         {"keyStorage: parameter 'version' has not been initialised to a valid argument. Valid version arguments "
          "include r0 and r1. Version %s%n supplied. Will default to r1.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Block b(&RootKeyStorage_ComponentFactoryClass_new, "keyStorage", {{"version", c.version}, {"ss_key", c.ssKey}});
        b.start();
        EXPECT_EQ(b.texts(zt::kSeverityWarning), c.warnings);
        EXPECT_TRUE(b.texts(zt::kSeverityFatal).empty());
        EXPECT_EQ(b.read(0x03C), c.symmetricServed ? 0xc0ffee00u : 0u);
        EXPECT_EQ(b.texts(zt::kSeverityInfo).size(), c.symmetricServed ? 0u : 1u);
    }
}

TEST(RootKeyStorage, AMalformedKeyIsFatalWithItsFormsTextAndReadsZeroWhereItHasNoWords) {
    Block b(&RootKeyStorage_ComponentFactoryClass_new, "keyStorage",
            {{"public_key", "not a key"},
             {"private_key_hex", "0011"},
             {"hw_unique_key", "9f8e7d6c 5b4a392  1716f5e4 d3c2b1a9"},
             {"ss_key", kSymmetric},
             {"ss_key_hex", ""}});
    b.start();
    EXPECT_EQ(b.texts(zt::kSeverityFatal),
              (std::vector<std::string>{"keyStorage: public_key must be 32-bit hex words, separated by spaces\n",
                                        "keyStorage: hw_unique_key must be 4 32-bit hex words, separated by spaces\n",
                                        "keyStorage: private_key_hex must be a little endian hex byte stream\n"}));
    EXPECT_EQ(b.read(0x000), 0u);
    EXPECT_EQ(b.read(0x02C), 0x9f8e7d6cu) << "the words taken before the fault stay";
    EXPECT_EQ(b.read(0x028), 0x5b4a392u);
    EXPECT_EQ(b.read(0x020), 0u);
    EXPECT_EQ(b.read(0x060), 0u);
    EXPECT_EQ(b.read(0x030), 0x33333333u) << "the keys after a failing one still load";
}

// Only the public key is ever printed; the secret ones are named and redacted.
TEST(RootKeyStorage, DiagnosticOutputPrintsThePublicKeyOnly) {
    Block b(&RootKeyStorage_ComponentFactoryClass_new, "keyStorage",
            {{"diagnostics", "4"}, {"private_key", kPrivate}, {"ss_key", kSymmetric}, {"hw_unique_key", kUnique}});
    testing::internal::CaptureStdout();
    b.start();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Value[0] = 1a2b3c4d=> 1a2b3c4d\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Value[7] = 2e3f4a5b=> 2e3f4a5b\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Value[3] = <redacted>\n"), std::string::npos) << out;
    std::string all = out;
    for (const Message& m : b.messages)
        all += m.text;
    for (const char* secret : {"deadbeef", "76543210", "c0ffee00", "9f8e7d6c", "d3c2b1a9"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " printed in:\n" << all;
    EXPECT_EQ(b.texts(zt::kSeverityInfo),
              (std::vector<std::string>{
                  "keyStorage: Public Key is 0x 1a2b3c4d 5e6f7a8b 9c1d2e3f 4a5b6c7d 8e9f1a2b 3c4d5e6f 7a8b9c1d "
                  "2e3f4a5b\n",
                  "keyStorage: Hardware Unique Key is <redacted>\n",
                  "keyStorage: Private Endorsement Key is <redacted>\n", "keyStorage: Secret Symmetric Key is <redacted>\n"}));
    b.messages.clear();
    (void)kPublic;
    EXPECT_EQ(b.read(0x100), 0u);
    EXPECT_EQ(b.texts(zt::kSeverityInfo),
              (std::vector<std::string>{"keyStorage: read from 0x100\n",
                                        "keyStorage: read from invalid address 0x100: RAZ \n"}));
}

} // namespace
