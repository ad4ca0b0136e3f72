#include "framework/component/BaseCheckpoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/component/EngineCheckpoint.h"
#include "framework/component/Serializable.h"
#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/component/tests/JSONTestSupport.h"

namespace {

using cp::StreamInterface;
using Error = zt::JSONValue::SerializationException;

// A device with JSON state (a name and three registers) and a raw memory image.
struct Device : cp::Serializable {
    std::string name;
    uint32_t regs[3] = {};
    std::vector<char> memory;

    void serialize(cp::SerializationInterface* s) override {
        s->field("name", &name);
        uint64_t size = memory.size();
        s->field("memory_size", &size);
        if (!s->isSaving()) memory.resize(size);
        uint64_t count = 0;
        s->start_array("regs", &count);
        for (uint32_t& r : regs) s->field(nullptr, &r);
        s->end_array("regs");
    }
};

// The device's checkpoint object: JSON stream "root", raw stream "data".
class DeviceCheckpoint : public cp::BaseCheckpoint {
public:
    explicit DeviceCheckpoint(Device& device, vuruvi::CAInterface* owner = nullptr)
        : BaseCheckpoint(owner), device_(device) {}

    std::string target = "Device";
    std::function<void(DeviceCheckpoint&)> before;  // runs first inside serialize
    bool raw = true;

    void serialize(StreamInterface* streams, bool restoring) override {
        if (before) before(*this);
        device_.serialize(openStream("root"));
        if (!raw) return;
        const int32_t handle = streams->open("data", restoring ? StreamInterface::kRead : StreamInterface::kWrite);
        if (handle < 0) throw Error("cannot open data");
        const bool ok = restoring ? streams->readAll(handle, device_.memory.data(), device_.memory.size())
                                  : streams->writeAll(handle, device_.memory.data(), device_.memory.size());
        streams->close(handle);
        if (!ok) throw Error("data is short");
    }
    std::string getTargetName() override { return target; }
    cp::SerializationInterface* open(const std::string& name) { return openStream(name); }

private:
    Device& device_;
};

Device sample() {
    Device d;
    d.name = "uart0";
    d.regs[0] = 1;
    d.regs[1] = 0xdeadbeef;
    d.regs[2] = 7;
    d.memory = {'m', 'e', '\0', 'm'};
    return d;
}

class CheckpointTest : public ::testing::Test {
protected:
    cptest::TempDir dir;
    viz::VIZStreamInterface streams() { return viz::VIZStreamInterface(dir.path(), "top.dev"); }

    // Saves the sample device and returns the messages of the save.
    void saveSample() {
        Device d = sample();
        DeviceCheckpoint checkpoint(d);
        viz::VIZStreamInterface s(dir.path(), "top.dev");
        ASSERT_TRUE(checkpoint.save(&s));
    }

    // Restores into a fresh device; returns whether it worked and what was reported.
    bool restoreInto(Device& d, std::vector<std::string>& messages, const std::string& target = "Device") {
        DeviceCheckpoint checkpoint(d);
        checkpoint.target = target;
        cptest::EventLog log;
        log.attachAll(checkpoint);
        viz::VIZStreamInterface s(dir.path(), "top.dev");
        const bool ok = checkpoint.restore(&s);
        messages = log.messages;
        return ok;
    }
};

TEST_F(CheckpointTest, SavedStateRestoresIntoAFreshComponent) {
    saveSample();
    EXPECT_EQ(dir.read("top.dev-data"), std::string("me\0m", 4));
    const std::string root = dir.read("top.dev-root");
    // "component" and "version" lead; the rest, "preconditions" among them, follow in key order.
    const size_t component = root.find("\"component\" : \"Device\"");
    const size_t version = root.find("\"version\"");
    const size_t preconditions = root.find("\"preconditions\" : {");
    const size_t name = root.find("\"name\" : \"uart0\"");
    ASSERT_NE(component, std::string::npos) << root;
    EXPECT_LT(component, version);
    EXPECT_LT(version, name);
    EXPECT_LT(name, preconditions);
    auto parsed = jsontest::parseString(root);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.value.at("version").size(), 3u);
    EXPECT_EQ(parsed.value.at("version").at(0).getUInt32(), cp::kReleaseNumber[0]);

