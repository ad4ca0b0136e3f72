#include "debug/logger/DoviLoggerRecords.h"
#include "debug/logger/tests/LogDirectory.h"

#include <cctype>

using namespace Dovi2Logger;

namespace {

class XmlGen : public LogDirectory {};

// `text` matches `shape`, where '9' stands for one digit and '+' for one or more.
bool shaped(const std::string& text, const std::string& shape) {
    size_t t = 0;
    for (size_t s = 0; s < shape.size(); ++s) {
        if (shape[s] == '+') {
            if (t >= text.size() || !std::isdigit(static_cast<unsigned char>(text[t])))
                return false;
            while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])))
                ++t;
        } else if (shape[s] == '9') {
            if (t >= text.size() || !std::isdigit(static_cast<unsigned char>(text[t++])))
                return false;
        } else if (t >= text.size() || text[t++] != shape[s]) {
            return false;
        }
    }
    return t == text.size();
}

// One proxy-style call, as the proxy drives the generator, with a step in the middle.
void loggedCall(Dovi2LoggerXmlGenRun& gen, const std::string& name, const std::function<void()>& during = {}) {
    const uint32_t number = gen.beginCall(name);
    gen.writeClosingTag(false, name);
    if (during)
        during();
    const std::string resumed = gen.resumeCall(number, name);
    gen.writeReturnCode("return", 0);
    gen.writeTag(resumed, false, true);
    gen.writeClosingTag(true, "");
}

} // namespace

TEST_F(XmlGen, WorkedExampleLineForLine) {
    Dovi2LoggerXmlGenRun gen("Dovilog-target");
    gen.openLog();
    const std::string file = logFile("Dovilog-target");
    EXPECT_TRUE(parses(file));
    std::vector<std::string> whileRunning;
    loggedCall(gen, "DoviExecStop", [&] {
        whileRunning = lines(readFile(file));
        EXPECT_TRUE(parses(file));
    });
    gen.closeLog();
    const std::string pid = std::to_string(::getpid());
    const std::vector<std::string> got = lines(readFile(file));
    ASSERT_EQ(got.size(), 13u) << readFile(file);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::vector<std::string> expected = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<Dovilog-target-" + pid,
        "",  // time, checked below
        " Dovi_version=\"Dovi 2.0\"",
        std::string(" hostname=\"") + host + "\"",
        " OS=\"Linux\">",
        "    <DoviExecStop call_num=\"1\"",
        "",  // call time
        "     threadId=\"" + std::to_string(kernelThreadId()) + "\">",
        "",  // return time
        "        <return>DOVI_STATUS_OK</return>",
        "    </DoviExecStop>",
        "</Dovilog-target-" + pid + ">",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].empty()) {
            EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
        }
    }
    EXPECT_TRUE(shaped(got[2], " time=\"9999-99-99 99:99:99\"")) << got[2];
    EXPECT_TRUE(shaped(got[7], "     call_time=\"+.999999 s\"")) << got[7];
    EXPECT_TRUE(shaped(got[9], "        <return_time>+.999999 s</return_time>")) << got[9];
    // While the target runs the call's end tag is provisional and the document still closes.
    ASSERT_EQ(whileRunning.size(), 11u);
    EXPECT_EQ(whileRunning[9], "    </DoviExecStop>");
    EXPECT_EQ(whileRunning[10], "</Dovilog-target-" + pid + ">");
}

TEST_F(XmlGen, NameCleaningEscapingTimesAndPointers) {
    const struct {
        std::string in, out;
    } names[] = {{"", "emptyIdent"}, {"reg[out]", "reg_out_"}, {"2nd", "_nd"}, {"a b:c/d", "a_b_c_d"},
                 {"x\xc3\xa9", "x__"}, {"Dovi.CAInterface-x_1", "Dovi.CAInterface-x_1"}};
    for (const auto& c : names)
        EXPECT_EQ(cleanName(c.in), c.out) << c.in;
    const struct {
        std::string in, out;
    } texts[] = {{"line\n\t\xc3", "line\\x0a\\x09\\xc3"}, {"a<b & c", "a&lt;b &amp; c"},
                 {"\"'>", "&quot;&apos;&gt;"}, {std::string("\0\x7f", 2), "\\x00\\x7f"}};
    for (const auto& c : texts)
        EXPECT_EQ(escape(c.in), c.out);
    const struct {
        uint64_t units;
        std::string text;
    } times[] = {{450, "0.000045 s"}, {100000000, "10.000000 s"}, {120003450, "12.000345 s"}, {9, "0.000000 s"}};
    for (const auto& c : times)
        EXPECT_EQ(formatElapsed(c.units), c.text);

    Dovi2LoggerXmlGenRun gen("p");
    gen.openLog();
    loggedCall(gen, "call", [&] {});
    const uint32_t n = gen.beginCall("values");
    gen.resumeCall(n, "values");
    gen.writePointer("zero", 0);
    gen.writePointer("page", 4096);
    gen.writeHex("hex", 255, 8);
    gen.writeUInt("max", UINT64_MAX);
    gen.writeTag("values", false, true);
    gen.writeClosingTag(true, "");
    const std::string text = readFile(logFile("p"));
    EXPECT_NE(text.find("<zero>NULL</zero>"), std::string::npos);
    EXPECT_NE(text.find("<page>0x0000000000001000</page>"), std::string::npos);
    EXPECT_NE(text.find("<hex>0x000000ff</hex>"), std::string::npos);
    EXPECT_NE(text.find("<max>18446744073709551615</max>"), std::string::npos);
    EXPECT_TRUE(parses(logFile("p")));
}

