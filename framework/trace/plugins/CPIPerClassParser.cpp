#include "framework/trace/plugins/CPIPerClassParser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/trace/plugins/CpiDatabase.h"

namespace zt {

namespace {

const std::string DQ = "\"";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanks(const std::string& text, size_t p) {
    while (p < text.size() && isBlank(text[p])) ++p;
    return p;
}

// Bare values run to the next blank, "=" or the end.
size_t bareEnd(const std::string& text, size_t p) {
    while (p < text.size() && !isBlank(text[p]) && text[p] != '=') ++p;
    return p;
}

// The end of the quoted or bare token at p, or npos for an unclosed quote.
size_t tokenEnd(const std::string& text, size_t p) {
    if (text[p] != '"')
        return bareEnd(text, p);
    const size_t close = text.find('"', p + 1);
    return close == std::string::npos ? close : close + 1;
}

bool validName(const std::string& name) {
    for (char c : name) {
        const bool ok = c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

// The position of the "=" of the attribute, or npos.
size_t FindAttribute(const std::string& text, const char* name, size_t start) {
    const std::string key = name;
    for (size_t pos = text.find(key, start); pos != std::string::npos; pos = text.find(key, pos + 1)) {
        const size_t eq = text.find('=', pos + key.size());
        if (eq == std::string::npos) return std::string::npos;
        bool blanksOnly = true;
        for (size_t i = pos + key.size(); i < eq; ++i) blanksOnly = blanksOnly && isBlank(text[i]);
        if (blanksOnly && (pos == 0 || isBlank(text[pos - 1]))) return eq;
    }
    return std::string::npos;
}

// From the first character of a value; npos for an unclosed quote.
size_t GetValueEnd(const std::string& text, size_t p) {
    if (p < text.size() && text[p] == '"') {
        const size_t close = text.find('"', p + 1);
        return close == std::string::npos ? std::string::npos : close + 1;
    }
    return bareEnd(text, p);
}

// The value text of the attribute found from start; false when absent.
bool valueText(const std::string& text, const char* name, size_t start, std::string& value, size_t& end) {
    const size_t eq = FindAttribute(text, name, start);
    if (eq == std::string::npos) return false;
    const size_t p = skipBlanks(text, eq + 1);
    if (p >= text.size()) return false;
    end = GetValueEnd(text, p);
    if (end == std::string::npos) return false;
    value = text.substr(p, end - p);
    return true;
}

bool isPlainZero(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || text[i] != '0') return false;
    ++i;
    if (i < text.size() && text[i] == 'x') ++i;
    for (; i < text.size(); ++i)
        if (text[i] != '0') return false;
    return true;
}

}  // namespace

void CPIPerClassParser::ReportLineTextError(uint32_t number, const std::string& line, const std::string& message) const {
    cpiReport("ERROR [" + fileName_ + ", Line:" + std::to_string(number) + "] " + DQ + line + DQ + " " + message);
}

void CPIPerClassParser::ReportLineError(uint32_t number, const std::string& message) const {
    cpiReport("ERROR [" + fileName_ + ", Line:" + std::to_string(number) + "] " + message);
}

void CPIPerClassParser::ReportFileError(const std::string& message) const {
    cpiReport("ERROR [" + fileName_ + "] " + message);
}

bool CPIPerClassParser::ParseFile(const std::string& path, const CpiDefinitions* outer) {
    fileName_ = path;
    std::ifstream file(path);
    if (!file) {
        ReportFileError("File could not be opened");
        return false;
    }
    std::string line;
    for (uint32_t number = 1; std::getline(file, line); ++number) {
        if (!ParseLine(line, number)) {
            cpiReport("ERROR [" + fileName_ + ", Line:" + std::to_string(number) + "] " + DQ + line + DQ +
                      " Line Contains Errors");
            return false;
        }
    }
    if (!ApplyMixIns(store_, outer)) return false;
    if (!store_.SortAndCheck()) {
        cpiReport("Failed to sort or deal with ambiguity");
        return false;
    }
    return true;
}

bool CPIPerClassParser::ParseLine(const std::string& text, uint32_t number) {
    std::string line = text;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = skipBlanks(line, 0);
    if (first >= line.size() || line[first] == '#') return true;
    return ParseDefineCpi(line, number) || ParseDefineClass(line, number) || ParseDefineGroup(line, number) ||
           ParseMapCpu(line, number) || ParseDefineCpuType(line, number) || ParseDefaults(line, number) ||
           ParseInclude(line, number) || ParseDefineMixIn(line, number);
}

bool CPIPerClassParser::MatchKeyword(const std::string& line, const char* keyword, size_t& afterKeyword) const {
    const size_t at = line.find(keyword);
    if (at == std::string::npos || skipBlanks(line, 0) != at) return false;
    afterKeyword = at + std::char_traits<char>::length(keyword);
    return true;
}

bool CPIPerClassParser::GetNameProperty(const std::string& line, size_t afterKeyword, std::string& name,
                                        std::string& attributes) const {
    const size_t start = skipBlanks(line, afterKeyword);
    size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    name = line.substr(start, end - start);
    if (name.empty() || end >= line.size()) return false;
    attributes = line.substr(end);
    return true;
}

int CPIPerClassParser::CountAttributes(const std::string& text, uint32_t number) {
    enum { Name, Equals, Value } state = Name;
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (state == Name) {
            if (c == '=') {
                ReportLineError(number, "Syntax Error: '=' missing Left Hand Side");
                return -1;
            }
            i = tokenEnd(text, i);
            if (i == std::string::npos) {
                ReportLineError(number, "Contains un-matched '\"'");
                return -1;
            }
            ++count;
            state = Equals;
        } else if (state == Equals) {
            if (c != '=') {
                ReportLineError(number, "Syntax Error: Unexpected token");
                return -1;
            }
            ++i;
            state = Value;
        } else {
            // A value cannot start at '=': nothing would be read, and the loop would not advance.
            if (c == '=') {
                ReportLineError(number, "Syntax Error: Unexpected token");
                return -1;
            }
            char last;
            i = tokenEnd(text, i);
            if (i == std::string::npos) {
                ReportLineError(number, "Contians un-matched '\"'");
                return -1;
            }
            last = text[i - 1];
            const size_t next = skipBlanks(text, i);
            state = last == ',' || (next < text.size() && text[next] == ',') ? Value : Name;
        }
    }
    return count;
}

bool CPIPerClassParser::GetStringAttribute(const std::string& text, const char* name, std::string& value) const {
    size_t end = 0;
    return valueText(text, name, 0, value, end);
}

bool CPIPerClassParser::GetIntAttribute(const std::string& text, const char* name, size_t start, uint32_t& value,
                                        size_t& valueEnd) const {
    std::string word;
    if (!valueText(text, name, start, word, valueEnd)) return false;
    errno = 0;
    const unsigned long long converted = std::strtoull(word.c_str(), nullptr, 0);
    const bool negative = !word.empty() && word[0] == '-';
    value = converted > 0xFFFFFFFFull || (negative && converted != 0) ? 0xFFFFFFFFu : uint32_t(converted);
    return value != 0 || isPlainZero(word);
}

bool CPIPerClassParser::GetDoubleAttribute(const std::string& text, const char* name, double& value) {
    std::string word;
    size_t end = 0;
    if (!valueText(text, name, 0, word, end)) return false;
    errno = 0;
    value = std::strtod(word.c_str(), nullptr);
    if (errno == ERANGE) {
        ReportFileError("Not interpretable as a number");
        return false;
    }
    return true;
}

bool CPIPerClassParser::GetStringListAttribute(const std::string& text, const char* name,
                                               std::vector<std::string>& list) {
    if (!list.empty()) ReportFileError("Internal Error: CPIPerClassParser::GetStringListAttribute");
    const size_t eq = FindAttribute(text, name, 0);
    if (eq == std::string::npos) return false;
    enum { Between, Bare, Quoted, After } state = Between;
    std::string element;
    size_t i = skipBlanks(text, eq + 1);
    for (; i < text.size(); ++i) {
        const char c = text[i];
        bool complete = false;
        switch (state) {
        case Between:
            if (isBlank(c)) break;
            element.assign(1, c);
            state = c == '"' ? Quoted : Bare;
            break;
        case Bare:
            if (isBlank(c) || c == ',') {
                list.push_back(element);
                state = c == ',' ? Between : After;
            } else {
                element += c;
            }
            break;
        case Quoted:
            element += c;
            if (c == '"') {
                list.push_back(element);
                state = After;
            }
            break;
        case After:
            if (c == ',')
                state = Between;
            else if (!isBlank(c))
                complete = true;
            break;
        }
        if (complete) break;
    }
    if (i >= text.size()) {
        if (state == Bare) list.push_back(element);
        if (state == Between || state == Quoted) {
            ReportFileError("Ill Formed Comma-separated list");
            list.clear();
        }
    }
    return !list.empty();
}

bool CPIPerClassParser::GetCpiAttributes(const std::string& line, const std::string& text, uint32_t number,
                                         std::string& setText, std::string& cpuType, double& cpi) {
    const int count = CountAttributes(text, number);
    if (count != 2 && count != 3) {
        ReportLineTextError(number, line, "Should have attributes ISet and Cpi with optional attribute CpuType.");
        return false;
    }
    if (!GetStringAttribute(text, "ISet", setText)) {
        ReportLineError(number, "Missing ISet attribute");
        return false;
    }
    if (!GetDoubleAttribute(text, "Cpi", cpi)) {
        ReportLineError(number, "Missing Cpi attribute");
        return false;
    }
    if (!(cpi > 0)) {
        ReportLineTextError(number, line, "Cpi needs to be a positive non-zero number");
        return false;
    }
    if (GetStringAttribute(text, "CpuType", cpuType)) return true;
    if (count == 3) {
        ReportLineTextError(number, line, "Unknown attribute present. Accepts ISet, Cpi and CpuType");
        return false;
    }
    cpuType = "*";
    return true;
}

bool CPIPerClassParser::ParseDefineCpi(const std::string& line, uint32_t number) {
    size_t after = 0;
    if (!MatchKeyword(line, "DefineCpi", after)) return false;
    std::string name, text, setText, cpuType;
    double cpi = 0;
    if (!GetNameProperty(line, after, name, text)) {
        ReportLineError(number, "Missing Instruction Class Name property");
        return false;
    }
    return GetCpiAttributes(line, text, number, setText, cpuType, cpi) &&
           store_.AddClassCpi(name, setText, cpuType, cpi);
}

bool CPIPerClassParser::ParseDefaults(const std::string& line, uint32_t number) {
    size_t after = 0;
    if (!MatchKeyword(line, "Defaults", after)) return false;
    std::string setText, cpuType;
    double cpi = 0;
    return GetCpiAttributes(line, line.substr(after), number, setText, cpuType, cpi) &&
           store_.AddDefaultCpi(setText, cpuType, cpi);
}

bool CPIPerClassParser::ParseValidName(const std::string& line, uint32_t number, const ValidNameDirective& directive,
                                       std::string& name, std::string& text) {
    size_t after = 0;
    if (!MatchKeyword(line, directive.keyword, after)) return false;
    const bool complete = GetNameProperty(line, after, name, text);
    if (!validName(name)) {
        ReportLineError(number, directive.invalidName);
        return false;
    }
    if (!complete) {
        ReportLineError(number, directive.nameMissing);
        return false;
    }
    return true;
}

bool CPIPerClassParser::ParseDefineClass(const std::string& line, uint32_t number) {
    std::string name, text;
    if (!ParseValidName(line, number,
                        {"DefineClass",
                         "Invalid Instruction class name. Alphanumerical values only with '_ 'and '-' characters.",
                         "Missing Instruction Class Name property"},
                        name, text))
        return false;
    const int count = CountAttributes(text, number);
    uint32_t mask = 0, value = 0;
    size_t end = 0;
    if (!GetIntAttribute(text, "Mask", 0, mask, end)) {
        ReportLineError(number, "Missing Mask attribute");
        return false;
    }
    if (!GetIntAttribute(text, "Value", 0, value, end)) {
        ReportLineError(number, "Missing Value attribute");
        return false;
    }
    std::string setText, cpuType = "*";
    if (!GetStringAttribute(text, "ISet", setText)) {
        ReportLineError(number, "Missing ISet attribute");
        return false;
    }
    int expected = GetStringAttribute(text, "CpuType", cpuType) ? 4 : 3;
    std::vector<ProhibitedPattern> prohibited;
    for (size_t maskFrom = 0, valueFrom = 0;;) {
        ProhibitedPattern p;
        size_t maskEnd = 0, valueEnd = 0;
        const bool hasMask = GetIntAttribute(text, "ProhibitedMask", maskFrom, p.mask, maskEnd);
        const bool hasValue = GetIntAttribute(text, "ProhibitedValue", valueFrom, p.value, valueEnd);
        if (hasMask != hasValue) {
            ReportLineTextError(number, line,
                                "ProhibitedMask and ProhibitedValue attributes must be present as matched pairs if "
                                "either are present.");
            return false;
        }
        if (!hasMask) break;
        prohibited.push_back(p);
        expected += 2;
        maskFrom = maskEnd;
        valueFrom = valueEnd;
    }
    if (expected != count) {
        ReportLineTextError(number, line,
                            "Unknown attribute present. Accepts Mask, Value, ISet and optionally CpuType, "
                            "ProhibitedMask and ProhibitedValue");
        return false;
    }
    const uint32_t size = CPIPerClass::Utils::GetInstructionSize(mask, value, prohibited, setText);
    return store_.AddClass(name, mask, value, prohibited, setText, cpuType, size);
}

bool CPIPerClassParser::ParseDefineGroup(const std::string& line, uint32_t number) {
    std::string name, text;
    if (!ParseValidName(line, number,
                        {"DefineGroup",
                         "Invalid Instruction group name. Alphanumerical values only with '_ 'and '-' characters.",
                         "Missing Instruction Class Group property"},
                        name, text))
        return false;
    const int count = CountAttributes(text, number);
    if (count < 2 || count > 4) {
        ReportLineTextError(number, line,
                            "Should have attributes ISet and Classes with optional attributes CpuType and Mix");
        return false;
    }
    std::string setText, cpuType = "*";
    std::vector<std::string> classes, mix;
    if (!GetStringAttribute(text, "ISet", setText)) {
        ReportLineError(number, "Missing ISet attribute");
        return false;
    }
    if (!GetStringListAttribute(text, "Classes", classes)) {
        ReportLineError(number, "Missing Classes attribute");
        return false;
    }
    const bool hasCpuType = GetStringAttribute(text, "CpuType", cpuType);
    const bool hasMix = GetStringListAttribute(text, "Mix", mix);
    if (count != 2 + int(hasCpuType) + int(hasMix)) {
        ReportLineTextError(number, line,
                            "Unknown attribute present. Accepts ISet and Classes and optionally CpuType and Mix.");
        return false;
    }
    return store_.AddGroup(name, classes, setText, cpuType, mix);
}

template <class Value>
bool CPIPerClassParser::ParseSingleAttribute(const std::string& line, uint32_t number,
                                             const SingleAttributeDirective& directive, std::string& name,
                                             Value& value) {
    size_t after = 0;
    if (!MatchKeyword(line, directive.keyword, after)) return false;
    std::string text;
    if (!GetNameProperty(line, after, name, text)) {
        ReportLineError(number, directive.nameMissing);
        return false;
    }
    if (CountAttributes(text, number) != 1) {
        ReportLineTextError(number, line, std::string("Should have attribute ") + directive.attribute);
        return false;
    }
    if (!GetAttribute(text, directive.attribute, value)) {
        ReportLineError(number, std::string("Missing ") + directive.attribute + " attribute");
        return false;
    }
    return true;
}

bool CPIPerClassParser::ParseMapCpu(const std::string& line, uint32_t number) {
    std::string name, cpuType;
    return ParseSingleAttribute(line, number, {"MapCpu", "Missing CPU Instance Name property", "ToCpuType"}, name,
                                cpuType) &&
           store_.AddCpuMapping(name, cpuType);
}

bool CPIPerClassParser::ParseDefineCpuType(const std::string& line, uint32_t number) {
    std::string name;
    std::vector<std::string> sets;
    return ParseSingleAttribute(line, number, {"DefineCpuType", "Missing CPU Type Name property", "ISets"}, name,
                                sets) &&
           store_.AddCpuType(name, sets);
}

bool CPIPerClassParser::ParseDefineMixIn(const std::string& line, uint32_t number) {
    std::string name, text, suffix;
    if (!ParseValidName(line, number,
                        {"DefineMixIn",
                         "Invalid Mix-In name. Alphanumerical values only with '_ 'and '-' characters.",
                         "Missing Mix In Class Name property"},
                        name, text))
        return false;
    if (CountAttributes(text, number) != 3) {
        ReportLineTextError(number, line, "Should have attributes Mask, Value and Suffix");
        return false;
    }
    if (!GetStringAttribute(text, "Suffix", suffix)) {
        ReportLineError(number, "Missing Suffix attribute");
        return false;
    }
    if (!validName(suffix)) {
        ReportLineError(number, "Invalid Mix-In Suffix. Alphanumerical values only with '_ 'and '-' characters.");
        return false;
    }
    uint32_t mask = 0, value = 0;
    size_t end = 0;
    if (!GetIntAttribute(text, "Mask", 0, mask, end)) {
        ReportLineError(number, "Missing Mask attribute");
        return false;
    }
    if (!GetIntAttribute(text, "Value", 0, value, end)) {
        ReportLineError(number, "Missing Value attribute");
        return false;
    }
    return store_.AddMixIn(name, mask, value, suffix);
}

std::string CPIPerClassParser::ResolveIncludePath(const std::string& filePath, IncludeSearchInfo& info) const {
    std::vector<std::string> candidates{filePath};
    const size_t cut = fileName_.find_last_of("\\/");
    candidates.push_back((cut == std::string::npos ? std::string() : fileName_.substr(0, cut)) + "/" + filePath);
    if (const char* home = std::getenv("ZORLIB_HOME")) {
        info.libraryHome = home;
        candidates.push_back(info.libraryHome + "/" + filePath);
    }
    for (const std::string& candidate : candidates) {
        info.triedPaths.push_back(candidate);
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error)) continue;
        if (std::ifstream(candidate)) return candidate;
    }
    return std::string();
}