    Device fresh;
    std::vector<std::string> messages;
    EXPECT_TRUE(restoreInto(fresh, messages));
    EXPECT_TRUE(messages.empty());
    const Device expected = sample();
    EXPECT_EQ(fresh.name, expected.name);
    EXPECT_EQ(std::vector<uint32_t>(fresh.regs, fresh.regs + 3), std::vector<uint32_t>(expected.regs, expected.regs + 3));
    EXPECT_EQ(fresh.memory, expected.memory);
}

TEST_F(CheckpointTest, AHeaderThatDoesNotMatchFailsBeforeAnyStateIsRestored) {
    struct Case {
        int versionIndex;  // -1: change the component instead
        std::string firstMessage;
    } cases[] = {
        {0, "version[0] is inconsistent: Expected 9, found " + std::to_string(cp::kReleaseNumber[0])},
        {1, "version[1] is inconsistent: Expected 9, found " + std::to_string(cp::kReleaseNumber[1])},
        {2, "version[2] is inconsistent: Expected 9, found " + std::to_string(cp::kReleaseNumber[2])},
        {-1, "component is inconsistent: Expected Other, found Device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstMessage);
        saveSample();
        dir.editJSON("top.dev-root", [&](zt::JSONValue& doc) {
            if (c.versionIndex < 0)
                doc["component"] = zt::JSONValue("Other");
            else
                doc["version"].at(c.versionIndex) = zt::JSONValue(9u);
        });
        Device fresh;
        std::vector<std::string> messages;
        EXPECT_FALSE(restoreInto(fresh, messages));
        EXPECT_EQ(messages, (std::vector<std::string>{c.firstMessage, "Error: Checkpointing preconditions do not hold true"}));
        EXPECT_EQ(fresh.name, "");
        EXPECT_EQ(fresh.regs[1], 0u);
    }
}

TEST_F(CheckpointTest, UnreadableStreamsFailWithOneMessage) {
    struct Case {
        const char* what;
        std::function<void(const cptest::TempDir&)> damage;
        std::string message;
    } cases[] = {
        {"missing", [](const cptest::TempDir&) {}, "Error: Failed to read stream"},
        {"not JSON", [](const cptest::TempDir& d) { d.write("top.dev-root", "{ \"component\" : "); }, "Error: Error parsing JSON"},
        {"header member missing", [](const cptest::TempDir& d) { d.write("top.dev-root", "{}"); },
         "Error: " + std::string(zt::JSONValue::OutOfRange("component").what())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cptest::TempDir fresh;
        c.damage(fresh);
        Device d;
        DeviceCheckpoint checkpoint(d);
        cptest::EventLog log;
        log.attachAll(checkpoint);
        viz::VIZStreamInterface s(fresh.path(), "top.dev");
        EXPECT_FALSE(checkpoint.restore(&s));
        EXPECT_EQ(log.messages, std::vector<std::string>{c.message});
    }
}

// Whoever drives a restore hears why it failed without attaching to the trace sources; only
// the innermost collector hears, and line ends are dropped.
TEST_F(CheckpointTest, ACollectorHearsTheReasonsOfAFailedRestore) {
    dir.write("top.dev-root", "{ \"component\" : ");
    Device d;
    DeviceCheckpoint checkpoint(d);
    auto s = streams();
    cp::MessageCollector outer;
    {
        cp::MessageCollector inner;
        EXPECT_FALSE(checkpoint.restore(&s));
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"Error: Error parsing JSON"});
        inner.add("second\n");
        EXPECT_EQ(inner.text("none"), "Error: Error parsing JSON; second");
    }
    EXPECT_EQ(outer.text("none"), "none");
    EXPECT_EQ(cp::MessageCollector::current(), &outer);
}