// Every interleaving leaves a complete document after each step, one end tag per start tag, and
// each call's items inside an element of its own number.
TEST_F(XmlGen, InterleavedCallsStayWellFormed) {
    Dovi2LoggerXmlGenRun gen("Dovilog-mix");
    gen.openLog();
    const std::string file = logFile("Dovilog-mix");
    auto finish = [&](uint32_t n, const std::string& name) {
        const std::string resumed = gen.resumeCall(n, name);
        gen.writeUInt("mine", n);
        gen.writeTag(resumed, false, true);
        gen.writeClosingTag(true, "");
        EXPECT_TRUE(parses(file));
    };
    auto begin = [&](const std::string& name) {
        const uint32_t n = gen.beginCall(name);
        gen.writeClosingTag(false, name);
        EXPECT_TRUE(parses(file));
        return n;
    };
    // A second thread's call during a forwarded call.
    const uint32_t a = begin("DoviExecContinue");
    const uint32_t b = begin("DoviGetPC");
    finish(b, "DoviGetPC");
    finish(a, "DoviExecContinue");
    // A call returning while a later one is open.
    const uint32_t c = begin("DoviMemRead");
    const uint32_t d = begin("DoviRegRead");
    finish(c, "DoviMemRead");
    finish(d, "DoviRegRead");
    // A callback raised inside a call, written as the sub-loggers do.
    const uint32_t e = begin("DoviExecSingleStep");
    gen.startCall("DoviCallbackObj.modeChange");
    gen.nextCallNumber();
    gen.writeCallTagAt("DoviCallbackObj.modeChange", 0x1000);
    const uint32_t f = gen.getCallNumber();
    gen.writeClosingTag(false, "DoviCallbackObj.modeChange");
    EXPECT_TRUE(parses(file));
    finish(f, "DoviCallbackObj.modeChange");
    finish(e, "DoviExecSingleStep");
    gen.closeLog();

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    const std::string text = readFile(file);
    EXPECT_NE(text.find("Call 1 (\"DoviExecContinue\") interrupted"), std::string::npos);
    EXPECT_NE(text.find("Continuing call 1 (\"DoviExecContinue\")"), std::string::npos);
    EXPECT_NE(text.find("disassembler_address=\"0x0000000000001000\""), std::string::npos);
    int items = 0;
    for (const pugi::xml_node call : document.document_element().children()) {
        const pugi::xml_node mine = call.child("mine");
        if (!mine)
            continue;
        ++items;
        EXPECT_STREQ(mine.text().get(), call.attribute("call_num").value()) << call.name();
    }
    EXPECT_EQ(items, 6);
}

TEST_F(XmlGen, RootNameIsCleanedAndShorterRewritesLeaveNoStaleBytes) {
    Dovi2LoggerXmlGenRun gen("Dovilog-a b[0]");
    gen.openLog();
    const std::string file = logFile("Dovilog-a b[0]");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(parses(file));
    // A long provisional end tag replaced by the short root end tag.
    const std::string longName(300, 'x');
    gen.writeClosingTag(false, longName);
    gen.writeClosingTag(true, "");
    EXPECT_TRUE(parses(file));
    const uint32_t n = gen.beginCall(longName);
    gen.writeClosingTag(false, longName);
    gen.resumeCall(n, longName);
    gen.writeClosingTag(false, longName);
    gen.writeTag(longName, false, true);
    gen.writeClosingTag(true, "");
    EXPECT_TRUE(parses(file));
    // Closing a log whose call never returned still ends every element.
    gen.beginCall(longName);
    gen.writeClosingTag(false, longName);
    gen.closeLog();
    EXPECT_TRUE(parses(file));
    const std::string text = readFile(file);
    EXPECT_EQ(text.substr(text.size() - gen.rootName().size() - 4), "</" + gen.rootName() + ">\n");
}

TEST_F(XmlGen, UnopenableLogIsReportedAndHarmless) {
    Dovi2LoggerXmlGenRun gen("no/such/dir/Dovilog-x");
    ::testing::internal::CaptureStderr();
    gen.openLog();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DoviLogger: Unable to open logfile \"no/such/dir/Dovilog-x-"), std::string::npos);
    EXPECT_NE(err.find("    Error given by OS: No such file or directory"), std::string::npos);
    loggedCall(gen, "DoviExecStop");
    gen.closeLog();
}
