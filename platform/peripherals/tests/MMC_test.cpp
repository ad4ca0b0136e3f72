#include "platform/peripherals/DX520MCI.h"
#include "platform/peripherals/MMC.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kArgument = 0x08, kCommand = 0x0C, kResponse0 = 0x14, kDataLength = 0x28, kDataCtrl = 0x2C,
                   kStatus = 0x34, kClear = 0x38, kFifo = 0x80;
constexpr uint32_t kEnable = 0x400, kShort = 0x40, kLong = 0xC0, kNone = 0;
constexpr uint32_t kTimeout = 1u << 2, kNoData = 0xDEADDEAD;
constexpr uint32_t kRca = 0x12340000;

// A card image in a temporary file; byte i holds a value that differs from block to block.
struct Image {
    explicit Image(uint64_t size, bool sparse = false) {
        std::string name = ::testing::TempDir() + "mmc-image-XXXXXX";
        const int fd = ::mkstemp(name.data());
        path = name;
        if (sparse) {
            EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        } else {
            std::vector<uint8_t> bytes(size);
            for (uint64_t i = 0; i < size; ++i)
                bytes[i] = pattern(i);
            EXPECT_EQ(::write(fd, bytes.data(), size), static_cast<ssize_t>(size));
        }
        ::close(fd);
    }
    ~Image() {
        if (immutable)
            setImmutable(false);
        ::unlink(path.c_str());
    }
    static uint8_t pattern(uint64_t i) { return uint8_t(i * 7 + i / 512); }
    std::vector<uint8_t> bytes(uint64_t offset, size_t n) const {
        std::vector<uint8_t> out(n);
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(::pread(fd, out.data(), n, static_cast<off_t>(offset)), static_cast<ssize_t>(n));
        ::close(fd);
        return out;
    }
    // Read-only even for a privileged user; false when the host cannot make it so.
    bool makeReadOnly() {
        ::chmod(path.c_str(), 0444);
        if (writable() && setImmutable(true))
            immutable = true;
        return !writable();
    }
    bool writable() const {
        const int fd = ::open(path.c_str(), O_RDWR);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }
    bool setImmutable(bool on) const {
        const int fd = ::open(path.c_str(), O_RDONLY);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    std::string path;
    bool immutable = false;
};

struct Message {
    std::string text;
    int32_t level;
};

// A card interface and a card on one image, driven through the interface's registers as a
// driver would.
struct Slot {
    Slot(Simulation& sim, const std::string& name, zt::Params cardParams, uint64_t clockHz = 1000)
        : mci(sim, &DX520_MCI_ComponentFactoryClass_new, "top:" + name + "_mci", "devud",
              std::vector<const char*>{"MCIINTR[0]", "MCIINTR[1]"}, {}),
          card(sim, &MMC_ComponentFactoryClass_new, "top:" + name, cardParams),
          clock(std::make_unique<Clock>(sim, clockHz)) {
        mci.made.port("mmc_m").connect(card.port("mmc"));
        clock->out().connect(card.port("clk_in"));
        mci.start();
        engine = std::make_unique<Engine>(*card.component);
        engine->port.message.bind<&Slot::message>(this);
        engine->port.configure(cardParams);
        engine->port.init();
        clock->announce();
        engine->port.interconnect();
        engine->port.reset(0);
    }
    ~Slot() { engine->port.terminate(); }
    void message(const std::string& text, int32_t level) { messages.push_back({text, level}); }
    bool said(const std::string& part) const {
        for (const Message& m : messages)
            if (m.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Sends a command; answers the status it left, with the first response word in `word`.
    uint32_t command(uint32_t index, uint32_t kind, uint32_t argument, uint32_t* word = nullptr) {
        mci.write(kClear, 0x7FF);
        mci.write(kArgument, argument);
        mci.write(kCommand, index | kind | kEnable);
        if (word)
            *word = mci.read(kResponse0);
        return mci.read(kStatus) & 0x7FF;
    }
    // The status response of command 13: the state and the card status bits.
    uint32_t status() {
        uint32_t word = 0;
        EXPECT_EQ(command(13, kShort, kRca, &word), 1u << 6);
        return word;
    }
    static uint32_t state(uint32_t r1) { return (r1 >> 9) & 0xF; }
    // Card at its relative address, selected: TRANSFER.
    void select() {
        command(0, kNone, 0);
        command(2, kLong, 0);
        command(3, kShort, kRca);
        command(7, kShort, kRca);
    }
    // The data path set up for a read of `bytes`, before the command that starts it.
    void expectData(uint32_t bytes, bool read) {
        mci.write(kDataLength, bytes);
        mci.write(kDataCtrl, read ? 3 : 1);
    }
    std::vector<uint8_t> readFifo(uint32_t words) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < words; ++i) {
            const uint32_t w = mci.read(kFifo);
            for (int b = 0; b < 4; ++b)
                out.push_back(uint8_t(w >> (8 * b)));
        }
        return out;
    }
    void writeFifo(const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            mci.write(kFifo, uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                                 uint32_t(bytes[i + 3]) << 24);
    }

