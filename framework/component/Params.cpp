#include "framework/component/Params.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "framework/component/StringUtils.h"

namespace zt {
namespace {

bool isTrueWord(const std::string& text) { return equalsIgnoreCase(text, "true"); }

// The 32-bit strtoul of the hosts these texts were written for: a magnitude above 32 bits
// saturates, a minus sign negates modulo 2^32.
uint32_t textToU32(const std::string& text) {
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  errno = 0;
  const unsigned long long raw = std::strtoull(text.c_str(), nullptr, 0);
  if (errno == ERANGE) return UINT32_MAX;
  const unsigned long long magnitude = negative ? 0 - raw : raw;
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  return negative ? static_cast<uint32_t>(0 - magnitude) : static_cast<uint32_t>(magnitude);
}

int64_t textToS64(const std::string& text) {
  if (isTrueWord(text)) return 1;
  return std::strtoll(text.c_str(), nullptr, 0);
}

}  // namespace

uint64_t paramTextToU64(const std::string& text) {
  if (isTrueWord(text)) return 1;
  return std::strtoull(text.c_str(), nullptr, 0);
}

bool paramTextToBool(const std::string& text) {
  if (text.empty() || text == "0") return false;
  bool unrecognised = false;
  const bool value = parseBool(text, &unrecognised);
  return unrecognised || value;
}

bool parseParameterInteger(const std::string& text, uint64_t& value) {
  if (isTrueWord(text) || equalsIgnoreCase(text, "false")) {
    value = isTrueWord(text) ? 1 : 0;
    return true;
  }
  const char* start = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  const char* digits = start + (*start == '+' || *start == '-');
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(start, &end, 0);
  if (errno == ERANGE) return false;
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0' || static_cast<size_t>(end - text.c_str()) != text.size()) return false;
  value = parsed;
  return true;
}

// --- Proxy ---

Params::Proxy& Params::Proxy::operator=(const std::string& text) {
  set_->entries_[key_] = text;
  return *this;
}

Params::Proxy& Params::Proxy::operator=(const char* text) {
  return *this = std::string(text ? text : "");
}

Params::Proxy& Params::Proxy::operator=(bool value) { return *this = value ? "1" : "0"; }

const std::string* Params::Proxy::text() const {
  auto it = set_->entries_.find(key_);
  return it == set_->entries_.end() ? nullptr : &it->second;
}

bool Params::Proxy::exists() const { return text() != nullptr; }

namespace {
template <class T, class Convert>
bool readAs(const std::string* text, T& out, Convert convert) {
  if (!text) return false;
  out = static_cast<T>(convert(*text));
  return true;
}
}  // namespace

bool Params::Proxy::get(std::string& out) const {
  return readAs(text(), out, [](const std::string& t) { return t; });
}
bool Params::Proxy::get(bool& out) const { return readAs(text(), out, paramTextToBool); }
bool Params::Proxy::get(int& out) const { return readAs(text(), out, paramTextToU64); }
bool Params::Proxy::get(unsigned int& out) const {
  return readAs(text(), out, [](const std::string& t) {
    return isTrueWord(t) ? 1u : textToU32(t);
  });
}
bool Params::Proxy::get(long& out) const { return readAs(text(), out, textToS64); }
bool Params::Proxy::get(unsigned long& out) const { return readAs(text(), out, paramTextToU64); }
bool Params::Proxy::get(long long& out) const { return readAs(text(), out, textToS64); }
bool Params::Proxy::get(unsigned long long& out) const {
  return readAs(text(), out, paramTextToU64);
}

Params::Proxy::operator unsigned long long() const {
  unsigned long long value = 0;
  get(value);
  return value;
}

// --- Params ---

const std::string& Params::getValue(const std::string& name) const {
  static const std::string empty;  // function-local: initialised once, thread-safely
  auto it = entries_.find(name);
  return it == entries_.end() ? empty : it->second;
}

Params Params::childParams(const std::string& childName) const {
  Params child;
  for (const auto& [name, value] : entries_) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || name.compare(0, dot, childName) != 0) continue;
    child.entries_.emplace(name.substr(dot + 1), value);
  }
  return child;
}

void Params::merge(const Params& other) {
  for (const auto& [name, value] : other.entries_) (*this)[name] = value;
}

std::string Params::substitute(const Params& set, const std::string& text, std::size_t start,
                               std::size_t end, std::vector<UnresolvedReference>& unresolved) {
  if (end > text.size()) end = text.size();
  if (start >= end) return text;

  std::string out = text.substr(0, start);
  // Positions are those of the original text, which is scanned unchanged.
  auto resolve = [&](const std::string& name, std::size_t namePos, std::size_t refBegin,
                     std::size_t refEnd) {
    auto it = set.entries_.find(name);
    if (it != set.entries_.end()) {
      out += it->second;
    } else {
      out.append(text, refBegin, refEnd - refBegin);
      unresolved.push_back({name, namePos});
    }
  };

  std::size_t i = start;
  while (i < end) {
    const std::size_t dollar = text.find('$', i);
    if (dollar == std::string::npos || dollar >= end) {
      out.append(text, i, end - i);
      i = end;
      break;
    }
    out.append(text, i, dollar - i);
    const std::size_t after = dollar + 1;
    if (after < end && text[after] == '$') {
      out += '$';
      i = after + 1;
    } else if (after < end && text[after] == '{') {
      const std::size_t nameBegin = after + 1;
      if (nameBegin >= end) {
        unresolved.push_back({"", nameBegin});
        out.append(text, dollar, end - dollar);
        i = end;
        break;
      }
      const std::size_t close = text.find('}', nameBegin);
      if (close == std::string::npos || close >= end) {
        unresolved.push_back({text.substr(nameBegin, end - nameBegin), nameBegin});
        out.append(text, dollar, end - dollar);
        i = end;
        break;
      }
      resolve(text.substr(nameBegin, close - nameBegin), nameBegin, dollar, close + 1);
      i = close + 1;
    } else {
      std::size_t nameEnd = after;
      if (nameEnd < end && (isAsciiLetter(text[nameEnd]) || text[nameEnd] == '_'))
        while (nameEnd < end && isIdentifierChar(text[nameEnd])) ++nameEnd;
      if (nameEnd == after) {
        unresolved.push_back({"", after});
        out += '$';
        i = after;
      } else {
        resolve(text.substr(after, nameEnd - after), after, dollar, nameEnd);
        i = nameEnd;
      }
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

// --- typed readers ---

void getStringParameter(std::string& out, const Params& set, const std::string& name,
                        const char* defaultValue) {
  auto it = set.entries().find(name);
  if (it != set.end())
    out = it->second;
  else
    out = defaultValue ? defaultValue : "";
}

int64_t getIntParameter(const Params& set, const std::string& name, int64_t defaultValue,
                        int64_t minimum, int64_t maximum) {
  int64_t value = defaultValue;
  auto it = set.entries().find(name);
  if (it != set.end() && !it->second.empty()) value = static_cast<int64_t>(paramTextToU64(it->second));
  if (maximum < minimum) return value;
  if (value > maximum) return maximum;
  if (value < minimum) return minimum;
  return value;
}

bool getBoolParameter(const Params& set, const std::string& name, bool& out) {
  auto it = set.entries().find(name);
  if (it == set.end()) return false;
  out = paramTextToBool(it->second);
  return true;
}

}  // namespace zt
