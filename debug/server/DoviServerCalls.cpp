// The debugger's calls: one table row per call type, naming what the call needs bound to the
// channel and the handler that reads its fields, calls the target and writes its reply. Every
// field is read before the target is touched; a request that ends early is answered
// DOVI_STATUS_IllegalArgument and the target never sees it.
#include "debug/server/DVRegistry.h"
#include "debug/server/DoviServer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vuruvi {

namespace {

// What one reply may carry; counts that would need more are cut to it.
constexpr size_t kReplyCapacity = 16u << 20;
constexpr size_t kBypassCommandCapacity = 100000;

uint32_t clampToReply(uint32_t desired, size_t perItem) {
    return static_cast<uint32_t>(std::min<uint64_t>(desired, kReplyCapacity / std::max<size_t>(perItem, 1)));
}

} // namespace

struct DoviRequest {
    DoviRequest(DoviServer& s, IChannel* c, const MessageHeader& h, const MessageBlock& block)
        : server(s), channel(c), codec(versionOf(c)),
          in(block.bytes + h.size, static_cast<size_t>(block.length) - h.size), callType(h.callType),
          header(h) {
        writeHeader();
    }
    static uint32_t versionOf(IChannel* channel) {
        const uint32_t version = channel->getPeerVersion();
        return version ? version : DoviWireCodec::kVersion2_0;
    }
    void writeHeader() {
        out = WireWriter();
        if (header.sequenced) {
            out.u32(3);
            out.u32(header.sequenceNumber);
        }
        out.u32(0);
        out.u32(callType);
    }
    uint64_t address() { return codec.readAddress(in); }
    template <class Record> Record record(Record value = Record()) {
        codec.read(in, value);
        return value;
    }
    std::string counted() {
        std::string text;
        DoviWireCodec::readCountedString(in, text);
        return text;
    }
    // A NUL-terminated text of at most bound bytes.
    std::string text(uint64_t bound) {
        std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(bound, in.remaining())) + 1);
        in.text(buffer.data(), buffer.size(), static_cast<size_t>(std::min<uint64_t>(bound, SIZE_MAX)));
        return buffer.data();
    }
    void put(uint32_t value) { out.u32(value); }
    void put(uint64_t value) { codec.writeAddress(out, value); }
    template <class Record> void put(const Record& value) { codec.write(out, value); }
    void status(DoviReturn_t value) { out.u32(value); }

    DoviServer& server;
    IChannel* channel;
    DoviWireCodec codec;
    WireReader in;
    WireWriter out;
    uint32_t callType;
    MessageHeader header;
    // Runs after the reply went out.
    std::function<void()> after;
};

enum class Outcome { Reply, Silent, Bad };
// What a call needs bound to the server: its target, its broker, or nothing.
enum class Bound { Any, Target, Broker };
// How a call is refused on a server without what it needs.
enum class Refusal { Status, Handle, StatusThenCount, Silent };

struct DoviCalls {
    using Handler = Outcome (*)(DoviRequest&);
    struct Row {
        uint32_t callType;
        Bound bound;
        Refusal refusal;
        Handler handler;
    };

    static Dovi& target(DoviRequest& r) { return *r.server.target_; }

    // Where a list reply carries its status: after the records, after the count, or first of all.
    enum class StatusAt { End, AfterCount, Start };

    // Reads start and desired count already taken by the caller; op(desired, &actual, items).
    template <class Item, class Op>
    static Outcome list(DoviRequest& r, uint32_t desired, Op op, StatusAt at = StatusAt::End,
                        void (*prepare)(Item&) = nullptr) {
        if (!r.in.ok())
            return Outcome::Bad;
        desired = clampToReply(desired, sizeof(Item));
        std::vector<Item> items(desired);
        if (prepare)
            for (Item& item : items)
                prepare(item);
        uint32_t actual = 0;
        const DoviReturn_t status = op(desired, &actual, items.data());
        actual = std::min(actual, desired);
        if (at == StatusAt::Start)
            r.status(status);
        r.put(actual);
        if (at == StatusAt::AfterCount)
            r.status(status);
        for (uint32_t i = 0; i < actual; ++i)
            r.put(items[i]);
        if (at == StatusAt::End)
            r.status(status);
        return Outcome::Reply;
    }

    // ---- Interface calls ----