    Peripheral mci;
    Made card;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Engine> engine;
    std::vector<Message> messages;
};

Simulation& simulation() {
    static Simulation sim;
    return sim;
}

std::vector<uint8_t> filled(size_t n, uint8_t first) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t(first + i);
    return out;
}

TEST(MMC, IdentificationSelectionAndStatus) {
    Image image(1 << 20);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}, {"p_prodName", "ABCDEF"}});
    uint32_t word = 0;
    EXPECT_EQ(s.command(0, kNone, 0), 1u << 7);
    EXPECT_EQ(s.command(8, kShort, 0x1AA, &word), 1u << 6);
    EXPECT_EQ(word, 0x1AAu);
    s.command(55, kShort, 0, &word);
    EXPECT_EQ(word, 0x20u);
    s.command(41, kShort, 0, &word);
    EXPECT_EQ(word, 0xC0FFFF80u);
    s.command(1, kShort, 0, &word);
    EXPECT_EQ(word, 0xC0FFFF80u) << "OCR with sector addressing and power-up";
    EXPECT_EQ(s.command(2, kLong, 0), 1u << 6);
    std::vector<uint32_t> cid;
    for (uint32_t i = 0; i < 4; ++i)
        cid.push_back(s.mci.read(kResponse0 + 4 * i));
    EXPECT_EQ(cid, (std::vector<uint32_t>{0x02000041, 0x42434445, 0x4601CA4D, 0x00011B00}));
    s.command(3, kShort, kRca, &word);
    EXPECT_EQ(word, kRca);
    s.command(9, kLong, kRca);
    EXPECT_EQ(s.mci.read(kResponse0), 0x4C78013Au);
    s.command(7, kShort, kRca, &word);
    EXPECT_EQ(Slot::state(word), 3u) << "the state at the command's arrival";
    EXPECT_EQ(Slot::state(s.status()), 4u);
    EXPECT_EQ(s.command(13, kShort, 0x55550000), kTimeout) << "another card's address";
    EXPECT_EQ(s.command(7, kShort, 0), kTimeout) << "deselected: no status";
    EXPECT_EQ(Slot::state(s.status()), 3u);

    s.command(16, kShort, 1024, &word);
    EXPECT_TRUE(word & Component__MMC::kBlockLengthError);
    EXPECT_FALSE(s.status() & Component__MMC::kBlockLengthError) << "reported once";
    struct Refused {
        uint32_t index;
        const char* says;
    } refused[] = {{5, nullptr},
                   {11, "streaming commands not supported"},
                   {14, "BUSTEST commands unimplemented"},
                   {27, "WRITE_PROT command 27 sent with argument"},
                   {34, "MMC class 5 command 34"},
                   {39, "MMC_FAST_IO command not supported"},
                   {61, "is reserved for manufacturer"},
                   {45, nullptr}};
    for (const Refused& r : refused) {
        EXPECT_EQ(s.command(r.index, kShort, 0), kTimeout) << r.index;
        EXPECT_TRUE(s.status() & Component__MMC::kIllegalCommand) << r.index;
        if (r.says) {
            EXPECT_TRUE(s.said(r.says)) << r.says;
        }
    }
    EXPECT_EQ(s.command(15, kNone, 0), 1u << 7);
    EXPECT_EQ(Slot::state(s.status()), 8u) << "DISABLED";
    EXPECT_STREQ(mmcCommandName(21), "MMC_CMD21");
    EXPECT_STREQ(mmcCommandName(55), "MMC_APP_CMD");
    EXPECT_EQ(mmcCommandName(64), nullptr);
}

