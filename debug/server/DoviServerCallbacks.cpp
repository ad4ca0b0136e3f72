#include "debug/server/DoviServerCallbacks.h"

#include <algorithm>
#include <cstring>

namespace vuruvi {

namespace {

constexpr uint32_t kCallbackKind = 1;
constexpr uint32_t kProfileResourceAccess = 150;
constexpr uint32_t kProfileRegisterHazard = 151;
constexpr uint32_t kErrorCallback = 166;
constexpr uint32_t kSimMessage = 167;
constexpr uint32_t kSimShutdown = 168;
constexpr uint32_t kSimKilled = 169;

// Which debuggers a callback reaches: by the version the channel had when the debugger
// registered, and by the debugger's own flag where the callback has one.
enum class Reach { Any, Above2, From7 };
struct CallbackRow {
    uint32_t callType;
    int flag; // -1: sent whatever the debugger asked for
    Reach reach;
};
const CallbackRow kCallbackRows[] = {
    {DOVI_CB_AppliOpen, DOVI_CB_AppliOpen, Reach::Any},
    {DOVI_CB_AppliInput, DOVI_CB_AppliInput, Reach::Any},
    {DOVI_CB_AppliOutput, DOVI_CB_AppliOutput, Reach::Any},
    {DOVI_CB_AppliClose, DOVI_CB_AppliClose, Reach::Any},
    {DOVI_CB_String, DOVI_CB_String, Reach::Any},
    {DOVI_CB_ModeChange, DOVI_CB_ModeChange, Reach::Any},
    {DOVI_CB_Reset, DOVI_CB_Reset, Reach::Any},
    {DOVI_CB_CycleTick, DOVI_CB_CycleTick, Reach::Any},
    {DOVI_CB_KillInterface, -1, Reach::Any},
    {DOVI_CB_Bypass, DOVI_CB_Bypass, Reach::Above2},
    {DOVI_CB_LookupSymbol, DOVI_CB_LookupSymbol, Reach::Above2},
    {DOVI_CB_Refresh, DOVI_CB_Refresh, Reach::From7},
    {kProfileResourceAccess, -1, Reach::From7},
    {kProfileRegisterHazard, -1, Reach::From7},
};

using Payload = std::function<void(WireWriter&, const DoviWireCodec&)>;

const Payload kNothing = [](WireWriter&, const DoviWireCodec&) {};

uint32_t versionOf(IChannel* channel) {
    const uint32_t version = channel ? channel->getPeerVersion() : 0;
    return version ? version : DoviWireCodec::kVersion2_0;
}

} // namespace

uint32_t CallbackBinding::version() const { return versionOf(channel_); }

WireWriter CallbackBinding::message(uint32_t callType, const Payload& payload) const {
    WireWriter out;
    // Room for the sequence prefix, which the call sender writes in front of the message.
    out.u32(0);
    out.u32(0);
    out.u32(kCallbackKind);
    out.u32(callType);
    payload(out, DoviWireCodec(version()));
    return out;
}

void CallbackBinding::sendOneWay(uint32_t callType, const Payload& payload) const {
    if (!sender_ || !channel_)
        return;
    WireWriter out = message(callType, payload);
    std::vector<uint8_t> bytes = out.take();
    sender_->sendOneWay({static_cast<int32_t>(bytes.size() - 8), bytes.data() + 8}, channel_);
}

std::optional<std::vector<uint8_t>> CallbackBinding::sendAndWait(uint32_t callType, const Payload& payload) const {
    if (!sender_ || !channel_)
        return std::nullopt;
    WireWriter out = message(callType, payload);
    std::vector<uint8_t> bytes = out.take();
    MessageBlock reply;
    sender_->sendAndWait(reply, {static_cast<int32_t>(bytes.size() - 8), bytes.data() + 8}, channel_);
    if (!reply.bytes || reply.length <= 0) {
        delete[] reply.bytes;
        return std::nullopt;
    }
    std::vector<uint8_t> fields(reply.bytes, reply.bytes + reply.length);
    delete[] reply.bytes;
    // The prefix is skipped whenever the first word is 3; kind and call type are not checked.
    WireReader in(fields.data(), fields.size());
    if (in.u32() == 3) {
        in.u32();
        in.u32();
    }
    in.u32();
    if (!in.ok())
        return std::vector<uint8_t>{};
    const uint8_t* end = fields.data() + fields.size();
    return std::vector<uint8_t>(in.position(), end);
}

DoviServerCallback::DoviServerCallback(IChannel* channel, ICallSender* sender, const bool (&flags)[DOVI_CB_Count])
    : binding_(channel, sender), peerVersion_(versionOf(channel)) {
    std::copy(std::begin(flags), std::end(flags), flags_.begin());
}

bool DoviServerCallback::sends(uint32_t callType) const {
    for (const CallbackRow& row : kCallbackRows) {
        if (row.callType != callType)
            continue;
        if (row.reach == Reach::Above2 && peerVersion_ <= DoviWireCodec::kVersion2_0)
            return false;
        if (row.reach == Reach::From7 && peerVersion_ < DoviWireCodec::kVersion7_0)
            return false;
        return row.flag < 0 || flags_[static_cast<size_t>(row.flag)];
    }
    return false;
}

namespace {

uint32_t replyWord(const std::optional<std::vector<uint8_t>>& reply) {
    if (!reply)
        return 0;
    WireReader in(reply->data(), reply->size());
    return in.u32();
}

} // namespace

uint32_t DoviServerCallback::appliOpen(const char* fileName, const char* mode) {
    if (!sends(DOVI_CB_AppliOpen))
        return 0;
    return replyWord(binding_.sendAndWait(DOVI_CB_AppliOpen, [&](WireWriter& out, const DoviWireCodec&) {
        DoviWireCodec::writeCountedString(out, fileName);
        DoviWireCodec::writeCountedString(out, mode);
    }));
}

void DoviServerCallback::appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) {
    if (!sends(DOVI_CB_AppliInput))
        return;
    const auto reply = binding_.sendAndWait(DOVI_CB_AppliInput, [&](WireWriter& out, const DoviWireCodec&) {
        out.u32(streamId);
        out.u32(count);
    });
    if (!reply)
        return;
    WireReader in(reply->data(), reply->size());
    uint32_t announced = in.u32();
    if (announced != 0 && announced != 0xFFFFFFFFu) {
        // Never more than the caller's buffer holds, nor more than the reply carries.
        announced = static_cast<uint32_t>(std::min<size_t>({announced, count, in.remaining()}));
        if (buffer && announced)
            std::memcpy(buffer, in.position(), announced);
        else
            announced = 0;
    }
    if (actualCount)
        *actualCount = announced;
}