TEST_F(CheckpointTest, PreconditionsAreWrittenAndComparedPerStream) {
    struct Checked : DeviceCheckpoint {
        using DeviceCheckpoint::DeviceCheckpoint;
        uint32_t lanes = 4;
        std::vector<std::string> streamsAsked;
        void preconditions(const std::string& stream, cp::SerializationInterface* s) override {
            streamsAsked.push_back(stream);
            s->field("lanes", &lanes);
        }
    };
    Device d = sample();
    Checked saver(d);
    auto s = streams();
    ASSERT_TRUE(saver.save(&s));
    EXPECT_EQ(saver.streamsAsked, std::vector<std::string>{"root"});

    Device fresh;
    Checked restorer(fresh);
    restorer.lanes = 2;
    cptest::EventLog log;
    log.attachAll(restorer);
    EXPECT_FALSE(restorer.restore(&s));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"preconditions.lanes is inconsistent: Expected 4, found 2",
                                                      "Error: Checkpointing preconditions do not hold true"}));
}

TEST_F(CheckpointTest, OpeningAStreamTwiceFailsTheSaveButKeepsTheFirst) {
    Device d = sample();
    DeviceCheckpoint checkpoint(d);
    checkpoint.before = [](DeviceCheckpoint& self) {
        std::string first = "kept";
        self.open("root")->field("first", &first);
        self.open("root");
    };
    cptest::EventLog log;
    log.attachAll(checkpoint);
    auto s = streams();
    EXPECT_FALSE(checkpoint.save(&s));
    EXPECT_EQ(log.messages, std::vector<std::string>{"Error: Stream \"root\" is already open"});
    EXPECT_NE(dir.read("top.dev-root").find("\"first\" : \"kept\""), std::string::npos);
    EXPECT_FALSE(dir.exists("top.dev-data"));
}

TEST_F(CheckpointTest, StartAndEndEventsBracketEverySaveAndRestore) {
    Device d = sample();
    DeviceCheckpoint checkpoint(d);
    cptest::EventLog log;
    log.attachAll(checkpoint);
    auto s = streams();
    ASSERT_TRUE(checkpoint.save(&s));
    ASSERT_TRUE(checkpoint.restore(&s));
    std::filesystem::remove(dir.file("top.dev-root"));
    EXPECT_FALSE(checkpoint.restore(&s));
    EXPECT_EQ(log.events, (std::vector<std::string>{"CHECKPOINT_SAVE_START", "CHECKPOINT_SAVE_END", "CHECKPOINT_RESTORE_START",
                                                    "CHECKPOINT_RESTORE_END", "CHECKPOINT_RESTORE_START", "CHECKPOINT_MESSAGE",
                                                    "CHECKPOINT_RESTORE_END"}));
}

TEST_F(CheckpointTest, WithoutConsumersTheResultsAreTheSame) {
    Device d = sample();
    DeviceCheckpoint checkpoint(d);
    auto s = streams();
    EXPECT_TRUE(checkpoint.save(&s));
    EXPECT_TRUE(checkpoint.restore(&s));
    checkpoint.target = "Other";
    EXPECT_FALSE(checkpoint.restore(&s));
    EXPECT_EQ(checkpoint.messageSource().getEventCount(), 0u);
}

TEST_F(CheckpointTest, OtherExceptionsPassThroughASaveAndReleaseTheOpenStreams) {
    Device d = sample();
    DeviceCheckpoint checkpoint(d);
    checkpoint.before = [](DeviceCheckpoint& self) {
        self.open("root");
        throw std::runtime_error("model fault");
    };
    auto s = streams();
    EXPECT_THROW(checkpoint.save(&s), std::runtime_error);
    checkpoint.before = nullptr;
    EXPECT_TRUE(checkpoint.save(&s));  // "root" was not left open
}

