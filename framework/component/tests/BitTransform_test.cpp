#include "framework/component/BitTransform.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zt;

namespace {

enum { P, Q, R };

// P: 8 bits, both roles; Q: 8 bits, source only; R: 4 bits, destination only.
BitTransform makeTransform()
{
    BitTransform t;
    t.addSymbol("P", 8, 0x11).addSourceSymbol("Q", 8).addDestinationSymbol("R", 4, 0x9);
    return t;
}

std::string caretReport(const std::string& message, const std::string& text, std::size_t caret)
{
    return message + "    " + text + "\n    " + std::string(caret, ' ') + "^---HERE\n";
}

} // namespace

TEST(BitTransform, AppliesCompiledAssignments)
{
    struct Case {
        std::string text;
        std::uint64_t p, q, r;       // values before apply
        std::uint64_t wantP, wantR;  // values after apply
        std::string description;
    } cases[] = {
        {"R = Q[3:0]", 0x11, 0xA5, 0x9, 0x11, 0x5, "Q[3:0]=R"},
        {"R[3:2] = Q[7:6], R[1:0] = Q[1:0]", 0, 0xC3, 0, 0, 0xF, "Q[7:6]=R[3:2], Q[1:0]=R[1:0]"},
        {"P[7:1] = P[6:0], P[0] = P[7]", 0x81, 0, 0, 0x03, 0, "P[6:0]=P[7:1], P[7]=P[0]"},
        {"R = 3", 0, 0, 0xC, 0, 0x3, ""},
        {"R[1:0] = Q[1:0]", 0, 0x1, 0xC, 0, 0xD, "Q[1:0]=R[1:0]"},  // unassigned bits kept
        {"R[2] = Q[7], P = Q", 0x5A, 0x80, 0, 0x80, 0x4, "Q=P, Q[7]=R[2]"},
        {"R[0] = 1, R[3:1] = 0x5", 0, 0, 0, 0, 0xB, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BitTransform t = makeTransform();
        std::ostringstream errors;
        ASSERT_TRUE(t.parse(errors, c.text));
        EXPECT_EQ(errors.str(), "");
        EXPECT_EQ(t.description(), c.description);
        t.values[P] = c.p;
        t.values[Q] = c.q;
        t.values[R] = c.r;
        t.apply();
        EXPECT_EQ(t.values[P], c.wantP);
        EXPECT_EQ(t.values[Q], c.q);
        EXPECT_EQ(t.values[R], c.wantR);
    }
}

TEST(BitTransform, RejectedTextsAndReports)
{
    const std::string symbolSummary = "Destination and source symbols : P[7:0]\n"
                                      "Destination only symbols       : R[3:0]\n"
                                      "Source symbols                 : Q[7:0]\n";
    struct Case {
        std::string text;
        std::string errors;
    } cases[] = {
        {"R = 17", caretReport("Bitwidth on either side of assignment are different:-\n"
                               "    left side's bit width is 4\n    right side's bit width is 64\n",
                               "R = 17", 0)},
        {"R = Q", caretReport("Bitwidth on either side of assignment are different:-\n"
                              "    left side's bit width is 4\n    right side's bit width is 8\n",
                              "R = Q", 0)},
        {"R[3:0] = Q[3:0], R[0] = Q[4]",
         caretReport("Assignment alters bits that have already been altered:-\n",
                     "R[3:0] = Q[3:0], R[0] = Q[4]", 17)},
        {"Q = R[3:0]",
         caretReport("Symbol cannot appear on the left-hand side of an assignment:-\n", "Q = R[3:0]", 0) +
             caretReport("Symbol cannot appear on the right-hand side of an assignment:-\n", "Q = R[3:0]", 4)},
        {"1 = Q[0]",
         caretReport("Symbol cannot appear on the left-hand side of an assignment:-\n", "1 = Q[0]", 0)},
        {"R[4:0] = Q[4:0]",
         caretReport("MSB is larger than width of symbol R[3:0]:-\n", "R[4:0] = Q[4:0]", 2)},
        {"R[1:2] = Q[1:2]", caretReport("LSB is larger than the MSB:-\n", "R[1:2] = Q[1:2]", 2) +
                                caretReport("LSB is larger than the MSB:-\n", "R[1:2] = Q[1:2]", 11)},
        {"R[9:12] = Q[3:0]", caretReport("MSB is larger than width of symbol R[3:0]:-\n", "R[9:12] = Q[3:0]", 2)},
        {"R[x] = Q[0]", caretReport("MSB expression has to be a numeric constant:-\n", "R[x] = Q[0]", 2)},
        {"R[3:y] = Q[3:0]",
         caretReport("LSB expression has to be a numeric constant:-\n", "R[3:y] = Q[3:0]", 4)},
        {"S = Q[3:0]", caretReport("Unrecognized symbol name:-\n", "S = Q[3:0]", 0) + symbolSummary},
        {"R = Q[3:0], R = Q", // every faulty assignment is reported
         caretReport("Bitwidth on either side of assignment are different:-\n"
                     "    left side's bit width is 4\n    right side's bit width is 8\n",
                     "R = Q[3:0], R = Q", 12) +
             caretReport("Assignment alters bits that have already been altered:-\n", "R = Q[3:0], R = Q", 12)},
        {"R = ", "Expected a field name:-\n    R = \n        ^-- HERE\n"},
        {"R = Q[3:0] junk", caretReport("Could not parse:-\n", "R = Q[3:0] junk", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BitTransform t = makeTransform();
        std::ostringstream errors;
        EXPECT_FALSE(t.parse(errors, c.text));
        EXPECT_EQ(errors.str(), c.errors);
        // Nothing of a rejected text stays compiled.
        EXPECT_TRUE(t.assignments().empty());
        EXPECT_EQ(t.symbols().size(), 3u);
        EXPECT_FALSE(t.isWritten(R));
        EXPECT_EQ(t.alteredBits(R), 0u);
        t.values[Q] = 0xFF;
        t.apply();
        EXPECT_EQ(t.values[R], 0x9u);
        EXPECT_EQ(t.values[P], 0x11u);
    }
}

TEST(BitTransform, FailedParseAlsoDropsEarlierProgram)
{
    BitTransform t = makeTransform();
    std::ostringstream errors;
    ASSERT_TRUE(t.parse(errors, "P = Q"));
    EXPECT_FALSE(t.parse(errors, "R = Q[3:0] junk"));
    t.values[Q] = 0xFF;
    t.apply();
    EXPECT_EQ(t.values[R], 0x9u);
    EXPECT_EQ(t.values[P], 0x11u); // the failed parse replaced the earlier program too
}

TEST(BitTransform, CompileReportsFirstErrorPosition)
{
    BitTransform t = makeTransform();
    std::ostringstream errors;
    const ParseResult twoErrors = t.compile(errors, "R = Q[3:0], S = Q, T = Q");
    EXPECT_FALSE(twoErrors.ok);
    EXPECT_EQ(twoErrors.position, 12u);
    const ParseResult trailing = t.compile(errors, "R = Q[3:0] x");
    EXPECT_TRUE(trailing.ok);
    EXPECT_EQ(trailing.position, 11u);
}

TEST(BitTransform, QueriesAndLifecycle)
{
    BitTransform t = makeTransform();
    std::ostringstream errors;
    ASSERT_TRUE(t.parse(errors, "R = Q[3:0]"));
    EXPECT_EQ(t.usedSourceBits(Q), 0xFu);
    EXPECT_EQ(t.usedSourceBits(P), 0u);
    EXPECT_EQ(t.usedSourceBits(99), 0u);
    EXPECT_EQ(t.alteredBits(R), 0xFu);
    EXPECT_EQ(t.alteredBits(P), 0u);
    EXPECT_TRUE(t.isWritten(R));
    EXPECT_FALSE(t.isWritten(P));
    EXPECT_TRUE(t.isRead(Q));
    EXPECT_FALSE(t.isRead(99));
    EXPECT_EQ(t.text(), "R = Q[3:0]");

    // Constants are symbols until the next parse; "1" and "0x1" are two of them.
    ASSERT_TRUE(t.parse(errors, "R[0] = 1, R[1] = 0x1, R[2] = 1"));
    EXPECT_EQ(t.symbols().size(), 5u);
    EXPECT_FALSE(t.isWritten(P));
    EXPECT_TRUE(t.isRead(Q)); // read flags accumulate over parses
    ASSERT_TRUE(t.parse(errors, "P[7:4] = Q[3:0]"));
    EXPECT_EQ(t.symbols().size(), 3u);
    EXPECT_FALSE(t.isWritten(R));
    EXPECT_EQ(t.usedSourceBits(Q), 0xFu);
    EXPECT_EQ(t.alteredBits(P), 0xF0u);

    // A span of a larger text.
    EXPECT_TRUE(t.parse(errors, "<<R = Q[7:4]>>", 2, 12));
    EXPECT_EQ(errors.str(), "");
}
