// U64JSON words as a peer sends them, taken apart the ways handlers do: by value, member by member,
// and by looking members up by name. Every lookup must end; a value read, written and read again
// must come out the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ostrel/OstrelJson.h"
#include "ostrel/U64Json.h"

namespace {

using namespace ostrel::r0main;

constexpr OstrelU64JsonKey kInstId = makeU64JsonKey("instId");
constexpr OstrelU64JsonKey kRscId = makeU64JsonKey("rscId");
constexpr OstrelU64JsonKey kLongName = makeU64JsonKey("aMemberNameOf23Letters_");

void lookUp(const uint64_t* begin, const uint64_t* end) {
    OstrelU64JsonReader reader(begin, end);
    OstrelU64JsonObjectReader object = reader.openObject();
    for (const OstrelU64JsonKey& key : {kInstId, kRscId, kLongName}) {
        uint64_t number = 0;
        object.readOptionalMember(key, number, uint64_t(0));
    }
    object.hasMember("instId");
    object.rewind();
    std::string name;
    OstrelValue value;
    while (object.readNextMember(name, value)) {
    }
}

void roundTrip(const uint64_t* begin, const uint64_t* end) {
    OstrelU64JsonReader reader(begin, end);
    while (reader.position() < reader.end()) {
        const uint64_t* at = reader.position();
        const OstrelValue value = reader.readValue();
        if (reader.position() <= at) std::abort();  // a read that consumed nothing would loop
        OstrelU64JsonWriter writer;
        writer.writeValue(value);
        OstrelU64JsonReader again(writer.words().data(), writer.words().data() + writer.size());
        if (again.readValue().toString() != value.toString()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint64_t> words(size / 8);
    if (!words.empty()) std::memcpy(words.data(), data, words.size() * 8);
    const uint64_t* begin = words.data();
    const uint64_t* end = begin + words.size();
    try {
        lookUp(begin, end);
    } catch (const OstrelErrorException&) {
    }
    try {
        roundTrip(begin, end);
    } catch (const OstrelErrorException&) {
    }
    // The text form, as logs and errors show words: it reports encoding errors, it never throws.
    for (int format = 0; format <= 4; ++format) ostrel::r0main::u64JsonToJsonString(begin, words.size(), format);
    for (int kind = 0; kind < 4; ++kind) {
        try {
            OstrelU64JsonReader reader(begin, end);
            switch (kind) {
            case 0: reader.readU64Array(); break;
            case 1: reader.readByteArray(); break;
            case 2: {
                std::map<std::string, OstrelValue> members;
                reader.read(members);
                break;
            }
            default: reader.skipValue(); break;
            }
        } catch (const OstrelErrorException&) {
        }
    }
    return 0;
}