void DoviServerCallback::appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) {
    if (!sends(DOVI_CB_AppliOutput))
        return;
    const auto reply = binding_.sendAndWait(DOVI_CB_AppliOutput, [&](WireWriter& out, const DoviWireCodec&) {
        out.u32(streamId);
        out.u32(count);
        if (buffer && count)
            out.raw(buffer, count);
        else
            for (uint32_t i = 0; i < count; ++i)
                out.u8(0);
    });
    if (actualCount)
        *actualCount = replyWord(reply);
}

uint32_t DoviServerCallback::appliClose(uint32_t streamId) {
    if (!sends(DOVI_CB_AppliClose))
        return 0;
    return replyWord(
        binding_.sendAndWait(DOVI_CB_AppliClose, [&](WireWriter& out, const DoviWireCodec&) { out.u32(streamId); }));
}

void DoviServerCallback::doString(const char* text) {
    if (sends(DOVI_CB_String))
        binding_.sendOneWay(DOVI_CB_String,
                            [&](WireWriter& out, const DoviWireCodec&) { DoviWireCodec::writeCString(out, text); });
}

void DoviServerCallback::modeChange(uint32_t newMode, uint32_t breakpointId) {
    if (sends(DOVI_CB_ModeChange))
        binding_.sendOneWay(DOVI_CB_ModeChange, [&](WireWriter& out, const DoviWireCodec&) {
            out.u32(newMode);
            out.u32(breakpointId);
        });
}

void DoviServerCallback::reset(uint32_t resetLevel) {
    if (sends(DOVI_CB_Reset))
        binding_.sendOneWay(DOVI_CB_Reset, [&](WireWriter& out, const DoviWireCodec&) { out.u32(resetLevel); });
}

void DoviServerCallback::cycleTick() {
    if (sends(DOVI_CB_CycleTick))
        binding_.sendOneWay(DOVI_CB_CycleTick, kNothing);
}

void DoviServerCallback::killInterface() {
    binding_.sendOneWay(DOVI_CB_KillInterface, kNothing);
    if (binding_.channel())
        binding_.channel()->disconnect();
}