// The product name pads with zeros past its end; the card's size shows in the CSD, with a
// warning where the encoding cannot express it.
TEST(MMC, CardIdAndCardSpecificData) {
    struct Case {
        const char* type;
        uint64_t size;
        const char* name;
        std::vector<uint32_t> cid;
        std::vector<uint32_t> csd;
        bool adjusted;
    } cases[] = {
        {"SDHC", 1 << 20, "AB", {0x02000041, 0x42000000, 0x0001CA4D, 0x00011B00},
         {0x4C78013A, 0x13590000, 0x00010000, 0x0A400000}, false},
        {"SD", 1 << 20, "", {0x02000000, 0, 0x0001CA4D, 0x00011B00},
         {0x4C780109, 0x135B001F, 0xC0000000, 0x0AC00000}, false},
        {"SD", 2999808, "Vyxmmc", {0x02000056, 0x79786D6D, 0x6301CA4D, 0x00011B00},
         {0x4C780109, 0x135B005B, 0x40000000, 0x0AC00000}, true},
    };
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Slot>> slots;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.size));
        images.push_back(std::make_unique<Image>(c.size));
        slots.push_back(std::make_unique<Slot>(
            simulation(), "card" + std::to_string(slots.size()),
            zt::Params{{"p_mmc_file", images.back()->path}, {"card_type", c.type}, {"p_prodName", c.name}}));
        Slot& s = *slots.back();
        s.command(0, kNone, 0);
        s.command(2, kLong, 0);
        std::vector<uint32_t> cid, csd;
        for (uint32_t i = 0; i < 4; ++i)
            cid.push_back(s.mci.read(kResponse0 + 4 * i));
        s.command(9, kLong, 0);
        for (uint32_t i = 0; i < 4; ++i)
            csd.push_back(s.mci.read(kResponse0 + 4 * i));
        EXPECT_EQ(cid, c.cid);
        EXPECT_EQ(csd, c.csd);
        EXPECT_EQ(s.said("Backing store size (2998272) adjusted to 2999808!"), c.adjusted);
    }
}

TEST(MMC, SingleAndMultipleBlockReadsAndWrites) {
    Image image(1 << 20);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}});
    s.select();
    s.expectData(512, true);
    uint32_t word = 0;
    EXPECT_EQ(s.command(17, kShort, 2, &word), 1u << 6);
    EXPECT_EQ(Slot::state(word), 4u);
    EXPECT_EQ(s.readFifo(128), image.bytes(1024, 512)) << "block 2 with sector addressing";
    EXPECT_EQ(s.mci.read(kFifo), kNoData);
    EXPECT_EQ(Slot::state(s.status()), 4u);

    s.command(23, kShort, 2);
    s.expectData(1024, true);
    s.command(18, kShort, 4);
    EXPECT_EQ(s.readFifo(256), image.bytes(4 * 512, 1024));
    EXPECT_EQ(Slot::state(s.status()), 4u) << "the last Rx_rdy ends the transfer";

    const std::vector<uint8_t> one = filled(512, 9);
    s.expectData(512, false);
    s.command(24, kShort, 3, &word);
    EXPECT_EQ(Slot::state(s.status()), 6u) << "RECEIVE until the block is filled";
    s.writeFifo(one);
    EXPECT_EQ(Slot::state(s.status()), 4u);
    EXPECT_EQ(image.bytes(3 * 512, 512), one);

    const std::vector<uint8_t> three = filled(3 * 512, 100);
    s.command(23, kShort, 3);
    s.expectData(3 * 512, false);
    s.command(25, kShort, 10);
    s.writeFifo(three);
    EXPECT_EQ(Slot::state(s.status()), 4u);
    EXPECT_EQ(image.bytes(10 * 512, 3 * 512), three);
    EXPECT_EQ(image.bytes(13 * 512, 1)[0], Image::pattern(13 * 512)) << "the next block is untouched";

    // Command 12 stops a multiple read midway (the count of the last command 23 holds).
    s.expectData(3 * 512, true);
    s.command(18, kShort, 0);
    s.readFifo(128 * 2);
    s.command(12, kShort, 0, &word);
    EXPECT_EQ(Slot::state(word), 5u);
    EXPECT_EQ(Slot::state(s.status()), 4u);
    EXPECT_EQ(s.command(12, kShort, 0), kTimeout) << "nothing to stop";

    // The SD configuration register after an application command.
    s.command(55, kShort, 0);
    s.expectData(8, true);
    s.command(51, kShort, 0);
    EXPECT_EQ(Slot::state(s.status()), 5u);
    EXPECT_EQ(s.readFifo(2), (std::vector<uint8_t>{0, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slot::state(s.status()), 4u);
}

TEST(MMC, AddressErrorsWithByteAddressing) {
    Image image(1 << 20);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}, {"card_type", "SD"}});
    s.select();
    uint32_t word = 0;
    s.expectData(512, true);
    s.command(17, kShort, 0x300, &word);
    EXPECT_TRUE(word & Component__MMC::kMisaligned);
    EXPECT_EQ(s.mci.read(kFifo), kNoData);
    EXPECT_TRUE(s.said("requested device address 300 is not aligned to a 512-byte boundary"));
    s.command(17, kShort, 0xFFE00, &word);
    EXPECT_EQ(word & 0xFFFF0000, 0u);
    EXPECT_EQ(s.readFifo(128), image.bytes(0xFFE00, 512));
    s.command(17, kShort, 0x100000, &word);
    EXPECT_TRUE(word & Component__MMC::kOutOfRange);
    s.expectData(512, false);
    s.command(24, kShort, 0x100000, &word);
    EXPECT_TRUE(word & Component__MMC::kOutOfRange);
    s.mci.write(kFifo, 1);
    EXPECT_EQ(Slot::state(s.status()), 4u);

    // A multiple read that runs into the end of the card.
    s.command(23, kShort, 3);
    s.expectData(3 * 512, true);
    s.command(18, kShort, 0xFFC00);
    EXPECT_EQ(s.readFifo(256), image.bytes(0xFFC00, 1024));
    EXPECT_EQ(s.mci.read(kFifo), kNoData);
    word = s.status();
    EXPECT_TRUE(word & Component__MMC::kOutOfRange);
    EXPECT_EQ(Slot::state(word), 4u);
}

