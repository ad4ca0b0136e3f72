#include "framework/component/JSONSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/component/JSONWriter.h"
#include "framework/component/tests/JSONTestSupport.h"

using zt::JSONValue;
using jsontest::thrownMessage;

namespace {

using Error = JSONValue::SerializationException;
using Saver = cp::JSONSerialization<0>;
using Restorer = cp::JSONSerialization<1>;
using Verifier = cp::JSONSerialization<2>;

struct Recorder : cp::SerializationInterface::Callback {
    std::vector<std::string> messages;
    void message(const char* text) override { messages.emplace_back(text); }
};

// A component's state with every field kind, a nested object and an array of
// objects, saved and restored by one routine as components do.
struct State {
    std::string name;
    bool enabled = false;
    double ratio = 0;
    int64_t s64 = 0;
    int32_t s32 = 0;
    int16_t s16 = 0;
    int8_t s8 = 0;
    uint64_t u64 = 0;
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    double offset = 0;
    std::vector<uint32_t> regs;

    void serialize(cp::SerializationInterface& s) {
        s.field("name", &name);
        s.field("enabled", &enabled);
        s.field("ratio", &ratio);
        s.field("s64", &s64);
        s.field("s32", &s32);
        s.field("s16", &s16);
        s.field("s8", &s8);
        s.start_object("wide");
        s.field("u64", &u64);
        s.field("u32", &u32);
        s.field("u16", &u16);
        s.field("u8", &u8);
        s.field("offset", &offset);
        s.end_object("wide");
        uint64_t count = regs.size();
        s.start_array("regs", &count);
        if (!s.isSaving()) regs.assign(count, 0);
        for (uint32_t& r : regs) {
            s.start_object(nullptr);
            s.field("value", &r);
            s.end_object(nullptr);
        }
        s.end_array("regs");
    }

    bool operator==(const State& o) const {
        return name == o.name && enabled == o.enabled && ratio == o.ratio && s64 == o.s64 && s32 == o.s32 &&
               s16 == o.s16 && s8 == o.s8 && u64 == o.u64 && u32 == o.u32 && u16 == o.u16 && u8 == o.u8 &&
               offset == o.offset && regs == o.regs;
    }
};

State sample() {
    State s;
    s.name = "dev\"ice\xff";
    s.enabled = true;
    s.ratio = 0.1;
    s.s64 = std::numeric_limits<int64_t>::min();
    s.s32 = -2147483647;
    s.s16 = -32768;
    s.s8 = -128;
    s.u64 = std::numeric_limits<uint64_t>::max();
    s.u32 = 4294967295u;
    s.u16 = 65535;
    s.u8 = 255;
    s.offset = -1e300;
    s.regs = {10, 20, 30};
    return s;
}

// The save as it reaches a file and comes back.
JSONValue savedThroughText(State state) {
    Saver saver(nullptr);
    state.serialize(saver);
    std::ostringstream out;
    zt::JSONCheckpointWriter().write(out, saver.document());
    const jsontest::Parsed back = jsontest::parseStream(out.str());
    EXPECT_TRUE(back.ok) << back.errors;
    return back.value;
}

TEST(JSONSerialization, SavedStateRestoresIntoAFreshObject) {
    const State original = sample();
    const JSONValue document = savedThroughText(original);

    State fresh;
    Restorer restorer(nullptr, document);
    fresh.serialize(restorer);
    EXPECT_TRUE(fresh == original);

    Recorder recorder;
    Verifier verifier(&recorder, document);
    State same = original;
    same.serialize(verifier);
    EXPECT_TRUE(verifier.isConsistent());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(JSONSerialization, VerifyReportsEachDifferenceByPath) {
    const JSONValue document = savedThroughText(sample());
    State changed = sample();
    changed.regs[2] = 31;
    changed.enabled = false;
    changed.u16 = 7;
    changed.ratio = 0.25;
    changed.s8 = 'A';
    changed.u8 = 'B';
    changed.name = "other";

    Recorder recorder;
    Verifier verifier(&recorder, document);
    changed.serialize(verifier);
    EXPECT_FALSE(verifier.isConsistent());
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{
                                     "name is inconsistent: Expected " + sample().name + ", found other",
                                     "enabled is inconsistent: Expected 1, found 0",
                                     "ratio is inconsistent: Expected 0.1, found 0.25",
                                     "s8 is inconsistent: Expected \x80, found A",
                                     "wide.u16 is inconsistent: Expected 65535, found 7",
                                     "wide.u8 is inconsistent: Expected \xff, found B",
                                     "regs[2].value is inconsistent: Expected 30, found 31",
                                 }));
}