uint32_t DoviServerCallback::bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength,
                                    char* response) {
    if (!sends(DOVI_CB_Bypass))
        return 0;
    const auto reply = binding_.sendAndWait(DOVI_CB_Bypass, [&](WireWriter& out, const DoviWireCodec&) {
        out.u32(commandLength);
        if (command)
            out.raw(command, commandLength);
        out.u32(maxResponseLength);
    });
    if (reply && response && maxResponseLength) {
        WireReader in(reply->data(), reply->size());
        in.text(response, maxResponseLength, maxResponseLength);
    }
    return 0;
}

uint32_t DoviServerCallback::lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                                          char* response) {
    if (!sends(DOVI_CB_LookupSymbol))
        return 0;
    const auto reply = binding_.sendAndWait(DOVI_CB_LookupSymbol, [&](WireWriter& out, const DoviWireCodec&) {
        out.u32(symbolLength);
        DoviWireCodec::writeText(out, symbol, static_cast<int32_t>(std::min<uint32_t>(symbolLength, 1u << 30)));
        out.u32(maxResponseLength);
    });
    if (!reply)
        return 0;
    WireReader in(reply->data(), reply->size());
    std::vector<char> scratch;
    if (!response || !maxResponseLength) {
        scratch.resize(1);
        in.text(scratch.data(), 1, maxResponseLength);
    } else
        in.text(response, maxResponseLength, maxResponseLength);
    return in.u32();
}

void DoviServerCallback::refresh(uint32_t reason) {
    if (peerVersion_ < DoviWireCodec::kVersion7_0) {
        // Older debuggers know no refresh: they are told the target stopped.
        modeChange(DOVI_EXECMODE_Stop, 0);
        return;
    }
    if (sends(DOVI_CB_Refresh))
        binding_.sendOneWay(DOVI_CB_Refresh, [&](WireWriter& out, const DoviWireCodec&) { out.u32(reason); });
}

void DoviServerCallback::profileResourceAccess(const char* resource, uint32_t value) {
    if (sends(kProfileResourceAccess))
        binding_.sendOneWay(kProfileResourceAccess, [&](WireWriter& out, const DoviWireCodec& codec) {
            DoviWireCodec::writeCountedString(out, resource);
            if (codec.from6())
                out.u32(value);
        });
}

void DoviServerCallback::profileRegisterHazard(const DoviProfileRegisterHazard_t* hazard) {
    if (sends(kProfileRegisterHazard))
        binding_.sendOneWay(kProfileRegisterHazard, [&](WireWriter& out, const DoviWireCodec&) {
            DoviProfileRegisterHazard_t blank{};
            out.raw(hazard ? hazard->bytes : blank.bytes, sizeof blank.bytes);
        });
}

void DoviServerErrorCallback::Error(uint32_t severity, int32_t errorCode, uint32_t erroneousParameterId,
                                    const char* message) {
    binding_.sendOneWay(kErrorCallback, [&](WireWriter& out, const DoviWireCodec& codec) {
        codec.writeAddress(out, objectHandle_);
        if (codec.from6()) {
            out.u32(severity);
            out.u32(static_cast<uint32_t>(errorCode));
        }
        out.u32(erroneousParameterId);
        DoviWireCodec::writeCountedString(out, message);
    });
}

void DoviServerSimulationCallback::send(int index, uint32_t callType, const char* message) {
    if (!flags_[index])
        return;
    binding_.sendOneWay(callType, [&](WireWriter& out, const DoviWireCodec& codec) {
        codec.writeAddress(out, objectHandle_);
        if (message)
            DoviWireCodec::writeCountedString(out, message);
    });
}

void DoviServerSimulationCallback::simMessage(const char* message) { send(0, kSimMessage, message ? message : ""); }
void DoviServerSimulationCallback::simShutdown() { send(1, kSimShutdown, nullptr); }
void DoviServerSimulationCallback::simKilled() { send(2, kSimKilled, nullptr); }

void DoviServerDisassemblerCB::ReceiveModeName(uint32_t mode, const char* modeName) {
    ++calls;
    modes.emplace_back(mode, modeName ? modeName : "");
}

void DoviServerDisassemblerCB::ReceiveSourceReference(const DoviAddr_t& addr, const char* file, uint32_t line) {
    ++calls;
    sourceAddr = addr;
    sourceFile = file ? file : "";
    sourceLine = line;
}

void DoviServerDisassemblerCB::ReceiveDisassembly(const DoviAddr_t& addr, const char* opcodes, const char* disassembly) {
    ++calls;
    lines.push_back({addr, opcodes ? opcodes : "", disassembly ? disassembly : ""});
}

} // namespace vuruvi