TEST(MMC, ReadOnlyImageRefusesWrites) {
    Image image(1 << 20);
    if (!image.makeReadOnly())
        GTEST_SKIP() << "this host cannot make a file read-only for this user";
    const std::vector<uint8_t> before = image.bytes(0, 1024);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}});
    EXPECT_TRUE(s.said("mmc: write protected card.\n"));
    s.select();
    s.expectData(512, false);
    EXPECT_EQ(s.command(24, kShort, 0), kTimeout);
    s.writeFifo(filled(512, 1));
    uint32_t word = s.status();
    EXPECT_TRUE(word & Component__MMC::kWriteProtectViolation);
    EXPECT_EQ(Slot::state(word), 4u);
    s.command(38, kShort, 0, &word);
    EXPECT_TRUE(word & Component__MMC::kEraseSkipped);
    s.command(9, kLong, 0);
    EXPECT_TRUE(s.mci.read(kResponse0 + 12) & (1u << 13)) << "CSD temporary write protection";
    s.expectData(512, true);
    s.command(17, kShort, 1);
    EXPECT_EQ(s.readFifo(128), std::vector<uint8_t>(before.begin() + 512, before.end()));
    EXPECT_EQ(image.bytes(0, 1024), before);
}

TEST(MMC, WithoutAnImageTheCardIsAbsent) {
    Slot s(simulation(), "mmc", {{"p_mmc_file", "/nonexistent/card.img"}});
    EXPECT_TRUE(s.said("mmc backing store (/nonexistent/card.img): no image file connected\n"))
        << "a file the user named";
    Slot quiet(simulation(), "quiet", {});
    EXPECT_TRUE(quiet.messages.empty()) << "the default file, absent";
    EXPECT_EQ(s.command(0, kNone, 0), 1u << 7);
    EXPECT_EQ(s.command(8, kShort, 0x1AA), kTimeout);
    EXPECT_TRUE(s.said("mmc: attempting to call command when no MMC connected\n"));
    auto& present = portAs<StateSignal_93>(dynamic_cast<zt::DescriptorComponent&>(*s.card.component),
                                           "card_present")[proto::StateSignal::getValue];
    EXPECT_EQ(present(), zt::Signal::Clear);
}

// Without fast access each block is there 4096 ticks of clk_in after the command or the
// previous block's end (the timer starts counting at the next edge of the clock).
TEST(MMC, BlockDelayRunsOnTheClock) {
    Image image(1 << 20);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}, {"p_fast_access", "false"}}, 1000);
    std::vector<uint64_t> delays;
    simulation().run([&] {
        const auto waitForBlock = [&] {
            const uint64_t start = now();
            while (!(s.mci.read(kStatus) >> 21 & 1) && now() - start < 10000)
                waitTicks(1);
            delays.push_back(now() - start);
        };
        s.select();
        s.command(23, kShort, 2);
        s.expectData(1024, true);
        s.command(18, kShort, 1);
        EXPECT_EQ(s.mci.read(kFifo), kNoData) << "nothing before the delay";
        waitForBlock();
        EXPECT_EQ(s.readFifo(128), image.bytes(512, 512));
        waitForBlock();
        EXPECT_EQ(s.readFifo(128), image.bytes(1024, 512));
        EXPECT_EQ(Slot::state(s.status()), 4u);
    });
    ASSERT_EQ(delays.size(), 2u);
    for (uint64_t d : delays) {
        EXPECT_GE(d, Component__MMC::kBlockTicks);
        EXPECT_LE(d, Component__MMC::kBlockTicks + 1);
    }
}

