#include "framework/trace/plugins/CPIPerClassParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "framework/trace/plugins/CpiDatabase.h"

namespace {

namespace fs = std::filesystem;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct TempDir {
    fs::path path;
    // Tests run in parallel processes: each has directories of its own.
    explicit TempDir(const std::string& name)
        : path(fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path file = path / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file.string();
    }
};

struct Read {
    bool ok;
    std::string errors;
    zt::CpiDefinitions store;
};

Read readFile(const std::string& path) {
    zt::CPIPerClassParser parser;
    testing::internal::CaptureStderr();
    const bool ok = parser.ParseFile(path);
    return {ok, testing::internal::GetCapturedStderr(), parser.definitions()};
}

Read readText(const std::string& text) {
    TempDir dir("cpi_read");
    return readFile(dir.write("classes.txt", text));
}

TEST(CPIPerClassParserTest, EachLineIsAcceptedOrReportedExactly) {
    // F stands for the file name, @ for the line's own "Line Contains Errors" report.
    struct Case {
        const char* line;
        const char* errors;
    } cases[] = {
        {"", ""},
        {"    # a comment", ""},
        {"DefineClassFoo Mask=0x3 Value=0x1 ISet=A32", ""},
        {"DefineClass F-1_x Mask=0 Value=0 ISet=A32", ""},
        {"DefineClass F Mask=00 Value=0x0 ISet=A32", ""},
        {"DefineCpi A ISet=A64 Cpi=1.5", ""},
        {"Defaults ISet=T32 Cpi=2", ""},
        {"DefineCpi A ISet=A64 Cpi=1 # note",
         "ERROR [F, Line:1] Syntax Error: Unexpected token\n"
         "ERROR [F, Line:1] \"DefineCpi A ISet=A64 Cpi=1 # note\" Should have attributes ISet and Cpi with optional "
         "attribute CpuType.\n@"},
        {"x DefineCpi A ISet=A64 Cpi=1", "@"},
        // A value that starts at '=' used to hold the reader in place for ever.
        {"DefineCpuType MyCore ISets=A32,=LDR",
         "ERROR [F, Line:1] Syntax Error: Unexpected token\n"
         "ERROR [F, Line:1] \"DefineCpuType MyCore ISets=A32,=LDR\" Should have attribute ISets\n@"},
        {"DefineClass", "ERROR [F, Line:1] Missing Instruction Class Name property\n@"},
        {"DefineClass Foo", "ERROR [F, Line:1] Missing Instruction Class Name property\n@"},
        {"DefineClass a.b Mask=1 Value=1 ISet=A32",
         "ERROR [F, Line:1] Invalid Instruction class name. Alphanumerical values only with '_ 'and '-' characters.\n@"},
        {"DefineClass F Mask=zero Value=0 ISet=A32", "ERROR [F, Line:1] Missing Mask attribute\n@"},
        {"DefineClass F Mask=\"3\" Value=0 ISet=A32", "ERROR [F, Line:1] Missing Mask attribute\n@"},
        {"DefineClass F Mask=0X0 Value=0 ISet=A32", "ERROR [F, Line:1] Missing Mask attribute\n@"},
        {"DefineClass F Mask=3 ISet=A32", "ERROR [F, Line:1] Missing Value attribute\n@"},
        {"DefineClass F Mask=3 Value=1", "ERROR [F, Line:1] Missing ISet attribute\n@"},
        {"DefineClass F Mask=3 Value=1 ISet=A32 Extra=1",
         "ERROR [F, Line:1] \"DefineClass F Mask=3 Value=1 ISet=A32 Extra=1\" Unknown attribute present. Accepts Mask, "
         "Value, ISet and optionally CpuType, ProhibitedMask and ProhibitedValue\n@"},
        {"DefineClass F Mask=0x3 Value=0x4 ISet=A32", "ERROR: The Value isn't masked by the Mask\n@"},
        {"DefineClass F Mask=0x3 Value=0x1 ISet=A32 ProhibitedMask=0x10",
         "ERROR [F, Line:1] \"DefineClass F Mask=0x3 Value=0x1 ISet=A32 ProhibitedMask=0x10\" ProhibitedMask and "
         "ProhibitedValue attributes must be present as matched pairs if either are present.\n@"},
        {"DefineClass F Mask=0x3 Value=0x1 ISet=A32 ProhibitedMask=0x1 ProhibitedValue=0",
         "ERROR: The Value Mask and Prohibited Mask have bits in common.\n@"},
        {"DefineCpi A ISet=A32 Cpi=0",
         "ERROR [F, Line:1] \"DefineCpi A ISet=A32 Cpi=0\" Cpi needs to be a positive non-zero number\n@"},
        {"DefineCpi A ISet=A32 Cpi=-1",
         "ERROR [F, Line:1] \"DefineCpi A ISet=A32 Cpi=-1\" Cpi needs to be a positive non-zero number\n@"},
        {"DefineCpi A ISet=A32 Cpi=abc",
         "ERROR [F, Line:1] \"DefineCpi A ISet=A32 Cpi=abc\" Cpi needs to be a positive non-zero number\n@"},
        {"DefineCpi A ISet=A32 Cpi=1e999", "ERROR [F] Not interpretable as a number\n"
                                           "ERROR [F, Line:1] Missing Cpi attribute\n@"},
        {"DefineCpi A ISet=A32 Cpi=1 Foo=2",
         "ERROR [F, Line:1] \"DefineCpi A ISet=A32 Cpi=1 Foo=2\" Unknown attribute present. Accepts ISet, Cpi and "
         "CpuType\n@"},
        {"DefineCpi A ISet=A32 ISet=A64 Cpi=1",
         "ERROR [F, Line:1] \"DefineCpi A ISet=A32 ISet=A64 Cpi=1\" Unknown attribute present. Accepts ISet, Cpi and "
         "CpuType\n@"},
        {"DefineCpi A ISet=A32 Cpi=\"1",
         "ERROR [F, Line:1] Contians un-matched '\"'\nERROR [F, Line:1] \"DefineCpi A ISet=A32 Cpi=\"1\" Should have "
         "attributes ISet and Cpi with optional attribute CpuType.\n@"},
        {"DefineCpi A \"ISet=A32 Cpi=1",
         "ERROR [F, Line:1] Contains un-matched '\"'\nERROR [F, Line:1] \"DefineCpi A \"ISet=A32 Cpi=1\" Should have "
         "attributes ISet and Cpi with optional attribute CpuType.\n@"},
        {"DefineCpi A =A32 Cpi=1",
         "ERROR [F, Line:1] Syntax Error: '=' missing Left Hand Side\nERROR [F, Line:1] \"DefineCpi A =A32 Cpi=1\" "
         "Should have attributes ISet and Cpi with optional attribute CpuType.\n@"},
        {"Defaults ISet=a32 Cpi=2", "Unknown Instruction Set : 'a32'\n@"},
        {"DefineGroup G ISet=A32 Classes=P,",
         "ERROR [F] Ill Formed Comma-separated list\nERROR [F, Line:1] Missing Classes attribute\n@"},
        {"DefineGroup G ISet=A32 Classes=P Mix=M,",
         "ERROR [F] Ill Formed Comma-separated list\nERROR [F, Line:1] \"DefineGroup G ISet=A32 Classes=P Mix=M,\" "
         "Unknown attribute present. Accepts ISet and Classes and optionally CpuType and Mix.\n@"},
        {"DefineGroup G ISet=A32",
         "ERROR [F, Line:1] \"DefineGroup G ISet=A32\" Should have attributes ISet and Classes with optional attributes "
         "CpuType and Mix\n@"},
        {"MapCpu *.cpu0 ToCpuType=*", "ERROR: Nonsense to MapCPU to * (any) CPU\n@"},
        {"MapCpu *.cpu0 ToCpuType=Foo",
         "Unknown Cpu Type: 'Foo' (Any user defined CPU Types must be defined before use)\n@"},
        {"MapCpu *.cpu0", "ERROR [F, Line:1] Missing CPU Instance Name property\n@"},
        {"DefineCpuType T ISets=A32,Foo", "Unknown Instruction Set : 'Foo'\n@"},
        {"DefineCpuType T ISet=A32", "ERROR [F, Line:1] Missing ISets attribute\n@"},
        {"DefineMixIn M Mask=0x3 Value=0x1 Suffix=E.Q",
         "ERROR [F, Line:1] Invalid Mix-In Suffix. Alphanumerical values only with '_ 'and '-' characters.\n@"},
        {"DefineMixIn M Mask=0x3 Value=0x1",
         "ERROR [F, Line:1] \"DefineMixIn M Mask=0x3 Value=0x1\" Should have attributes Mask, Value and Suffix\n@"},
        {"Include", "ERROR [F, Line:1] \"Include\" Should have a single attribute FilePath\n@"},
        {"Include Path=x", "ERROR [F, Line:1] Missing FilePath attribute\n@"},
    };
    unsetenv("ZORLIB_HOME");
    TempDir dir("cpi_lines");
    const std::string file = dir.write("classes.txt", "");
    for (const Case& c : cases) {
        std::ofstream(file) << c.line << "\r\n";
        const Read read = readFile(file);
        const std::string lineReport = "ERROR [F, Line:1] \"" + std::string(c.line) + "\r\" Line Contains Errors\n";
        std::string expected = replaceAll(c.errors, "@", lineReport);
        expected = replaceAll(expected, "[F", "[" + file);
        EXPECT_EQ(read.errors, expected) << c.line;
        EXPECT_EQ(read.ok, expected.empty()) << c.line;
    }
}

TEST(CPIPerClassParserTest, ValuesAreReadAsWritten) {
    const Read read = readText(
        "DefineClass F Mask=12abc Value=0 ISet=A32\n"
        "DefineClass G Mask=0x123456789 Value=0 ISet=A64\n"
        "DefineClass P Mask=0x1 Value=0x1 ISet=A32 ProhibitedMask=0x10 ProhibitedMask=0x20 ProhibitedValue=0x10 "
        "ProhibitedValue=0\n"
        "DefineGroup Q ISet=A32 Classes=P,Q ,R CpuType=*\n"
        "DefineGroup S ISet=A32 Classes=P, Q");  // no line feed at the end
    ASSERT_TRUE(read.ok) << read.errors;
    ASSERT_EQ(read.store.classes.size(), 3u);
    EXPECT_EQ(read.store.classes[0].pattern.mask, 12u);
    EXPECT_EQ(read.store.classes[1].pattern.mask, 0xFFFFFFFFu);
    EXPECT_EQ(read.store.classes[2].pattern.prohibited,
              (std::vector<zt::ProhibitedPattern>{{0x10, 0x10}, {0x20, 0}}));
    EXPECT_EQ(read.store.groups[0].classNames, (std::vector<std::string>{"P", "Q", "R"}));
    EXPECT_EQ(read.store.groups[1].classNames, (std::vector<std::string>{"P", "Q"}));
}

const char kExample[] =
    "# classes of the example core\n"
    "DefineCpuType MyCore ISets=A32,Veskel\n"
    "DefineClass LDR Mask=0x30 Value=0x10 ISet=A32\n"
    "DefineClass STR Mask=0x30 Value=0x20 ISet=A32 CpuType=MyCore\n"
    "DefineMixIn COND Mask=0x3 Value=0x1 Suffix=EQ\n"
    "DefineGroup MEM ISet=A32 Classes=LDR,STR Mix=COND\n"
    "Defaults ISet=* Cpi=1.0\n"
    "DefineCpi MEM ISet=A32 CpuType=MyCore Cpi=2\n"
    "DefineCpi LDR ISet=A32 Cpi=3\n"
    "MapCpu *.cluster0.* ToCpuType=MyCore\n";

TEST(CPIPerClassParserTest, TheExampleFileBuildsTablesWithTheirPrecedence) {
    const Read read = readText(kExample);
    ASSERT_TRUE(read.ok) << read.errors;
    zt::ClassDefinition mixed;
    ASSERT_TRUE(read.store.FindClass("LDR_EQ", zt::EnumInstructSet::A32, "*", mixed));
    EXPECT_EQ(mixed.pattern.mask, 0x33u);
    EXPECT_EQ(mixed.pattern.value, 0x11u);
    zt::GroupDefinition group;
    ASSERT_TRUE(read.store.FindGroup("MEM_EQ", zt::EnumInstructSet::A32, "*", group));
    EXPECT_EQ(group.classNames, (std::vector<std::string>{"LDR_EQ", "STR_EQ"}));

    zt::CpiDatabase database;
    ASSERT_TRUE(database.Build(read.store));
    const zt::CpuTypeTable& core = database.FindTable("MyCore");
    EXPECT_EQ(core.LookupCpi(0x10, zt::EnumInstructSet::A32), 3.0);  // its own entry beats the group's
    EXPECT_EQ(core.LookupCpi(0x20, zt::EnumInstructSet::A32), 2.0);
    EXPECT_EQ(core.LookupCpi(0x00, zt::EnumInstructSet::A32), 1.0);
    EXPECT_EQ(database.FindTable("Other").LookupCpi(0x20, zt::EnumInstructSet::A32), 1.0);
    std::string type;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(database.MatchCpuInstance("top.cluster0.cpu1", type));
    EXPECT_FALSE(database.MatchCpuInstance("top.cluster1.cpu1", type));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CPIPerClassPlugin:top.cluster0.cpu1 matched *.cluster0.* (mapped to MyCore)\n");
    EXPECT_EQ(type, "MyCore");
}

TEST(CPIPerClassParserTest, IncludesAreFoundBesideTheFileAndUnderZorlibHome) {
    TempDir dir("cpi_include");
    const std::string main = dir.write("main/main.txt", "DefineCpuType T ISets=A32\nInclude FilePath=lib.txt\n");
    dir.write("home/lib.txt", "DefineClass L Mask=1 Value=1 ISet=A32\n");
    unsetenv("ZORLIB_HOME");
    Read read = readFile(main);
    EXPECT_FALSE(read.ok);
    const std::string beside = (dir.path / "main").string() + "/lib.txt";
    EXPECT_EQ(read.errors, "ERROR [" + main + ", Line:2] The File \"lib.txt\" included in \"" + main +
                               "\" could not be read.\n\tINFO: Tried to read \"lib.txt\"\n\tINFO: Tried to read \"" +
                               beside + "\"\nERROR [" + main +
                               ", Line:2] ZORLIB_HOME enviroment variable not defined. Is the Include file path "
                               "relative to it?\nERROR [" + main +
                               ", Line:2] \"Include FilePath=lib.txt\" Line Contains Errors\n");

    setenv("ZORLIB_HOME", (dir.path / "home").string().c_str(), 1);
    read = readFile(main);
    unsetenv("ZORLIB_HOME");
    EXPECT_TRUE(read.ok) << read.errors;
    ASSERT_EQ(read.store.classes.size(), 1u);
    EXPECT_EQ(read.store.classes[0].name, "L");

    dir.write("main/lib.txt", "DefineClass M Mask=2 Value=2 ISet=A32\n");
    read = readFile(main);
    ASSERT_TRUE(read.ok) << read.errors;
    EXPECT_EQ(read.store.classes[0].name, "M");
}

TEST(CPIPerClassParserTest, IncludeCyclesAreReadFailures) {
    TempDir dir("cpi_cycle");
    const std::string a = dir.write("a.txt", "# a\nInclude FilePath=b.txt\n");
    const std::string b = dir.write("b.txt", "Include FilePath=a.txt\n");
    const std::string self = dir.write("self.txt", "Include FilePath=self.txt\n");
    for (const std::string& file : {a, self}) {
        const Read read = readFile(file);
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.errors.find("is already being read: include cycle.\n"), std::string::npos) << read.errors;
        EXPECT_NE(read.errors.find("ERROR [" + file + ", Line:"), std::string::npos) << read.errors;
    }
    (void)b;
}

