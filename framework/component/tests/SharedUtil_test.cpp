#include "framework/component/SharedUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <sstream>

using zt::Params;

TEST(GetOr, TypedReadsAndDefaults)
{
    const Params set{{"hex", "0x10"}, {"yes", "TRUE"}, {"zero", "0"},   {"no", "no"},
                     {"off", "False"}, {"empty", ""},   {"wide", "0x100000005"},
                     {"text", "abc"}};

    EXPECT_EQ(zt::Params::getOr(set, "hex", 7u), 16u);
    EXPECT_EQ(zt::Params::getOr(set, "yes", 7u), 1u);
    EXPECT_EQ(zt::Params::getOr(set, "absent", 7u), 7u);

    EXPECT_EQ(zt::Params::getOr(set, "wide", std::int32_t{0}), 5);  // low 32 bits
    EXPECT_EQ(zt::Params::getOr(set, "yes", std::int32_t{0}), 1);
    EXPECT_EQ(zt::Params::getOr(set, "absent", std::int32_t{-3}), -3);

    EXPECT_EQ(zt::Params::getOr(set, "wide", std::uint64_t{0}), 0x100000005u);
    EXPECT_EQ(zt::Params::getOr(set, "absent", ~std::uint64_t{0}), ~std::uint64_t{0});

    struct BoolCase {
        const char* name;
        bool fallback, value;
    } bools[] = {
        {"zero", true, false}, {"off", true, false},  {"empty", true, false},
        {"no", true, false},   {"text", false, true}, {"absent", true, true},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zt::Params::getOr(set, c.name, c.fallback), c.value);
    }

    EXPECT_EQ(zt::Params::getOr(set, "text", "dflt"), "abc");
    EXPECT_EQ(zt::Params::getOr(set, "absent", "dflt"), "dflt");
    EXPECT_EQ(zt::Params::getOr(set, "absent", std::string("moved")), "moved");
    EXPECT_EQ(set.size(), 8u);  // reading inserted nothing
}

TEST(HexWriters, FormatsAndKeepsStreamState)
{
    struct Case {
        const char* name;
        void (*write)(std::ostream&);
        const char* text;
    } cases[] = {
        {"hex32", [](std::ostream& o) { write_hex32(o, 0x1A); }, "0x0000001a"},
        {"hex32 full", [](std::ostream& o) { write_hex32(o, 0xDEADBEEF); }, "0xdeadbeef"},
        {"padded 2", [](std::ostream& o) { o << HexPadded32{0x1A, 2}; }, "0x1a"},
        {"padded 1", [](std::ostream& o) { o << HexPadded32{0x1A, 1}; }, "0x1a"},
        {"padded zero", [](std::ostream& o) { o << HexPadded32{0, 4}; }, "0x0000"},
        {"padded 64", [](std::ostream& o) { o << HexPadded64{0xABCDEF0123ULL, 12}; },
         "0x00abcdef0123"},
        {"padded 64 wide value", [](std::ostream& o) { write_hex64_padded(o, {~0ULL, 4}); },
         "0xffffffffffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        c.write(out);
        EXPECT_EQ(out.str(), c.text);
        out << 42 << ' ' << 7;  // still decimal, no padding
        EXPECT_EQ(out.str(), std::string(c.text) + "42 7");
    }
}

TEST(HexWriters, IgnoreCaseBaseAndAdjustmentOfTheStream)
{
    std::ostringstream out;
    out << std::uppercase << std::showbase << std::left << std::setfill('*') << std::oct;
    const auto flags = out.flags();
    write_hex32(out, 0xAB);
    out << HexPadded64{0xC, 3};
    EXPECT_EQ(out.str(), "0x000000ab0x00c");
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.fill(), '*');

    // A width set by the caller for the next item survives the call.
    out.str("");
    out << std::setw(6);
    write_hex32(out, 1);
    EXPECT_EQ(out.width(), 6);
}