// At level 4 every block moved is dumped, 16 bytes a row, in one message.
TEST(MMC, DiagnosticsDumpTheBlocksMoved) {
    Image image(1 << 20);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}, {"diagnostics", "4"}});
    s.select();
    s.expectData(512, true);
    s.messages.clear();
    s.command(17, kShort, 2);
    EXPECT_TRUE(s.said("mmc: CMD17 (MMC_READ_SINGLE_BLOCK) called with argument 2 (0x2)\n"));
    EXPECT_TRUE(s.said("mmc Command MMC_READ_SINGLE_BLOCK moving from state TRANSFER to DATA\n"));
    const std::vector<uint8_t> bytes = image.bytes(1024, 16);
    std::string row = "0000000000000400:";
    for (size_t i = 0; i < 16; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == 8 ? "  %02x" : " %02x", bytes[i]);
        row += hex;
    }
    row += " | ";
    for (uint8_t b : bytes)
        row += b >= 0x20 && b < 0x7F ? char(b) : '.';
    row += " |\n";
    const std::string head = "(dump at device offset              400)\n";
    EXPECT_TRUE(s.said(head + row)) << head + row;
    size_t rows = 0;
    for (const Message& m : s.messages)
        if (m.text.rfind(head, 0) == 0)
            rows = std::count(m.text.begin(), m.text.end(), '\n') - 1;
    EXPECT_EQ(rows, 32u);
    s.readFifo(128);
    EXPECT_TRUE(s.said("mmc: DATA -> TRANSFER at end of last block (addr=0x400)\n"));
}

// A window the host cannot map (here: the image's descriptor closed under the card) after the
// address check passed: the card reports the store's error, flags it in the status, hands
// nothing over and is back in TRANSFER.
TEST(MMC, AWindowThatCannotBeMappedEndsTheTransfer) {
    constexpr uint32_t kBlocksPerWindow = 0x200000 / 512;
    Image image(4 * 0x200000, true);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}});
    s.select();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == image.path)
            ::close(std::stoi(entry.path().filename().string()));
    }
    struct Case {
        uint32_t index;
        bool read;
    } cases[] = {{17, true}, {24, false}, {18, true}, {25, false}};
    uint32_t window = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        s.messages.clear();
        s.expectData(512, c.read);
        uint32_t word = 0;
        EXPECT_EQ(s.command(c.index, kShort, window * kBlocksPerWindow, &word), 1u << 6);
        EXPECT_TRUE(word & Component__MMC::kStoreError);
        EXPECT_EQ(s.mci.read(kStatus) & (3u << 20), 0u) << "no block handed over";
        EXPECT_EQ(s.mci.read(kFifo), kNoData);
        s.mci.write(kFifo, 1);
        EXPECT_EQ(Slot::state(s.status()), 4u);
        char text[64];
        std::snprintf(text, sizeof text, "): map (off=0x%x) failed (9).\n", window * 0x200000);
        EXPECT_TRUE(s.said("mmc backing store (" + image.path + text)) << text;
        window = window % 3 + 1;
    }
    s.expectData(512, true);
    s.command(17, kShort, 0);
    EXPECT_EQ(s.readFifo(128), image.bytes(0, 512)) << "the window already mapped still serves";
}

