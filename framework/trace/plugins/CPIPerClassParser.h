#pragma once
// Reads a CPI class file into a definitions store, line by line, stopping at the first faulty
// line. Every report goes to standard error with the file name and line number; the faulty
// line is then reported once more as a whole.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/trace/plugins/CpiDefinitions.h"

namespace zt {

struct IncludeSearchInfo {
    std::string libraryHome;
    std::vector<std::string> triedPaths;
};

class CPIPerClassParser {
public:
    CPIPerClassParser() = default;

    // outer: the including file's store, or null for a file read on its own.
    bool ParseFile(const std::string& path, const CpiDefinitions* outer = nullptr);
    bool ParseLine(const std::string& line, uint32_t number);

    const CpiDefinitions& definitions() const { return store_; }
    CpiDefinitions& definitions() { return store_; }

    // Include files nested deeper than this are refused.
    static constexpr size_t kMaxIncludeDepth = 64;

private:
    bool ParseDefineCpi(const std::string& line, uint32_t number);
    bool ParseDefineClass(const std::string& line, uint32_t number);
    bool ParseDefineGroup(const std::string& line, uint32_t number);
    bool ParseMapCpu(const std::string& line, uint32_t number);
    bool ParseDefineCpuType(const std::string& line, uint32_t number);
    bool ParseDefaults(const std::string& line, uint32_t number);
    bool ParseInclude(const std::string& line, uint32_t number);
    bool ParseDefineMixIn(const std::string& line, uint32_t number);

    // "<keyword> <name> <attribute>=<value>": a named directive taking exactly one attribute.
    struct SingleAttributeDirective {
        const char* keyword;
        const char* nameMissing;  // the error when the name is missing
        const char* attribute;
    };
    // "<keyword> <name> ...": a directive whose name must be a valid word.
    struct ValidNameDirective {
        const char* keyword;
        const char* invalidName;  // the error when the name has other characters
        const char* nameMissing;  // the error when the name is missing
    };
    bool ParseValidName(const std::string& line, uint32_t number, const ValidNameDirective& directive,
                        std::string& name, std::string& text);
    template <class Value>
    bool ParseSingleAttribute(const std::string& line, uint32_t number, const SingleAttributeDirective& directive,
                              std::string& name, Value& value);

    // The attribute text after the keyword, and for directives with a name, the name word.
    bool MatchKeyword(const std::string& line, const char* keyword, size_t& afterKeyword) const;
    bool GetNameProperty(const std::string& line, size_t afterKeyword, std::string& name, std::string& attributes) const;
    int CountAttributes(const std::string& text, uint32_t number);
    bool GetStringAttribute(const std::string& text, const char* name, std::string& value) const;
    bool GetIntAttribute(const std::string& text, const char* name, size_t start, uint32_t& value,
                         size_t& valueEnd) const;
    bool GetDoubleAttribute(const std::string& text, const char* name, double& value);
    bool GetStringListAttribute(const std::string& text, const char* name, std::vector<std::string>& list);
    bool GetAttribute(const std::string& text, const char* name, std::string& value) const {
        return GetStringAttribute(text, name, value);
    }
    bool GetAttribute(const std::string& text, const char* name, std::vector<std::string>& list) {
        return GetStringListAttribute(text, name, list);
    }
    bool GetCpiAttributes(const std::string& line, const std::string& text, uint32_t number, std::string& setText,
                          std::string& cpuType, double& cpi);
    std::string ResolveIncludePath(const std::string& filePath, IncludeSearchInfo& info) const;

    void ReportLineTextError(uint32_t number, const std::string& line, const std::string& message) const;
    void ReportLineError(uint32_t number, const std::string& message) const;
    void ReportFileError(const std::string& message) const;

    std::string fileName_;
    CpiDefinitions store_;
    // The files being read, outermost first, this one last: an include of one of them is a cycle.
    std::vector<std::string> includeChain_;
};

}  // namespace zt