TEST(Rand48, FourStepsOfTheLibcGenerator)
{
    // The rand48 family of the C library steps the same generator: nrand48 returns bits 47-17
    // and jrand48 bits 47-16 of the new state.
    for (std::uint64_t seed : {0ULL, 1ULL, 0x1234ABCD330EULL, 0xFFFFFFFFFFFFULL}) {
        SCOPED_TRACE(seed);
        unsigned short x[3] = {static_cast<unsigned short>(seed),
                               static_cast<unsigned short>(seed >> 16),
                               static_cast<unsigned short>(seed >> 32)};
        const std::uint64_t b62_32 = static_cast<std::uint64_t>(nrand48(x));
        const std::uint64_t b63 = (static_cast<std::uint32_t>(jrand48(x)) >> 15) & 1;
        const std::uint64_t b30_0 = static_cast<std::uint64_t>(nrand48(x));
        const std::uint64_t b31 = (static_cast<std::uint32_t>(jrand48(x)) >> 15) & 1;
        const std::uint64_t libcState =
            x[0] | static_cast<std::uint64_t>(x[1]) << 16 | static_cast<std::uint64_t>(x[2]) << 32;

        std::uint64_t state = seed;
        EXPECT_EQ(rand48_next_u64(state), b63 << 63 | b62_32 << 32 | b31 << 31 | b30_0);
        EXPECT_EQ(state, libcState);
    }
}

TEST(Rand48, SameStateSameSequenceAndHighBitsIgnored)
{
    std::uint64_t a = 0x5EED, b = 0x5EED | 0xABCD000000000000ULL;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rand48_next_u64(a), rand48_next_u64(b));
    EXPECT_EQ(a, b);
    EXPECT_LT(a, 1ULL << 48);
}

TEST(RangeValueMap, StartsWithTheDefaultAtZero)
{
    const RangeValueMap plain(5);
    EXPECT_EQ(plain.defaultValue, 5);
    EXPECT_FALSE(plain.hasSecondValue);
    EXPECT_EQ(plain.secondValue, 0);
    EXPECT_EQ(plain.ranges, (std::map<std::uint64_t, std::int32_t>{{0, 5}}));

    const RangeValueMap both(-1, 0);
    EXPECT_TRUE(both.hasSecondValue);
    EXPECT_EQ(both.secondValue, 0);
    EXPECT_EQ(both.ranges, (std::map<std::uint64_t, std::int32_t>{{0, -1}}));
}

TEST(BitFunctions, LengthAndFieldExtraction)
{
    struct LengthCase {
        std::uint64_t value;
        unsigned bits;
    } lengths[] = {{0, 0}, {1, 1}, {0xFF, 8}, {0x100, 9}, {0xFFFFFFFF, 32},
                   {1ULL << 32, 33}, {1ULL << 63, 64}, {~0ULL, 64}};
    for (const LengthCase& c : lengths) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(bit_length64(c.value), c.bits);
    }

    const std::uint64_t v = 0xFEDCBA9876543210ULL;
    struct FieldCase {
        std::uint64_t value;
        unsigned msb, lsb;
        std::uint64_t field;
    } fields[] = {
        {0x3C, 5, 2, 0xF},
        {v, 63, 0, v},               // whole word
        {v, 67, 4, v >> 4},          // msb == lsb + 63: everything above lsb
        {v, 7, 4, 0x1},
        {v, 63, 60, 0xF},
        {v, 0, 0, 0},
        {v, 32, 32, 0},
        {v, 35, 32, 0x8},
        {v, 71, 68, 0x1},            // shift counts modulo 64
        {v, 3, 4, 0},                // empty field
    };
    for (const FieldCase& c : fields) {
        SCOPED_TRACE(testing::Message() << c.msb << ":" << c.lsb);
        EXPECT_EQ(extract_bit_field(c.value, c.msb, c.lsb), c.field);
    }
}