// A guest that abandons transfers midway and then goes on using the FIFO: every access stays
// within a block the card still holds mapped, over an image of many windows.
TEST(MMC, AbandonedTransfersLeaveTheFifoSafe) {
    constexpr uint64_t kWindow = 0x200000, kBlocksPerWindow = kWindow / 512;
    Image image(20 * kWindow, true);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}});
    s.select();
    uint32_t junk = 0;
    for (uint32_t round = 0; round < 3; ++round)
        for (uint32_t w = 0; w < 20; ++w) {
            const uint32_t block = w * kBlocksPerWindow + round;
            // A read abandoned after a few words.
            s.expectData(512, true);
            s.command(17, kShort, block);
            s.readFifo(5);
            // A write to another window, abandoned too, then a reset of the card's transfer.
            s.expectData(512, false);
            s.command(24, kShort, ((w + 7) % 20) * kBlocksPerWindow + 1);
            EXPECT_EQ(s.mci.read(kFifo), kNoData) << "the abandoned read is gone";
            s.writeFifo(filled(64, uint8_t(w)));
            s.command(0, kNone, 0);
            s.writeFifo(filled(64, uint8_t(w)));
            junk += s.mci.read(kFifo);
            s.select();
            // A multiple read stopped midway.
            s.command(23, kShort, 4);
            s.expectData(2048, true);
            s.command(18, kShort, ((w + 13) % 20) * kBlocksPerWindow);
            s.readFifo(200);
            s.command(12, kShort, 0);
            EXPECT_EQ(s.mci.read(kFifo), kNoData);
        }
    EXPECT_EQ(junk, 60 * kNoData);
    EXPECT_EQ(image.bytes(7 * kWindow + 512, 4), (std::vector<uint8_t>{0, 1, 2, 3}));
}

// The engine ends the run on a fatal message.
TEST(MMC, UnusableCardsAreFatalAtInit) {
    struct Case {
        const char* type;
        uint64_t size;
        const char* says;
    } cases[] = {
        {"SDHC", 1000, "card0: Backing store is 1000 bytes long; we need it to be at least 2048 bytes\n"},
        {"SD", 8191, "card1: Backing store is 8191 bytes long; we need it to be at least 8192 bytes\n"},
        {"MMC", 1 << 20, "card2 : card type MMC not recognised"},
        {"SDHC", 4095, nullptr},
    };
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Slot>> slots;
    for (const Case& c : cases) {
        images.push_back(std::make_unique<Image>(c.size));
        slots.push_back(std::make_unique<Slot>(simulation(), "card" + std::to_string(slots.size()),
                                               zt::Params{{"p_mmc_file", images.back()->path}, {"card_type", c.type}}));
        std::vector<std::string> fatal;
        for (const Message& m : slots.back()->messages)
            if (m.level == zt::kSeverityFatal)
                fatal.push_back(m.text);
        EXPECT_EQ(fatal, c.says ? std::vector<std::string>{c.says} : std::vector<std::string>{}) << c.size;
    }
}

TEST(MMC, FactoriesPublishTypesParametersAndPorts) {
    struct Case {
        zt::ComponentFactory* (*factory)();
        const char* type;
        const char* category;
        std::vector<std::pair<const char*, uint32_t>> parameters;
    } cases[] = {
        {&DX520_MCI_ComponentFactoryClass_new, "DX520_MCI", "SystemIP", {{"dx520_fifo_depth", 0x1000004B}}},
        {&MMC_ComponentFactoryClass_new,
         "MMC",
         "SystemIP",
         {{"diagnostics", 0x1000002F},
          {"p_mmc_file", 0x10000030},
          {"p_prodName", 0x10000031},
          {"p_prodRev", 0x10000032},
          {"p_manid", 0x10000033},
          {"p_OEMid", 0x10000034},
          {"p_sernum", 0x10000035},
          {"p_fast_access", 0x10000036},
          {"force_sector_addressing", 0x10000037},
          {"card_type", 0x10000038},
          {"p_max_block_count", 0x10000039}}},
    };
    for (const Case& c : cases) {
        zt::ComponentFactory* factory = c.factory();
        const auto* own = factory->lookupTargetInfo("");
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(own->targetInfo->targetName, c.type);
        EXPECT_STREQ(own->targetInfo->componentType, c.category);
        ASSERT_EQ(own->parameterCount, c.parameters.size()) << c.type;
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_STREQ(own->parameterInfos[i].name, c.parameters[i].first);
            EXPECT_EQ(own->parameterInfos[i].id, c.parameters[i].second) << c.parameters[i].first;
        }
        factory->release();
    }
    Image image(1 << 20);
    Slot s(simulation(), "mmc", {{"p_mmc_file", image.path}});
    for (const char* port : {"MCIINTR[0]", "MCIINTR[1]", "mmc_m", "devud"})
        EXPECT_NE(s.mci.made.component->lookupPort(port), nullptr) << port;
    for (const char* port : {"mmc", "card_present", "clk_in"})
        EXPECT_NE(s.card.component->lookupPort(port), nullptr) << port;
}

} // namespace