    static Outcome addRef(DoviRequest& r) {
        uint16_t count = 1;
        const DoviReturn_t status = r.server.wrapper_ ? r.server.wrapper_->addRef(count) : DOVI_STATUS_CmdNotSupported;
        r.out.u16(count);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome release(DoviRequest& r) {
        uint16_t count = r.in.u16();
        if (!r.in.ok())
            return Outcome::Bad;
        const DoviReturn_t status = r.server.wrapper_ ? r.server.wrapper_->release(count) : DOVI_STATUS_CmdNotSupported;
        r.out.u16(count);
        r.status(status);
        if (r.server.wrapper_ && r.codec.peerVersion() <= DoviWireCodec::kVersion7_0)
            r.after = [wrapper = r.server.wrapper_] { wrapper->released(); };
        return Outcome::Reply;
    }
    static Outcome getFeatures(DoviRequest& r) {
        DoviTargetFeatures_t features;
        const DoviReturn_t status = target(r).DoviXfaceGetFeatures(&features);
        r.put(features);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome getError(DoviRequest& r) {
        const uint32_t maxLength = r.in.u32();
        if (!r.in.ok() || maxLength > kReplyCapacity)
            return Outcome::Bad;
        std::vector<char> message(static_cast<size_t>(maxLength) + 1, 0);
        uint32_t actual = 0;
        const DoviReturn_t status = target(r).DoviXfaceGetError(maxLength, &actual, message.data());
        const uint32_t length = status == DOVI_STATUS_OK ? std::min(actual, maxLength) : 0;
        r.put(length);
        DoviWireCodec::writeText(r.out, message.data(), static_cast<int32_t>(length));
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome addCallback(DoviRequest& r) {
        bool flags[DOVI_CB_Count] = {};
        const size_t count = r.codec.is2_0() ? 14 : size_t{DOVI_CB_Count};
        for (size_t i = 0; i < count; ++i)
            flags[i] = r.in.u8() != 0;
        if (!r.in.ok())
            return Outcome::Bad;
        r.server.getOrCreateCallback(r.channel, flags);
        r.status(r.server.callbacksAdded_ ? DOVI_STATUS_OK : DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome removeCallback(DoviRequest& r) {
        {
            std::lock_guard<std::mutex> hold(r.server.lock_);
            r.server.removeChannel(r.channel);
        }
        r.status(DOVI_STATUS_OK);
        return Outcome::Reply;
    }
    static Outcome bypass(DoviRequest& r) {
        const uint32_t commandLength = r.in.u32();
        if (commandLength > kBypassCommandCapacity)
            return Outcome::Bad;
        std::vector<char> command(kBypassCommandCapacity + 1, 0);
        r.in.text(command.data(), command.size(), commandLength);
        const uint32_t maxResponseLength = r.in.u32();
        if (!r.in.ok() || maxResponseLength > kReplyCapacity)
            return Outcome::Bad;
        static const char kVersionPrefix[] = "TUVO_VERSION ";
        if (std::strncmp(command.data(), kVersionPrefix, sizeof kVersionPrefix - 1) == 0) {
            std::string number(command.data() + sizeof kVersionPrefix - 1);
            number = number.substr(0, 1023);
            uint32_t minor = 0;
            const size_t point = number.find('.');
            if (point != std::string::npos) {
                minor = static_cast<uint32_t>(std::atoi(number.c_str() + point + 1));
                number.resize(point);
            }
            const uint32_t major = static_cast<uint32_t>(std::atoi(number.c_str()));
            const uint32_t version = (major & 0xFFFF) << 16 | (minor & 0xFFFF);
            if (r.server.wrapper_)
                r.server.wrapper_->setPeerVersion(version);
            r.channel->setPeerVersion(version);
            r.status(DOVI_STATUS_OK);
            return Outcome::Reply;
        }
        std::vector<char> response(static_cast<size_t>(maxResponseLength) + 1, 0);
        DoviReturn_t status;
        static const char kAcceptsInput[] = "AcceptsAppliInput";
        if (r.codec.from6() && std::strncmp(command.data(), kAcceptsInput, sizeof kAcceptsInput - 1) == 0) {
            const char* colon = std::strchr(command.data(), ':');
            const std::string name = colon ? colon + 1 : "Debugger";
            std::lock_guard<std::mutex> hold(r.server.lock_);
            if (DoviServerCallback* callback = r.server.findCallback(r.channel)) {
                callback->setFlag(DOVI_CB_AppliInput, true);
                callback->setDebuggerName(name);
            } else
                r.server.pendingInputNames_[r.channel] = name;
            status = DOVI_STATUS_OK;
        } else if (r.server.target_)
            status = target(r).DoviXfaceBypass(commandLength, command.data(), maxResponseLength, response.data());
        else
            status = DOVI_STATUS_CmdNotSupported;
        r.out.raw(response.data(), maxResponseLength);
        r.status(status);
        return Outcome::Reply;
    }

    // ---- Breakpoints, execution control and applications ----

    static DoviBptRequest_t freshBreakpoint() {
        DoviBptRequest_t request;
        request.useFormalCondition = true;
        return request;
    }
    static Outcome bptGetList(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviBptDescription_t>(r, desired, [&](uint32_t n, uint32_t* actual, DoviBptDescription_t* items) {
            return target(r).DoviBptGetList(start, n, actual, items);
        });
    }
    static Outcome bptSet(DoviRequest& r) {
        const DoviBptRequest_t request = r.record(freshBreakpoint());
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t id = 0;
        const DoviReturn_t status = target(r).DoviBptSet(&request, &id);
        r.put(id);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome bptRead(DoviRequest& r) {
        const uint32_t id = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviBptRequest_t request = freshBreakpoint();
        const DoviReturn_t status = target(r).DoviBptRead(id, &request);
        r.put(request);
        r.status(status);
        return Outcome::Reply;
    }
    // A call of fixed uint32 arguments answered with its status alone.
    template <size_t N, class Op> static Outcome statusOf(DoviRequest& r, Op op) {
        std::array<uint32_t, N> args{};
        for (uint32_t& arg : args)
            arg = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(op(args));
        return Outcome::Reply;
    }
    static Outcome bptClear(DoviRequest& r) {
        return statusOf<1>(r, [&](auto a) { return target(r).DoviBptClear(a[0]); });
    }
    static Outcome bptConfigure(DoviRequest& r) {
        return statusOf<2>(r, [&](auto a) { return target(r).DoviBptConfigure(a[0], static_cast<DoviBptConfigure_t>(a[1])); });
    }
    static Outcome execGetModes(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviExecMode_t>(r, desired, [&](uint32_t n, uint32_t* actual, DoviExecMode_t* items) {
            return target(r).DoviExecGetModes(start, n, actual, items);
        });
    }
    static Outcome execGetResetLevels(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviResetLevel_t>(r, desired, [&](uint32_t n, uint32_t* actual, DoviResetLevel_t* items) {
            return target(r).DoviExecGetResetLevels(start, n, actual, items);
        });
    }
    static Outcome execSetMode(DoviRequest& r) {
        return statusOf<1>(r, [&](auto a) { return target(r).DoviExecSetMode(a[0]); });
    }
    static Outcome execGetMode(DoviRequest& r) {
        uint32_t mode = 0;
        const DoviReturn_t status = target(r).DoviExecGetMode(&mode);
        r.put(mode);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome execSingleStep(DoviRequest& r) {
        const uint32_t count = r.in.u32();
        const uint8_t stepCycle = r.in.u8(), stepOver = r.in.u8();
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(target(r).DoviExecSingleStep(count, stepCycle != 0, stepOver != 0));
        return Outcome::Reply;
    }
    static Outcome execReset(DoviRequest& r) {
        return statusOf<1>(r, [&](auto a) { return target(r).DoviExecReset(a[0]); });
    }
    static Outcome execContinue(DoviRequest& r) {
        r.status(target(r).DoviExecContinue());
        return Outcome::Reply;
    }
    static Outcome execStop(DoviRequest& r) {
        r.status(target(r).DoviExecStop());
        return Outcome::Reply;
    }
    static Outcome execGetExceptions(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviException_t>(r, desired, [&](uint32_t n, uint32_t* actual, DoviException_t* items) {
            return target(r).DoviExecGetExceptions(start, n, actual, items);
        });
    }
    static Outcome execAssertException(DoviRequest& r) {
        return statusOf<2>(r, [&](auto a) { return target(r).DoviExecAssertException(a[0], a[1]); });
    }
    static Outcome execGetPipeStages(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviPipeStage_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviPipeStage_t* items) {
                return target(r).DoviExecGetPipeStages(start, n, actual, items);
            },
            StatusAt::End, [](DoviPipeStage_t& stage) { stage.contentInfoRegisterId = 0; });
    }
    static Outcome execGetPipeStageFields(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviPipeStageField_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviPipeStageField_t* items) {
                return target(r).DoviExecGetPipeStageFields(start, n, actual, items);
            },
            StatusAt::End, [](DoviPipeStageField_t& field) { field.registerId = 0; });
    }
    static Outcome execToOrWhile(DoviRequest& r) {
        r.address();
        r.address();
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome setApplication(DoviRequest& r) {
        const uint32_t length = r.in.u32();
        // Terminated at its length even when the debugger sent no NUL.
        const std::string application = r.text(length);
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(r.server.wrapper_ ? r.server.wrapper_->setApplication(application.c_str()) : DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome setApplicationParameters(DoviRequest& r) {
        const uint32_t length = r.in.u32();
        r.text(length);
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome loadApplication(DoviRequest& r) {
        const std::string fileName = r.counted();
        const bool loadData = r.in.boolean(), verbose = r.in.boolean();
        const std::string parameters = r.counted();
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(target(r).DoviExecLoadApplication(fileName.c_str(), loadData, verbose, parameters.c_str()));
        return Outcome::Reply;
    }
    static Outcome unloadApplication(DoviRequest& r) {
        const std::string fileName = r.counted();
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(target(r).DoviExecUnloadApplication(fileName.c_str()));
        return Outcome::Reply;
    }
    static Outcome loadedApplications(DoviRequest& r) {
        const uint32_t start = r.in.u32();
        uint32_t desired = r.in.u32();
        const uint32_t fileNameLength = r.in.u32(), parametersLength = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        const uint64_t slot = static_cast<uint64_t>(fileNameLength) + parametersLength;
        if (slot > kReplyCapacity)
            return Outcome::Bad;
        desired = clampToReply(desired, static_cast<size_t>(std::max<uint64_t>(slot, 1)));
        std::vector<char> fileNames(static_cast<size_t>(desired) * fileNameLength + 1, 0);
        std::vector<char> parameters(static_cast<size_t>(desired) * parametersLength + 1, 0);
        uint32_t actual = 0;
        const DoviReturn_t status = target(r).DoviExecGetLoadedApplications(
            start, desired, &actual, fileNames.data(), fileNameLength, parameters.data(), parametersLength);
        actual = std::min(actual, desired);
        r.put(actual);
        r.out.raw(fileNames.data(), static_cast<size_t>(actual) * fileNameLength);
        r.out.raw(parameters.data(), static_cast<size_t>(actual) * parametersLength);
        r.status(status);
        return Outcome::Reply;
    }

    // ---- Memory, registers and caches ----

    static Outcome memGetSpaces(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviMemSpaceInfo_t>(r, desired, [&](uint32_t n, uint32_t* actual, DoviMemSpaceInfo_t* items) {
            return target(r).DoviMemGetSpaces(start, n, actual, items);
        });
    }
    static Outcome memGetBlocks(DoviRequest& r) {
        const uint32_t space = r.in.u32(), start = r.in.u32(), desired = r.in.u32();
        return list<DoviMemBlockInfo_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviMemBlockInfo_t* items) {
                return target(r).DoviMemGetBlocks(space, start, n, actual, items);
            },
            StatusAt::End, [](DoviMemBlockInfo_t& block) { block.readWrite = 0; });
    }
    static bool memorySideEffects(DoviRequest& r) {
        return r.codec.from6() ? r.in.u8() != 0 : (r.in.u32() & 0xFF) != 0;
    }
    static Outcome memWrite(DoviRequest& r) {
        const DoviAddrComplete_t start = r.record<DoviAddrComplete_t>();
        const uint32_t units = r.in.u32(), unitSize = r.in.u32();
        const uint64_t bytes = static_cast<uint64_t>(units) * unitSize;
        const uint8_t* data = bytes <= r.in.remaining() ? r.in.view(static_cast<size_t>(bytes)) : nullptr;
        if (!data)
            r.in.fail();
        const bool sideEffects = memorySideEffects(r);
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t written = 0;
        const DoviReturn_t status = target(r).DoviMemWrite(start, units, unitSize, data, &written, sideEffects);
        r.put(written);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome memRead(DoviRequest& r) {
        const DoviAddrComplete_t start = r.record<DoviAddrComplete_t>();
        uint32_t units = r.in.u32();
        const uint32_t unitSize = r.in.u32();
        const bool sideEffects = memorySideEffects(r);
        if (!r.in.ok())
            return Outcome::Bad;
        units = clampToReply(units, unitSize);
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(units) * unitSize + 1]());
        if (!data) {
            std::perror("DoviServer::handleRequest: cannot allocate data buffer");
            r.put(0u);
            r.status(DOVI_STATUS_InsufficientResources);
            return Outcome::Reply;
        }
        uint32_t read = 0;
        const DoviReturn_t status = target(r).DoviMemRead(start, units, unitSize, data.get(), &read, sideEffects);
        read = std::min(read, units);
        r.put(read);
        r.out.raw(data.get(), static_cast<size_t>(read) * unitSize);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome memGetOverlays(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<uint32_t>(r, desired, [&](uint32_t n, uint32_t* actual, uint32_t* items) {
            return target(r).DoviMemGetOverlays(start, n, actual, items);
        });
    }
    static Outcome regGetGroups(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviRegGroup_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviRegGroup_t* items) {
                return target(r).DoviRegGetGroups(start, n, actual, items);
            },
            StatusAt::AfterCount);
    }
    static Outcome regGetMap(DoviRequest& r) {
        const uint32_t group = r.in.u32(), start = r.in.u32(), desired = r.in.u32();
        return list<DoviRegInfo_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviRegInfo_t* items) {
                return target(r).DoviRegGetMap(group, start, n, actual, items);
            },
            StatusAt::AfterCount, [](DoviRegInfo_t& info) { info.dwarfIndex = 0; });
    }
    static Outcome regGetCompound(DoviRequest& r) {
        const uint32_t reg = r.in.u32(), start = r.in.u32(), desired = r.in.u32();
        return list<uint32_t>(r, desired, [&](uint32_t n, uint32_t* actual, uint32_t* items) {
            return target(r).DoviRegGetCompound(reg, start, n, actual, items);
        });
    }
    // Registers as the debugger sent them; never more than the message can hold.
    static std::vector<DoviReg_t> registers(DoviRequest& r, uint32_t count) {
        constexpr size_t kSmallestRegister = 4 + 16;
        if (count > r.in.remaining() / kSmallestRegister) {
            r.in.fail();
            return {};
        }
        std::vector<DoviReg_t> regs(count);
        for (DoviReg_t& reg : regs)
            r.codec.read(r.in, reg);
        return regs;
    }
    static Outcome regWrite(DoviRequest& r) {
        const uint32_t count = r.in.u32();
        const std::vector<DoviReg_t> regs = registers(r, count);
        const bool sideEffects = (r.in.u32() & 0xFF) != 0;
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t written = 0;
        const DoviReturn_t status = target(r).DoviRegWrite(count, regs.data(), &written, sideEffects);
        r.put(written);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome regRead(DoviRequest& r) {
        const uint32_t count = r.in.u32();
        std::vector<DoviReg_t> regs = registers(r, count);
        const bool sideEffects = r.in.u8() != 0;
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t read = 0;
        const DoviReturn_t status = target(r).DoviRegRead(count, regs.data(), &read, sideEffects);
        read = std::min(read, count);
        r.put(read);
        for (uint32_t i = 0; i < read; ++i)
            r.put(regs[i]);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome cacheGetInfo(DoviRequest& r) {
        const uint32_t space = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviCacheInfo_t info{};
        const DoviReturn_t status = target(r).DoviGetCacheInfo(space, &info);
        r.put(info);
        r.status(status);
        return Outcome::Reply;
    }
    // The line size of the addressed cache; on failure the reply is count 0 and the status.
    static bool cacheLineSize(DoviRequest& r, uint32_t space, uint32_t& lineSize) {
        DoviCacheInfo_t info{};
        const DoviReturn_t status = target(r).DoviGetCacheInfo(space, &info);
        if (status != DOVI_STATUS_OK) {
            // No system error lies behind it, so no errno text follows the line.
            std::fputs("DoviServer::handleRequest: cannot get cache len size\n", stderr);
            r.put(0u);
            r.status(status);
            return false;
        }
        lineSize = info.cacheLineSize;
        return true;
    }
    // Data, tags and flags of a cache call; when memory runs out the reply is count 0 and
    // DOVI_STATUS_InsufficientResources.
    struct CacheBuffers {
        std::unique_ptr<uint8_t[]> data, tags;
        std::unique_ptr<bool[]> dirty, valid;
        bool allocate(DoviRequest& r, uint32_t lines, uint32_t lineSize) {
            data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(lines) * lineSize + 1]());
            tags.reset(new (std::nothrow) uint8_t[lines + size_t{1}]());
            dirty.reset(new (std::nothrow) bool[lines + size_t{1}]());
            valid.reset(new (std::nothrow) bool[lines + size_t{1}]());
            if (data && tags && dirty && valid)
                return true;
            std::perror("DoviServer::handleRequest: cannot allocate data buffer");
            r.put(0u);
            r.status(DOVI_STATUS_InsufficientResources);
            return false;
        }
    };
    static Outcome cacheRead(DoviRequest& r) {
        const DoviAddr_t addr = r.record<DoviAddr_t>();
        uint32_t lines = r.in.u32();
        const bool sideEffects = r.in.u32() != 0;
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t lineSize = 0;
        if (!cacheLineSize(r, addr.spaceId, lineSize))
            return Outcome::Reply;
        lines = clampToReply(lines, static_cast<size_t>(lineSize) + 3);
        CacheBuffers buffers;
        if (!buffers.allocate(r, lines, lineSize))
            return Outcome::Reply;
        uint8_t* data = buffers.data.get();
        uint8_t* tags = buffers.tags.get();
        bool* dirty = buffers.dirty.get();
        bool* valid = buffers.valid.get();
        uint32_t read = 0;
        const DoviReturn_t status =
            target(r).DoviCacheRead(DoviAddrComplete_t{0, addr}, lines, data, tags, dirty, valid, &read, sideEffects);
        read = std::min(read, lines);
        r.put(read);
        r.out.raw(data, static_cast<size_t>(read) * lineSize);
        for (uint32_t i = 0; i < read; ++i) {
            r.out.u8(tags[i]);
            r.out.u8(dirty[i]);
            r.out.u8(valid[i]);
        }
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome cacheWrite(DoviRequest& r) {
        const DoviAddr_t addr = r.record<DoviAddr_t>();
        const uint32_t lines = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t lineSize = 0;
        if (!cacheLineSize(r, addr.spaceId, lineSize))
            return Outcome::Reply;
        const uint64_t bytes = static_cast<uint64_t>(lines) * (static_cast<uint64_t>(lineSize) + 3);
        if (bytes > r.in.remaining())
            return Outcome::Bad;
        CacheBuffers buffers;
        if (!buffers.allocate(r, lines, lineSize))
            return Outcome::Reply;
        uint8_t* data = buffers.data.get();
        uint8_t* tags = buffers.tags.get();
        bool* dirty = buffers.dirty.get();
        bool* valid = buffers.valid.get();
        r.in.raw(data, static_cast<size_t>(lines) * lineSize);
        for (uint32_t i = 0; i < lines; ++i) {
            tags[i] = r.in.u8();
            dirty[i] = r.in.boolean();
            valid[i] = r.in.boolean();
        }
        const bool sideEffects = r.in.u32() != 0;
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t written = 0;
        const DoviReturn_t status =
            target(r).DoviCacheWrite(DoviAddrComplete_t{0, addr}, lines, data, tags, dirty, valid, &written, sideEffects);
        r.put(written);
        r.status(status);
        return Outcome::Reply;
    }

    // ---- Parameters, target information, counts, program counters, console ----

    static Outcome getParameters(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<DoviParameterInfo_t>(r, desired, [&](uint32_t n, uint32_t* actual, DoviParameterInfo_t* items) {
            return target(r).DoviGetParameters(start, n, actual, items);
        });
    }
    // Value records the debugger sends, each starting with parameter id 0. Below 6.0 they carry
    // no bytes, so their number is bounded by what a reply could describe instead.
    static bool valueCountFits(DoviRequest& r, uint32_t count, size_t bytesEach) {
        if (r.codec.from6() || bytesEach)
            return count <= r.in.remaining() / std::max<size_t>(bytesEach, 17);
        return count <= kReplyCapacity / sizeof(DoviParameterValue_t);
    }
    static Outcome setParameters(DoviRequest& r) {
        const uint32_t count = r.in.u32();
        if (!r.in.ok() || !valueCountFits(r, count, 0))
            return Outcome::Bad;
        std::vector<DoviParameterValue_t> values(count);
        for (DoviParameterValue_t& value : values) {
            value.parameterID = 0;
            r.codec.read(r.in, value);
        }
        if (!r.in.ok())
            return Outcome::Bad;
        DoviFactoryErrorMessage_t error;
        const DoviReturn_t status = target(r).DoviSetParameters(count, values.data(), &error);
        r.out.u8(1);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome getParameterInfo(DoviRequest& r) {
        const std::string name = r.counted();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviParameterInfo_t info;
        const DoviReturn_t status = target(r).DoviGetParameterInfo(name.c_str(), &info);
        r.put(info);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome getParameterValues(DoviRequest& r) {
        const uint32_t count = r.in.u32();
        const bool withIds = r.codec.peerVersion() > DoviWireCodec::kVersion7_1;
        if (!r.in.ok() || (withIds ? count > r.in.remaining() / 8 : count > kReplyCapacity / sizeof(DoviParameterValue_t)))
            return Outcome::Bad;
        std::vector<DoviParameterValue_t> values(count);
        for (DoviParameterValue_t& value : values) {
            value.parameterID = 0;
            if (withIds) {
                value.parameterID = r.in.u32();
                value.dataType = r.in.u32();
            }
        }
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t read = 0;
        const DoviReturn_t status = target(r).DoviGetParameterValues(count, &read, values.data());
        read = std::min(read, count);
        r.put(read);
        for (uint32_t i = 0; i < read; ++i)
            r.put(values[i]);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome getTargetInfo(DoviRequest& r) {
        DoviTargetInfo_t info;
        const DoviReturn_t status = target(r).DoviGetTargetInfo(&info);
        r.put(info);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome instructionCount(DoviRequest& r) {
        uint64_t count = 0;
        const DoviReturn_t status = target(r).DoviGetInstructionCount(&count);
        r.put(count);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome cycleCount(DoviRequest& r) {
        const bool systemCycles = r.in.boolean();
        if (!r.in.ok())
            return Outcome::Bad;
        uint64_t count = 0;
        const DoviReturn_t status = target(r).DoviGetCycleCount(&count, systemCycles);
        r.put(count);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome getPc(DoviRequest& r) {
        r.put(target(r).DoviGetPC());
        return Outcome::Reply;
    }
    static Outcome getPc2(DoviRequest& r) {
        bool isVirtual = false;
        const uint64_t pc = target(r).DoviGetPC(&isVirtual);
        r.out.u8(isVirtual);
        r.put(pc);
        return Outcome::Reply;
    }
    static Outcome commitedPcs(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        return list<uint64_t>(r, desired, [&](uint32_t n, uint32_t* actual, uint64_t* items) {
            return target(r).DoviGetCommitedPCs(start, n, actual, items);
        });
    }
    static Outcome virtualToPhysical(DoviRequest& r) {
        const DoviAddrComplete_t address = r.record<DoviAddrComplete_t>();
        if (!r.in.ok())
            return Outcome::Bad;
        r.put(target(r).DoviVirtualToPhysical(address));
        return Outcome::Reply;
    }
    static Outcome physicalToVirtual(DoviRequest& r) {
        const DoviAddrComplete_t address = r.record<DoviAddrComplete_t>();
        if (!r.in.ok())
            return Outcome::Bad;
        r.put(target(r).DoviPhysicalToVirtual(address));
        return Outcome::Reply;
    }
    static Outcome getDisassembler(DoviRequest& r) {
        r.out.u8(1);
        r.status(DOVI_STATUS_OK);
        return Outcome::Reply;
    }
    static Outcome noChannels(DoviRequest& r) {
        r.in.u32();
        r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        r.put(0u);
        r.status(DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome semiHostingSendInput(DoviRequest& r) {
        r.in.u32();
        const uint32_t count = r.in.u32();
        r.in.view(static_cast<size_t>(count) * 4);
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome consoleNotifyInput(DoviRequest& r) {
        const uint32_t channel = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        if (channel == 0xFFFFFFFFu)
            r.server.notifyInput();
        r.status(channel == 0xFFFFFFFFu ? DOVI_STATUS_OK : DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }

    // ---- Profiling ----

    static DoviProfiling* profiling(DoviRequest& r) { return r.server.profiling_; }
    // Entries the debugger sends: never more than the message holds (or, when they carry no
    // bytes at this version, than a reply could describe).
    template <class Entry> static std::vector<Entry> entries(DoviRequest& r, uint32_t count) {
        WireWriter probe;
        r.codec.write(probe, Entry());
        const size_t smallest = probe.size();
        if (smallest ? count > r.in.remaining() / smallest : count > kReplyCapacity / sizeof(Entry)) {
            r.in.fail();
            return {};
        }
        std::vector<Entry> items(count);
        for (Entry& item : items)
            r.codec.read(r.in, item);
        return items;
    }
    static Outcome profileSetup(DoviRequest& r) {
        const uint32_t word = r.in.u32(), count = r.in.u32();
        std::vector<DoviProfileSetup_t> items = entries<DoviProfileSetup_t>(r, count);
        if (!r.in.ok())
            return Outcome::Bad;
        r.status(profiling(r) ? profiling(r)->ProfileSetup(word, count, items.data()) : DOVI_STATUS_CmdNotSupported);
        return Outcome::Reply;
    }
    static Outcome profileControl(DoviRequest& r) {
        return statusOf<1>(r, [&](auto a) {
            return profiling(r) ? profiling(r)->ProfileControl(a[0]) : DOVI_STATUS_CmdNotSupported;
        });
    }
    static Outcome profileTraceControl(DoviRequest& r) {
        return statusOf<3>(r, [&](auto a) {
            return profiling(r) ? profiling(r)->ProfileTraceControl(a[0], a[1], a[2]) : DOVI_STATUS_CmdNotSupported;
        });
    }
    static Outcome profileGetCounts(DoviRequest& r) {
        const uint32_t start = r.in.u32();
        const uint32_t count = clampToReply(r.in.u32(), 8);
        if (!r.in.ok())
            return Outcome::Bad;
        std::vector<uint64_t> values(count);
        uint32_t resultWord = 0, actual = 0;
        DoviReturn_t status = DOVI_STATUS_CmdNotSupported;
        if (DoviProfiling* p = profiling(r))
            status = r.callType == 35 ? p->ProfileGetExecution(&resultWord, start, count, &actual, values.data())
                                      : p->ProfileGetMemory(&resultWord, start, count, &actual, values.data());
        actual = std::min(actual, count);
        r.put(resultWord);
        r.put(actual);
        for (uint32_t i = 0; i < actual; ++i)
            r.out.u64(values[i]);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome profileGetTrace(DoviRequest& r) {
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        const uint32_t count = clampToReply(desired, sizeof(DoviProfileTraceEntry_t));
        std::vector<DoviProfileTraceEntry_t> items(count);
        uint32_t actual = 0;
        const DoviReturn_t status =
            profiling(r) ? profiling(r)->ProfileGetTrace(start, count, &actual, items.data()) : DOVI_STATUS_CmdNotSupported;
        actual = std::min(actual, count);
        r.put(actual);
        for (uint32_t i = 0; i < actual; ++i)
            r.put(items[i]);
        r.status(status);
        return Outcome::Reply;
    }
    // Entries in, then either the actual entries back (get) or one result word (set).
    template <class Entry, class Op> static Outcome exchange(DoviRequest& r, std::vector<Entry>& items, bool get, Op op) {
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t out = 0;
        const DoviReturn_t status = profiling(r) ? op(profiling(r), &out) : DOVI_STATUS_CmdNotSupported;
        if (get) {
            out = std::min<uint32_t>(out, static_cast<uint32_t>(items.size()));
            r.put(out);
            for (uint32_t i = 0; i < out; ++i)
                r.put(items[i]);
        } else
            r.put(out);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome profileRegAccesses(DoviRequest& r) {
        const uint32_t id = r.in.u32(), count = r.in.u32();
        std::vector<DoviProfileRegAccess_t> items = entries<DoviProfileRegAccess_t>(r, count);
        const bool get = r.callType == 119;
        return exchange(r, items, get, [&](DoviProfiling* p, uint32_t* out) {
            return get ? p->ProfileGetRegAccesses(id, count, items.data(), out)
                       : p->ProfileSetRegAccesses(id, count, items.data(), out);
        });
    }
    static Outcome profileMemAccesses(DoviRequest& r) {
        const DoviAddrComplete_t address = r.record<DoviAddrComplete_t>();
        const bool get = r.callType == 121;
        uint32_t count = r.in.u32();
        std::vector<DoviProfileMemAccess_t> items;
        if (get) {
            count = clampToReply(count, sizeof(DoviProfileMemAccess_t));
            items.resize(r.in.ok() ? count : 0);
        } else
            items = entries<DoviProfileMemAccess_t>(r, count);
        return exchange(r, items, get, [&](DoviProfiling* p, uint32_t* out) {
            return get ? p->ProfileGetMemAccesses(address, count, items.data(), out)
                       : p->ProfileSetMemAccesses(address, count, items.data(), out);
        });
    }
    static Outcome profileAddrFrequency(DoviRequest& r) {
        const uint64_t address = r.address();
        const bool get = r.callType == 123;
        uint32_t count = r.in.u32();
        std::vector<uint64_t> values;
        if (get) {
            count = clampToReply(count, 8);
            values.resize(r.in.ok() ? count : 0);
        } else if (count <= r.in.remaining() / (r.codec.is2_0() ? 4 : 8)) {
            values.resize(count);
            for (uint64_t& value : values)
                value = r.address();
        } else
            r.in.fail();
        return exchange(r, values, get, [&](DoviProfiling* p, uint32_t* out) {
            return get ? p->ProfileGetAddrExecutionFrequency(address, count, values.data(), out)
                       : p->ProfileSetAddrExecutionFrequency(address, count, values.data(), out);
        });
    }
    static Outcome numberOfInstructions(DoviRequest& r) {
        uint32_t number = 0;
        const DoviReturn_t status =
            profiling(r) ? profiling(r)->GetNumberOfInstructions(&number) : DOVI_STATUS_CmdNotSupported;
        r.put(number);
        if (r.codec.from7())
            r.status(status);
        return Outcome::Reply;
    }
    static Outcome initInstructionResults(DoviRequest& r) {
        const uint32_t count = clampToReply(r.in.u32(), sizeof(DoviProfileInstruction_t));
        std::vector<DoviProfileInstruction_t> items(r.in.ok() ? count : 0);
        return exchange(r, items, true, [&](DoviProfiling* p, uint32_t* out) {
            return p->ProfileInitInstructionResultArray(count, items.data(), out);
        });
    }
    static Outcome instructionFrequency(DoviRequest& r) {
        const bool get = r.callType == 127;
        const bool withIds = r.codec.peerVersion() > DoviWireCodec::kVersion6_0;
        const uint32_t count = r.in.u32();
        const size_t each = (withIds ? 4 : 0) + (get ? 0 : (r.codec.is2_0() ? 4 : 8));
        if (each ? count > r.in.remaining() / each : count > kReplyCapacity / sizeof(DoviProfileInstruction_t)) {
            r.in.fail();
            return Outcome::Bad;
        }
        std::vector<DoviProfileInstruction_t> items(count);
        for (DoviProfileInstruction_t& item : items) {
            if (withIds)
                item.instructionId = r.in.u32();
            if (!get)
                item.frequency = r.address();
        }
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t out = 0;
        DoviReturn_t status = DOVI_STATUS_CmdNotSupported;
        if (DoviProfiling* p = profiling(r))
            status = get ? p->ProfileGetInstructionExecutionFrequency(count, items.data(), &out)
                         : p->ProfileSetInstructionExecutionFrequency(count, items.data(), &out);
        if (get) {
            out = std::min(out, count);
            r.put(out);
            for (uint32_t i = 0; i < out; ++i)
                r.put(items[i].frequency);
        } else
            r.put(out);
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome resourceAccess(DoviRequest& r) {
        const std::string name = r.counted();
        const bool registering = r.callType == 146;
        const uint32_t value = registering && r.codec.from6() ? r.in.u32() : 0;
        if (!r.in.ok())
            return Outcome::Bad;
        DoviReturn_t status = DOVI_STATUS_CmdNotSupported;
        if (DoviProfiling* p = profiling(r))
            status = registering ? p->RegisterProfileResourceAccess(name.c_str(), value)
                                 : p->UnregisterProfileResourceAccess(name.c_str());
        r.status(status);
        return Outcome::Reply;
    }
    static Outcome profileCallBack(DoviRequest& r) {
        DoviReturn_t status = DOVI_STATUS_CmdNotSupported;
        auto* self = static_cast<DoviProfilingCallbacks*>(&r.server);
        if (DoviProfiling* p = profiling(r))
            status = r.callType == 148 ? p->ProfileRegisterCallBack(self) : p->ProfileUnregisterCallBack(self);
        r.status(status);
        return Outcome::Reply;
    }

    // ---- Disassembler ----

    static Outcome disasmGetType(DoviRequest& r) {
        DoviDisassembler* d = r.server.getTargetDisassembler();
        const uint32_t type = d ? d->GetType() : 0;
        if (r.codec.from7())
            r.put(type);
        return Outcome::Reply;
    }
    static Outcome disasmGetModeCount(DoviRequest& r) {
        DoviDisassembler* d = r.server.getTargetDisassembler();
        r.put(d ? d->GetModeCount() : 0xFFFFFFFFu);
        return Outcome::Reply;
    }
    static Outcome disasmGetModeNames(DoviRequest& r) {
        DoviServerDisassemblerCB collected;
        if (DoviDisassembler* d = r.server.getTargetDisassembler())
            d->GetModeNames(&collected);
        r.put(static_cast<uint32_t>(collected.modes.size()));
        for (const auto& [mode, name] : collected.modes) {
            r.put(mode);
            DoviWireCodec::writeCountedString(r.out, name.c_str());
        }
        return Outcome::Reply;
    }
    static Outcome disasmGetCurrentMode(DoviRequest& r) {
        DoviDisassembler* d = r.server.getTargetDisassembler();
        r.put(d ? d->GetCurrentMode() : 0xFFFFFFFFu);
        return Outcome::Reply;
    }
    static Outcome disasmSourceReference(DoviRequest& r) {
        const DoviAddr_t address = r.record<DoviAddr_t>();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviServerDisassemblerCB collected;
        uint32_t status = DOVI_STATUS_IllegalArgument;
        if (DoviDisassembler* d = r.server.getTargetDisassembler())
            status = d->GetSourceReferenceForAddress(&collected, address);
        r.put(collected.sourceAddr);
        DoviWireCodec::writeCountedString(r.out, collected.sourceFile.c_str());
        r.put(collected.sourceLine);
        if (r.codec.from7())
            r.put(status);
        return Outcome::Reply;
    }
    static Outcome disasmAddressForSource(DoviRequest& r) {
        const std::string file = r.counted();
        const uint32_t line = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviAddr_t address;
        uint32_t status = DOVI_STATUS_IllegalArgument;
        if (DoviDisassembler* d = r.server.getTargetDisassembler())
            status = d->GetAddressForSourceReference(file.c_str(), line, &address);
        r.put(address);
        if (r.codec.from7())
            r.put(status);
        return Outcome::Reply;
    }
    static Outcome disasmGetDisassembly(DoviRequest& r) {
        const DoviAddr_t address = r.record<DoviAddr_t>();
        const uint32_t mode = r.in.u32(), desired = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviServerDisassemblerCB collected;
        DoviAddr_t next;
        uint32_t status = DOVI_STATUS_IllegalArgument;
        if (DoviDisassembler* d = r.server.getTargetDisassembler())
            status = d->GetDisassembly(&collected, address, &next, mode, desired);
        r.put(static_cast<uint32_t>(collected.lines.size()));
        for (const auto& line : collected.lines) {
            r.put(line.addr);
            DoviWireCodec::writeCountedString(r.out, line.opcodes.c_str());
            DoviWireCodec::writeCountedString(r.out, line.disassembly.c_str());
        }
        r.put(next);
        if (r.codec.from7())
            r.put(status);
        return Outcome::Reply;
    }
    static Outcome disasmInstructionType(DoviRequest& r) {
        const DoviAddr_t address = r.record<DoviAddr_t>();
        if (!r.in.ok())
            return Outcome::Bad;
        uint32_t type = 0;
        uint32_t status = DOVI_STATUS_IllegalArgument;
        if (DoviDisassembler* d = r.server.getTargetDisassembler())
            status = d->GetInstructionType(address, &type);
        if (r.codec.from7()) {
            r.put(type);
            r.put(status);
        }
        return Outcome::Reply;
    }

    // ---- Broker, simulation and factories ----

    static DoviHostInterface* host() {
        DVRegistry* registry = currentDVRegistry();
        return registry ? registry->getHostInterface() : nullptr;
    }
    static uint64_t handleOf(DoviSimulation* simulation) { return reinterpret_cast<uintptr_t>(simulation); }
    // errorCallback addr, simulationCallback addr, three enable bytes: the server-side objects.
    static bool readCallbackObjects(DoviRequest& r) {
        const uint64_t errorHandle = r.address(), simulationHandle = r.address();
        bool flags[3];
        for (bool& flag : flags)
            flag = r.in.u8() != 0;
        if (!r.in.ok())
            return false;
        r.server.addErrorCallback(r.channel, errorHandle);
        r.server.addSimulationCallback(r.channel, simulationHandle, flags);
        return true;
    }
    static Outcome selectSimulation(DoviRequest& r) {
        r.in.u32();
        if (!readCallbackObjects(r))
            return Outcome::Bad;
        DoviSimulationInfo_t info{};
        uint32_t actual = 0;
        DoviBroker* broker = r.server.broker_;
        broker->GetSimulationInfos(0, 1, &info, &actual);
        DoviSimulation* simulation = broker->SelectSimulation(info.id, static_cast<DoviErrorCallback*>(&r.server),
                                                              static_cast<DoviSimulationCallback*>(&r.server), "\1\1\1");
        r.server.simulation_ = simulation;
        if (simulation)
            if (DoviHostInterface* h = host())
                h->simulationSelected();
        r.put(handleOf(simulation));
        return Outcome::Reply;
    }
    static Outcome getTargetInfos(DoviRequest& r) {
        r.address();
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviSimulation* simulation = r.server.simulation_;
        if (!simulation) {
            r.status(DOVI_STATUS_GeneralError);
            r.put(0u);
            return Outcome::Reply;
        }
        return list<DoviTargetInfo_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviTargetInfo_t* items) {
                return simulation->GetTargetInfos(start, n, items, actual);
            },
            StatusAt::Start);
    }
    static Outcome simulationRelease(DoviRequest& r) {
        r.address();
        r.in.boolean();
        if (!r.in.ok())
            return Outcome::Bad;
        r.server.removeSimulationCallbacks(r.channel);
        return Outcome::Silent;
    }
    static Outcome factoryParameterInfos(DoviRequest& r) {
        const uint64_t handle = r.address();
        const uint32_t start = r.in.u32(), desired = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        DoviSimulationFactory* factory = r.server.factoryFor(handle);
        if (!factory) {
            r.status(DOVI_STATUS_GeneralError);
            r.put(0u);
            return Outcome::Reply;
        }
        return list<DoviParameterInfo_t>(
            r, desired,
            [&](uint32_t n, uint32_t* actual, DoviParameterInfo_t* items) {
                return factory->GetParameterInfos(start, n, items, actual);
            },
            StatusAt::Start);
    }
    static Outcome instantiate(DoviRequest& r) {
        const uint64_t handle = r.address();
        std::vector<DoviParameterValue_t> values;
        for (;;) {
            DoviParameterValue_t value;
            value.parameterID = 0xFFFFFFFFu;
            r.codec.read(r.in, value);
            if (!r.in.ok())
                break;
            values.push_back(value);
            if (value.parameterID == 0xFFFFFFFFu)
                break;
        }
        // A list without its terminator instantiates nothing.
        if (r.in.ok() && readCallbackObjects(r) && !r.server.simulation_)
            if (DoviSimulationFactory* factory = r.server.factoryFor(handle))
                r.server.simulation_ = factory->Instantiate(values.data(), static_cast<DoviErrorCallback*>(&r.server),
                                                            static_cast<DoviSimulationCallback*>(&r.server), "\1\1\1");
        r.put(handleOf(r.server.simulation_));
        return Outcome::Reply;
    }
    static Outcome shutdown(DoviRequest& r) {
        const uint32_t shutdown = r.in.u32();
        if (!r.in.ok())
            return Outcome::Bad;
        if (DoviSimulation* simulation = r.server.simulation_)
            simulation->Release(shutdown != 0);
        if (DoviHostInterface* h = host())
            h->shutdownRequested(shutdown != 0);
        return Outcome::Silent;
    }

    static const Row* find(uint32_t callType);
};

namespace {

using B = Bound;
using R = Refusal;
using C = DoviCalls;

const DoviCalls::Row kCallRows[] = {
    {0, B::Target, R::Status, C::addRef},
    {1, B::Target, R::Status, C::release},
    {2, B::Target, R::Status, C::getFeatures},
    {3, B::Target, R::Status, C::getError},
    {4, B::Any, R::Status, C::addCallback},
    {5, B::Any, R::Status, C::removeCallback},
    {6, B::Any, R::Status, C::bypass},
    {7, B::Target, R::Status, C::bptGetList},
    {8, B::Target, R::Status, C::bptSet},
    {9, B::Target, R::Status, C::bptClear},
    {10, B::Target, R::Status, C::bptConfigure},
    {11, B::Target, R::Status, C::execGetModes},
    {12, B::Target, R::Status, C::execGetResetLevels},
    {13, B::Target, R::Status, C::execSetMode},
    {14, B::Target, R::Status, C::execGetMode},
    {15, B::Target, R::Status, C::execSingleStep},
    {16, B::Target, R::Status, C::execReset},
    {17, B::Target, R::Status, C::execContinue},
    {18, B::Target, R::Status, C::execStop},
    {19, B::Target, R::Status, C::execGetExceptions},
    {20, B::Target, R::Status, C::execAssertException},
    {21, B::Target, R::Status, C::execGetPipeStages},
    {22, B::Target, R::Status, C::memGetSpaces},
    {23, B::Target, R::Status, C::memGetBlocks},
    {24, B::Target, R::Status, C::memWrite},
    {25, B::Target, R::Status, C::memRead},
    {26, B::Target, R::Status, C::memGetOverlays},
    {27, B::Target, R::Status, C::regGetGroups},
    {28, B::Target, R::Status, C::regGetMap},
    {29, B::Target, R::Status, C::regGetCompound},
    {30, B::Target, R::Status, C::regWrite},
    {31, B::Target, R::Status, C::regRead},
    {32, B::Any, R::Status, C::profileSetup},
    {33, B::Any, R::Status, C::profileControl},
    {34, B::Any, R::Status, C::profileTraceControl},
    {35, B::Any, R::Status, C::profileGetCounts},
    {36, B::Any, R::Status, C::profileGetCounts},
    {37, B::Any, R::Status, C::profileGetTrace},
    {98, B::Target, R::Status, C::cacheGetInfo},
    {99, B::Target, R::Status, C::cacheRead},
    {100, B::Target, R::Status, C::cacheWrite},
    {102, B::Target, R::Status, C::getParameters},
    {103, B::Target, R::Status, C::setParameters},
    {104, B::Any, R::Status, C::noChannels},
    {105, B::Any, R::Status, C::semiHostingSendInput},
    {106, B::Any, R::Status, C::noChannels},
    {107, B::Any, R::Status, C::consoleNotifyInput},
    {108, B::Any, R::Status, C::execToOrWhile},
    {109, B::Any, R::Status, C::execToOrWhile},
    {110, B::Target, R::Status, C::execGetPipeStageFields},
    {111, B::Target, R::Status, C::setApplication},
    {112, B::Any, R::Status, C::setApplicationParameters},
    {113, B::Target, R::Status, C::instructionCount},
    {114, B::Target, R::Status, C::cycleCount},
    {115, B::Target, R::Status, C::getPc},
    {116, B::Target, R::Status, C::getPc2},
    {117, B::Target, R::Status, C::virtualToPhysical},
    {118, B::Target, R::Status, C::physicalToVirtual},
    {119, B::Any, R::Status, C::profileRegAccesses},
    {120, B::Any, R::Status, C::profileRegAccesses},
    {121, B::Any, R::Status, C::profileMemAccesses},
    {122, B::Any, R::Status, C::profileMemAccesses},
    {123, B::Any, R::Status, C::profileAddrFrequency},
    {124, B::Any, R::Status, C::profileAddrFrequency},
    {125, B::Any, R::Status, C::numberOfInstructions},
    {126, B::Any, R::Status, C::initInstructionResults},
    {127, B::Any, R::Status, C::instructionFrequency},
    {128, B::Any, R::Status, C::instructionFrequency},
    {129, B::Any, R::Status, C::getDisassembler},
    {138, B::Target, R::Status, C::bptRead},
    {139, B::Target, R::Status, C::loadedApplications},
    {140, B::Target, R::Status, C::loadApplication},
    {141, B::Target, R::Status, C::unloadApplication},
    {142, B::Target, R::Status, C::commitedPcs},
    {143, B::Target, R::Status, C::getParameterInfo},
    {144, B::Target, R::Status, C::getParameterValues},
    {145, B::Target, R::Status, C::getTargetInfo},
    {146, B::Any, R::Status, C::resourceAccess},
    {147, B::Any, R::Status, C::resourceAccess},
    {148, B::Any, R::Status, C::profileCallBack},
    {149, B::Any, R::Status, C::profileCallBack},
    {152, B::Any, R::Status, C::disasmGetType},
    {153, B::Any, R::Status, C::disasmGetModeCount},
    {154, B::Any, R::Status, C::disasmGetModeNames},
    {155, B::Any, R::Status, C::disasmGetCurrentMode},
    {156, B::Any, R::Status, C::disasmSourceReference},
    {157, B::Any, R::Status, C::disasmAddressForSource},
    {158, B::Any, R::Status, C::disasmGetDisassembly},
    {159, B::Any, R::Status, C::disasmInstructionType},
    {161, B::Any, R::Silent, C::shutdown},
    {163, B::Broker, R::Handle, C::selectSimulation},
    {164, B::Broker, R::StatusThenCount, C::getTargetInfos},
    {165, B::Broker, R::Silent, C::simulationRelease},
    {170, B::Broker, R::StatusThenCount, C::factoryParameterInfos},
    {171, B::Broker, R::Handle, C::instantiate},
};

} // namespace

const DoviCalls::Row* DoviCalls::find(uint32_t callType) {
    static const auto byType = [] {
        std::array<const Row*, 172> table{};
        for (const Row& row : kCallRows)
            table[row.callType] = &row;
        return table;
    }();
    return callType < byType.size() ? byType[callType] : nullptr;
}

void DoviServer::handleRequest(ChannelMessage message) {
    MessageHeader header;
    if (!message.channel || !message.block.bytes ||
        !readHeader(message.block, message.channel->getPeerVersion(), header))
        return;
    DoviRequest request(*this, message.channel, header, message.block);
    const DoviCalls::Row* row = DoviCalls::find(header.callType);
    Outcome outcome = Outcome::Reply;
    if (!row)
        request.status(DOVI_STATUS_UnknownCommand);
    else if ((row->bound == Bound::Target && !target_) || (row->bound == Bound::Broker && !broker_)) {
        // A broker call on a target's channel, or a target call on the broker's.
        switch (row->refusal) {
        case Refusal::Status:
            request.status(DOVI_STATUS_CmdNotSupported);
            break;
        case Refusal::Handle:
            request.put(uint64_t{0});
            break;
        case Refusal::StatusThenCount:
            request.status(DOVI_STATUS_CmdNotSupported);
            request.put(0u);
            break;
        case Refusal::Silent:
            outcome = Outcome::Silent;
            break;
        }
    } else
        outcome = row->handler(request);
    if (outcome == Outcome::Bad) {
        if (row && row->refusal == Refusal::Silent)
            return;
        request.writeHeader();
        request.status(DOVI_STATUS_IllegalArgument);
    }
    if (outcome != Outcome::Silent) {
        std::vector<uint8_t> bytes = request.out.take();
        const ChannelMessage reply{{static_cast<int32_t>(bytes.size()), bytes.data()}, message.channel};
        if (responseReceiver_)
            responseReceiver_->sendResponse(reply);
        else
            message.channel->sendResponse(reply.block);
    }
    if (request.after)
        request.after();
}

} // namespace vuruvi
