// The CPI class file reader and the build of its lookup tables, on one file's text. Inputs that
// include further files are skipped: they would read whatever the host has.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "framework/trace/plugins/CPIPerClassParser.h"
#include "framework/trace/plugins/CpiDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("Include") != std::string::npos) return 0;
    static const std::string path = "/tmp/cpi_class_file_fuzz_" + std::to_string(getpid()) + ".txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::FILE* saved = stderr;
    stderr = std::fopen("/dev/null", "w");  // the reader reports every faulty line
    zt::CPIPerClassParser parser;
    if (parser.ParseFile(path)) {
        zt::CpiDatabase database;
        if (database.Build(parser.definitions())) {
            database.FindTable("*").LookupCpi(0x12345678, zt::EnumInstructSet::A32);
            database.FindTable("*").LookupCpi(0xF0001234, zt::EnumInstructSet::Veskel);
        }
    }
    std::fclose(stderr);
    stderr = saved;
    std::remove(path.c_str());
    return 0;
}