// A restore reads outside input: whatever a reader throws fails the restore with its reason.
TEST_F(CheckpointTest, AnyErrorOfARestoreFailsItWithTheReason) {
    Device d = sample();
    DeviceCheckpoint checkpoint(d);
    auto s = streams();
    ASSERT_TRUE(checkpoint.save(&s));
    checkpoint.before = [](DeviceCheckpoint& self) {
        self.open("root");
        throw std::runtime_error("Couldn't read from data stream\n");
    };
    cp::MessageCollector messages;
    EXPECT_FALSE(checkpoint.restore(&s));
    EXPECT_EQ(messages.text(""), "Error: Couldn't read from data stream");
    checkpoint.before = nullptr;
    EXPECT_TRUE(checkpoint.restore(&s));  // "root" was not left open
}

TEST_F(CheckpointTest, ASaveWhoseStreamCannotBeStoredFails) {
    Device d = sample();
    DeviceCheckpoint checkpoint(d);
    viz::VIZStreamInterface s(dir.path() + "/absent", "top.dev");
    checkpoint.raw = false;
    cptest::EventLog log;
    log.attachAll(checkpoint);
    EXPECT_FALSE(checkpoint.save(&s));
    EXPECT_TRUE(log.messages.empty());
}

// An owner that keeps trace sources itself and answers one more interface of its own.
struct Owner : zt::ComponentTrace {
    std::vector<zt::EventSourceBase*> registered;
    bool withTrace = true;
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        if (withTrace && std::string(name) == zt::ComponentTrace::IFNAME()) return this;
        if (std::string(name) == "owner.Own") return this;
        return nullptr;
    }
    void registerEventSource(zt::EventSourceBase* source) override { registered.push_back(source); }
};

TEST(BaseCheckpointTest, RegistersItsFiveSourcesWithTheOwnersTrace) {
    Owner owner;
    Device d;
    DeviceCheckpoint checkpoint(d, &owner);
    struct Row {
        const char* name;
        const char* description;
        uint32_t fields;
    } expected[] = {
        {"CHECKPOINT_SAVE_START", "Checkpoint save about to start", 0},
        {"CHECKPOINT_SAVE_END", "Checkpoint save completed", 0},
        {"CHECKPOINT_RESTORE_START", "Checkpoint restore about to start", 0},
        {"CHECKPOINT_RESTORE_END", "Checkpoint restore completed", 0},
        {"CHECKPOINT_MESSAGE", "Report error messages from the checkpointing process", 1},
    };
    ASSERT_EQ(owner.registered.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(owner.registered[i]->getName(), expected[i].name);
        EXPECT_STREQ(owner.registered[i]->getDescription(), expected[i].description);
        EXPECT_EQ(owner.registered[i]->getNumberOfFields(), expected[i].fields);
    }
    zt::EventSourceBase& message = *owner.registered[4];
    EXPECT_STREQ(message.getFieldName(0), "message");
    EXPECT_EQ(message.getFieldType(0), 5);
    EXPECT_EQ(message.getFieldMaxSize(0), 1024);

    // Long messages are cut to the field's size.
    cptest::EventLog log;
    message.addConsumer(&log);
    checkpoint.message(std::string(2000, 'e').c_str());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], std::string(1023, 'e'));  // the room holds the terminator too
}

TEST(BaseCheckpointTest, AnswersTheOwnersInterfaces) {
    Owner owner;
    owner.withTrace = false;
    Device d;
    DeviceCheckpoint checkpoint(d, &owner);
    EXPECT_TRUE(owner.registered.empty());
    EXPECT_EQ(checkpoint.ObtainInterface("owner.Own", 0, nullptr), &owner);
    EXPECT_EQ(checkpoint.ObtainInterface("zt.ComponentTrace", 0, nullptr), nullptr);

    DeviceCheckpoint orphan(d);
    EXPECT_EQ(orphan.ObtainInterface("owner.Own", 0, nullptr), nullptr);
    EXPECT_EQ(orphan.BaseCheckpoint::getTargetName(), "");
}

}  // namespace