TEST(JSONSerialization, VerifyNamesArrayElements) {
    JSONValue document = JSONValue::makeObject();
    document["version"] = JSONValue::makeArray();
    document["version"].append(uint32_t{7});
    Recorder recorder;
    Verifier verifier(&recorder, document);
    uint32_t v = 8;
    verifier.start_array("version", nullptr);
    verifier.field(nullptr, &v);
    verifier.end_array("version");
    EXPECT_FALSE(verifier.isConsistent());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"version[0] is inconsistent: Expected 7, found 8"});
}

TEST(JSONSerialization, SaveStoresIntegralDoublesAsIntegers) {
    Saver saver(nullptr);
    int32_t a = 5;
    int8_t b = -1;
    double c = 2.0, d = 0.5;
    saver.field("a", &a);
    saver.field("b", &b);
    saver.field("c", &c);
    saver.field("d", &d);
    const JSONValue& doc = saver.document();
    EXPECT_EQ(doc.at("a"), JSONValue(5));
    EXPECT_EQ(doc.at("b"), JSONValue(-1));
    EXPECT_EQ(doc.at("c").kind(), JSONValue::kUnsigned);
    EXPECT_EQ(doc.at("d").kind(), JSONValue::kDouble);
}

TEST(JSONSerialization, ModesReportWhetherTheyAreSaving) {
    const JSONValue doc = JSONValue::makeObject();
    EXPECT_TRUE(Saver(nullptr).isSaving());
    EXPECT_FALSE(Restorer(nullptr, doc).isSaving());
    EXPECT_TRUE(Verifier(nullptr, doc).isSaving());
}