bool CPIPerClassParser::ParseInclude(const std::string& line, uint32_t number) {
    size_t after = 0;
    if (!MatchKeyword(line, "Include", after)) return false;
    const std::string text = line.substr(after);
    std::string filePath;
    if (CountAttributes(text, number) != 1) {
        ReportLineTextError(number, line, "Should have a single attribute FilePath");
        return false;
    }
    if (!GetStringAttribute(text, "FilePath", filePath)) {
        ReportLineError(number, "Missing FilePath attribute");
        return false;
    }
    IncludeSearchInfo info;
    const std::string found = ResolveIncludePath(filePath, info);
    if (found.empty()) {
        std::string message = "The File " + DQ + filePath + DQ + " included in " + DQ + fileName_ + DQ +
                               " could not be read.\n";
        for (const std::string& tried : info.triedPaths) message += "\tINFO: Tried to read " + DQ + tried + DQ + "\n";
        message.pop_back();
        ReportLineError(number, message);
        if (info.libraryHome.empty())
            ReportLineError(number,
                            "ZORLIB_HOME enviroment variable not defined. Is the Include file path relative to it?");
        return false;
    }
    // Every file being read, this one included, by its canonical path: reading one of them again
    // would never end.
    std::vector<std::string> chain = includeChain_;
    std::error_code error;
    chain.push_back(std::filesystem::weakly_canonical(fileName_, error).string());
    const std::string canonical = std::filesystem::weakly_canonical(found, error).string();
    for (const std::string& reading : chain) {
        if (reading == canonical) {
            ReportLineError(number, "The File " + DQ + found + DQ + " included in " + DQ + fileName_ + DQ +
                                        " is already being read: include cycle.");
            return false;
        }
    }
    if (chain.size() > kMaxIncludeDepth) {
        ReportLineError(number, "Include files are nested deeper than " + std::to_string(kMaxIncludeDepth) +
                                    " levels.");
        return false;
    }
    CPIPerClassParser nested;
    nested.includeChain_ = std::move(chain);
    if (!nested.ParseFile(found, &store_)) return false;
    const CpiDefinitions copy = nested.store_;
    return store_.Merge(copy);
}

}  // namespace zt
