#include "framework/registers/RegisterLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using NoFields = zt::reglib::Word<0>;
using Partial = zt::reglib::Word<0xFFF000FF>;
using AllBits = zt::reglib::Word<0xFFFFFFFF>;

static_assert(!std::is_same_v<TovoNS::RegisterMasked, MemvarBaseNS::RegisterMasked>, "two separate builds");
static_assert(!std::is_copy_constructible_v<TovoNS::RegisterMasked>);

TEST(RegisterLibrary, MaskedRegistersWriteTheirMaskAndResetToTheWholeValue) {
    struct Case {
        uint32_t reset, mask, written, afterWrite;
    } cases[] = {
        {0x12345678, 0x00000000, 0xFFFFFFFF, 0x12345678}, // mask 0 ignores every write
        {0xF000000F, 0x0000FF00, 0xFFFFFFFF, 0xF000FF0F}, // bits outside the mask keep
        {0x00000000, 0xFFFFFFFF, 0xCAFEF00D, 0xCAFEF00D},
    };
    for (const Case& c : cases) {
        TovoNS::RegisterMasked reg(c.reset, c.mask, TovoNS::READ_WRITE, "PPU_PWSR", "");
        EXPECT_EQ(c.reset, reg.read());
        reg.write(c.written);
        EXPECT_EQ(c.afterWrite, reg.read());
        EXPECT_EQ(c.afterWrite, reg.read()) << "reads change nothing";
        reg.reset();
        EXPECT_EQ(c.reset, reg.read()) << "reset restores bits outside the mask too";
    }
    TovoNS::RegisterMasked status(0, 0xFFFFFFFF, TovoNS::READ_ONLY, "PPU_STATUS", "");
    status.write(5);
    EXPECT_EQ(5u, status.read()) << "the owner enforces read-only, not the register";
}

template <class Acc>
void checkField(uint32_t reset, uint32_t afterReset, uint32_t written, uint32_t afterWrite) {
    MemvarBaseNS::RegisterField<Acc> reg(reset, MemvarBaseNS::READ_WRITE, "MEMC_STATUS", "");
    EXPECT_EQ(afterReset, reg.read());
    reg.write(written);
    EXPECT_EQ(afterWrite, reg.read());
    reg.reset();
    EXPECT_EQ(afterReset, reg.read());
    EXPECT_EQ(0xFFFFFFFFu, reg.readStates);
}

TEST(RegisterLibrary, FieldRegistersKeepOnlyTheirValidBits) {
    checkField<NoFields>(0xFFFFFFFF, 0, 0xFFFFFFFF, 0);
    checkField<Partial>(0x12345678, 0x12300078, 0xFFFFFFFF, 0xFFF000FF);
    checkField<AllBits>(0x1, 0x1, 0xFFFFFFFF, 0xFFFFFFFF);
    MemvarBaseNS::RegisterMasked limited(0, 0xF, MemvarBaseNS::READ_WRITE, 0x1, 0x2, "MEMC_CMD", "");
    EXPECT_EQ(0x1u, limited.readStates);
    EXPECT_EQ(0x2u, limited.writeStates);
}

TEST(RegisterLibrary, FieldsAreReadAndChangedByName) {
    struct Acc : zt::reglib::Word<0x0000FF0F> {
        using Mode = Field<0, 4>;
        using Level = Field<8, 8>;
    };
    TovoNS::RegisterField<Acc> reg(0, TovoNS::READ_WRITE, "CTRL", "");
    reg.set<Acc::Level>(0x1AB);
    reg.set<Acc::Mode>(3);
    EXPECT_EQ(0xAB03u, reg.read());
    EXPECT_EQ(0xABu, reg.get<Acc::Level>());
}

struct Manager : MemvarBaseNS::InterruptManagerInterface {
    std::vector<std::string> calls;
    const zt::reglib::RegisterBase<true>* watched = nullptr;
    void clear_interrupts(uint32_t mask) override {
        calls.push_back("clear " + std::to_string(mask) + " seeing " + std::to_string(watched->read()));
    }
    void update() override { calls.push_back("update seeing " + std::to_string(watched->read())); }
};

TEST(RegisterLibrary, InterruptRegistersCallTheirManagerInTheFixedOrder) {
    Manager manager;
    MemvarBaseNS::InterruptClearRegCallback<NoFields> clear(0, MemvarBaseNS::WRITE_ONLY, "INT_CLR", "");
    clear.setOwner(&manager);
    manager.watched = &clear;
    clear.write(0xFF);
    EXPECT_EQ((std::vector<std::string>{"clear 255 seeing 0", "update seeing 0"}), manager.calls)
        << "the raw value reaches the manager even without valid bits";

    Manager second;
    MemvarBaseNS::InterruptCtrlRegCallback<zt::reglib::Word<0xF>> control(0, MemvarBaseNS::READ_WRITE, "INT_CTRL", "");
    control.setOwner(&second);
    second.watched = &control;
    control.write(0x37);
    EXPECT_EQ((std::vector<std::string>{"update seeing 7"}), second.calls) << "stores first, then updates";

    MemvarBaseNS::InterruptClearRegCallback<AllBits> orphan(0, MemvarBaseNS::WRITE_ONLY, "INT_CLR", "");
    orphan.write(3);
    EXPECT_EQ(3u, orphan.read()) << "a register without its manager yet still stores";
}

TEST(RegisterLibrary, CallbackRegistersOfTovoStoreTheirOwnerAndOverrideTheirRule) {
    struct Owner {
        int notified = 0;
    } owner;
    struct W1C : TovoNS::RegisterFieldWithCallback<Owner, zt::reglib::Word<0xFF>> {
        using RegisterFieldWithCallback::RegisterFieldWithCallback;
        void write(uint32_t v) override {
            word = read() & ~v & 0xFF;
            ++owner->notified;
        }
    } isr(0xFF, TovoNS::READ_WRITE, "PPU_ISR", "");
    EXPECT_EQ(nullptr, isr.owner);
    isr.setOwner(&owner);
    isr.write(0x0F);
    EXPECT_EQ(0xF0u, isr.read());
    EXPECT_EQ(1, owner.notified);
    EXPECT_EQ("PPU_ISR", isr.name);
    EXPECT_EQ("", isr.description);
}

} // namespace