TEST(CPIPerClassParserTest, AGroupContainingItselfThroughAMixInIsAReadFailure) {
    const Read read = readText(
        "DefineMixIn M Mask=0x3 Value=0x1 Suffix=S\n"
        "DefineGroup G ISet=A32 Classes=H Mix=M\n"
        "DefineGroup H ISet=A32 Classes=G\n");
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.errors, "ERROR: Circular dependency detected: G contains H contains G\n");
}

TEST(CPIPerClassParserTest, MixInsDeriveClassesAndReportConflicts) {
    struct Case {
        const char* text;
        const char* errors;
    } cases[] = {
        {"DefineClass A Mask=0x30 Value=0x10 ISet=A32\nDefineMixIn M Mask=0x3 Value=0x1 Suffix=S\n"
         "DefineGroup G ISet=A32 Classes=A Mix=M\nDefineGroup H ISet=A32 Classes=A Mix=M\n",
         ""},
        {"DefineClass A Mask=0x30 Value=0x10 ISet=A32\nDefineClass A_S Mask=0x30 Value=0x20 ISet=A32\n"
         "DefineMixIn M Mask=0x3 Value=0x1 Suffix=S\nDefineGroup G ISet=A32 Classes=A Mix=M\n",
         "There already exists an Instruction Class \"A_S\" which conflicts with the Mixed Class formed from "
         "Instruction Class \"A\" and MixInType \"M\"\n"},
        {"DefineClass A Mask=0x31 Value=0x10 ISet=A32\nDefineMixIn M Mask=0x3 Value=0x1 Suffix=S\n"
         "DefineGroup G ISet=A32 Classes=A Mix=M\n",
         "Unable to Mix \"M\" with the Class \"A\" as their Mask|Value conflicit.\n"},
        {"DefineClass A Mask=0x30 Value=0x10 ISet=A32\nDefineGroup G ISet=A32 Classes=A Mix=N\n",
         "ERROR: Unable to find a definition for the Mix type:N\n"},
        {"DefineMixIn M Mask=0x3 Value=0x1 Suffix=S\nDefineGroup G ISet=A32 Classes=X Mix=M\n",
         "No definition for the group named:\"X\"\n"},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.text);
        EXPECT_EQ(read.errors, c.errors) << c.text;
        EXPECT_EQ(read.ok, std::string(c.errors).empty());
    }
}

}  // namespace
