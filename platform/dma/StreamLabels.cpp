#include "platform/dma/StreamLabels.h"

#include "framework/component/NumberParsing.h"

#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

bool isKeyword(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return false;
    const size_t last = text.find_last_not_of(" \t\n");
    return text.compare(first, last - first + 1, "NoStreamID") == 0;
}

// Reads the whole text as "stream[:substream], ..."; false with the offset where reading stopped.
bool parseList(const std::string& text, std::vector<DX630x4StreamLabels::Entry>& entries, size_t& stoppedAt) {
    std::vector<zt::NumberPair> pairs;
    stoppedAt = zt::parsePairList(text, ':', pairs, 0, text.size());
    if (stoppedAt != text.size())
        return false;
    for (const zt::NumberPair& p : pairs)
        entries.push_back({p.first, p.hasSecond && p.second != DX630x4StreamLabels::kNone, p.second});
    return true;
}

} // namespace

void DX630x4StreamLabels::streamErrorPrefix(uint32_t controller, int32_t channel, bool read) {
    if (channel < 0)
        errors_ << "dmac_instruction_read_streams: dmac " << controller << ' ';
    else
        errors_ << "dmac" << controller << (read ? "_read_data_streams" : "_write_data_streams") << ": channel "
                << channel << ' ';
}

uint64_t DX630x4StreamLabels::makeStreamLabel(uint32_t controller, int32_t channel, bool read, const Entry& entry) {
    uint64_t s = entry.stream;
    uint64_t u = entry.substream;
    if (s == kNone) {
        if (entry.hasSubstream) {
            streamErrorPrefix(controller, channel, read);
            errors_ << "has a streamid of 0x" << std::hex << s << std::dec
                    << " which indicates a NoStreamID transaction but also "
                    << "it has also tried to set a SubstreamID which is "
                    << "not possible.\n";
        }
        return kNoStreamID;
    }
    if (s > 0xFFFFFFFFull) {
        streamErrorPrefix(controller, channel, read);
        errors_ << "has a streamid of " << s << " which is > 32 bits.\n";
        s &= 0xFFFFFFFFull;
    }
    if (entry.hasSubstream && u >= 0x100000) {
        streamErrorPrefix(controller, channel, read);
        errors_ << "has a substreamid of " << u << " which is > 20 bits.\n";
        u &= 0xFFFFF;
    }
    const int32_t state = security_[controller & 3];
    uint64_t label = s;
    if (entry.hasSubstream)
        label |= u << 32 | uint64_t(1) << 62;
    label |= uint64_t((state >> 1) & 1) << 61;
    if ((state & 1) == 0)
        label |= uint64_t(1) << 63;
    return label;
}

void DX630x4StreamLabels::parseDataStreams(uint32_t controller, bool read, const std::string& text) {
    const size_t base = (read ? 0 : 32) + 8 * (controller & 3);
    if (isKeyword(text)) {
        for (size_t k = 0; k < 8; ++k)
            data_[base + k] = kNoStreamID;
        return;
    }
    std::vector<Entry> entries;
    size_t stoppedAt = 0;
    if (!parseList(text, entries, stoppedAt)) {
        errors_ << "dmac" << controller << (read ? "_read_data_streams " : "_write_data_streams")
                << ": Had trouble parsing the string '" << text << "'\n"
                << std::string(24 + 34 + stoppedAt, ' ') << "^-- HERE\n";
        return;
    }
    if (entries.size() != 8) {
        errors_ << "dmac" << controller << (read ? "_read_data_streams" : "_write_data_streams")
                << ": Doesn't have eight pairs describing each of the channels.\n";
        return;
    }
    for (size_t k = 0; k < 8; ++k)
        data_[base + k] = makeStreamLabel(controller, static_cast<int32_t>(k), read, entries[k]);
}

void DX630x4StreamLabels::parseInstructionStreams(const std::string& text) {
    if (isKeyword(text)) {
        instruction_.fill(kNoStreamID);
        return;
    }
    std::vector<Entry> entries;
    size_t stoppedAt = 0;
    if (!parseList(text, entries, stoppedAt)) {
        errors_ << "dmac_instruction_read_streams: Had trouble parsing the string '" << text << "'\n"
                << std::string(29 + 34 + stoppedAt, ' ') << "^-- HERE\n";
        return;
    }
    if (entries.size() != 4) {
        errors_ << "dmac_instruction_read_streams: Should have four stream specifications.\n";
        return;
    }
    for (uint32_t k = 0; k < 4; ++k)
        instruction_[k] = makeStreamLabel(k, -1, true, entries[k]);
}

uint32_t DX630x4StreamLabels::attributes(uint32_t controller, uint64_t label, uint32_t attributes) const {
    if (label != kNoStreamID)
        return attributes;
    const uint32_t state = static_cast<uint32_t>(security_[controller & 3]);
    return (attributes & 0xFBFFF7FFu) | (state & 1) << 11 | ((state >> 1) & 1) << 26;
}

} // namespace Tovo4_RD_Halvard_NMS