// Misuse and documents that do not match the routine raise with a message.
TEST(JSONSerialization, MismatchesRaise) {
    JSONValue doc = JSONValue::makeObject();
    doc["big"] = 300;
    doc["regs"] = JSONValue::makeArray();
    for (uint32_t v : {1u, 2u, 3u}) doc["regs"].append(v);
    doc["obj"] = JSONValue::makeObject();

    using Routine = std::function<void(cp::SerializationInterface&)>;
    struct Case {
        const char* what;
        bool save;
        Routine routine;
        std::string error;
    };
    uint32_t u32 = 0;
    uint8_t u8 = 0;
    double d = 0;
    std::string text;
    const std::vector<Case> cases = {
        {"duplicate field", true, [&](auto& s) { s.field("x", &u32); s.field("x", &u32); },
         "field \"x\" already exists"},
        {"named field in array", true, [&](auto& s) { s.start_array("a", nullptr); s.field("x", &u32); },
         "field(\"x\", ...) current container is an array, so cannot have named members"},
        {"unnamed field in object", true, [&](auto& s) { s.field(nullptr, &u32); },
         "field(...) current container is an object, so members must be named"},
        {"duplicate member", true, [&](auto& s) { s.start_object("o"); s.end_object("o"); s.start_array("o", nullptr); },
         "member \"o\" already exists"},
        {"named object in array", true, [&](auto& s) { s.start_array("a", nullptr); s.start_object("o"); },
         "start_object(\"o\") current container is an array, so cannot have named members"},
        {"unnamed array in object", true, [&](auto& s) { s.start_array(nullptr, nullptr); },
         "start_array() current container is an object, so members must be named"},
        {"array closed as object", true, [&](auto& s) { s.start_array("a", nullptr); s.end_object("a"); },
         "end_object(\"a\") current item is an array not an object"},
        {"array closed as object inside an array", true,
         [&](auto& s) { s.start_array("a", nullptr); s.start_array(nullptr, nullptr); s.end_object(nullptr); },
         "end_object(\"\") current item is an array not an object"},
        {"object closed as array", true, [&](auto& s) { s.start_object("o"); s.end_array("o"); },
         "end_array(\"o\") current item is an object not an array"},
        {"closed under another name", true, [&](auto& s) { s.start_object("p"); s.end_object("p"); s.start_object("o"); s.end_object("p"); },
         "end_object(\"p\") does not match current object"},
        {"unnamed close in object", true, [&](auto& s) { s.start_object("o"); s.end_object(nullptr); },
         "end_object() current container is an object, so members must be named"},
        {"named close in array", true, [&](auto& s) { s.start_array("a", nullptr); s.start_object(nullptr); s.end_object("x"); },
         "end_object(\"x\") current container is an array, so cannot have named members"},
        {"close with nothing open", true, [&](auto& s) { s.end_object("o"); },
         "end_object(\"o\") has no open container to close"},
        {"non-finite double", true, [&](auto& s) { d = std::nan(""); s.field("d", &d); },
         "field(\"d\", ...) is not a finite number, which JSON cannot hold"},
        {"missing member", false, [&](auto& s) { s.field("absent", &u32); }, "JSON object has no key \"absent\""},
        {"missing object", false, [&](auto& s) { s.start_object("absent"); }, "JSON object has no key \"absent\""},
        {"value too large", false, [&](auto& s) { s.field("big", &u8); }, "Value 300 is too large for uint8"},
        {"wrong kind", false, [&](auto& s) { s.field("big", &text); }, "tried to access value of type integer as string"},
        {"array entered as object", false, [&](auto& s) { s.start_object("regs"); s.end_object("regs"); },
         "end_object(\"regs\") current item is an array not an object"},
        {"array left unread", false,
         [&](auto& s) { s.start_array("regs", nullptr); s.field(nullptr, &u32); s.field(nullptr, &u32); s.end_array("regs"); },
         "end_array(\"regs\") called before all elements were consumed. 2items consumed but array has 3 elements"},
        {"array read past its end", false,
         [&](auto& s) { s.start_array("regs", nullptr); for (int i = 0; i < 4; ++i) s.field(nullptr, &u32); },
         "JSON array index out of range (index 3 but array size 3)"},
        {"object closed as array", false, [&](auto& s) { s.start_object("obj"); s.end_array("obj"); },
         "tried to access value of type object as array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Saver saver(nullptr);
        Restorer restorer(nullptr, doc);
        Verifier verifier(nullptr, doc);
        if (c.save) {
            EXPECT_EQ(thrownMessage<Error>([&] { c.routine(saver); }), c.error);
        } else {
            EXPECT_EQ(thrownMessage<Error>([&] { c.routine(restorer); }), c.error);
            EXPECT_EQ(thrownMessage<Error>([&] { c.routine(verifier); }), c.error);
        }
    }
}

TEST(JSONSerialization, RestoreReportsTheArrayLengthAndLeavesTheCursorUsable) {
    JSONValue doc = JSONValue::makeObject();
    doc["regs"] = JSONValue::makeArray();
    for (uint32_t v : {4u, 5u, 6u}) doc["regs"].append(v);
    doc["after"] = 9;
    Restorer restorer(nullptr, doc);
    uint64_t count = 0;
    uint32_t value = 0;
    restorer.start_array("regs", &count);
    EXPECT_EQ(count, 3u);
    restorer.field(nullptr, &value);
    EXPECT_EQ(value, 4u);
    EXPECT_THROW(restorer.end_array("regs"), Error);
    // The failed close still left the array, so the next member is reachable.
    restorer.field("after", &value);
    EXPECT_EQ(value, 9u);
}

}  // namespace
