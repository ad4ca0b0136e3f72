#pragma once
// The parameter map a parent hands to a child at construction: names are hierarchical
// ("child.param"), values travel as text and are converted when read.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zt {

class Params {
 public:
  // std::string compares through char_traits<char>, which orders bytes as unsigned values.
  using Map = std::map<std::string, std::string>;
  using const_iterator = Map::const_iterator;

  struct UnresolvedReference {
    std::string name;
    uint64_t position;  // where the name starts in the text before substitution
    bool operator==(const UnresolvedReference& o) const {
      return name == o.name && position == o.position;
    }
  };

  // One entry of a set, possibly absent; it holds no value of its own.
  class Proxy {
   public:
    Proxy(Params& set, std::string key) : set_(&set), key_(std::move(key)) {}
    Proxy(const Proxy&) = default;
    // Assigning one proxy to another would rebind it instead of copying a value.
    Proxy& operator=(const Proxy&) = delete;

    Proxy& operator=(const std::string& text);
    Proxy& operator=(const char* text);
    Proxy& operator=(bool value);
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Proxy& operator=(T value) {
      if constexpr (std::is_signed_v<T>)
        return *this = std::to_string(static_cast<long long>(value));
      else
        return *this = std::to_string(static_cast<unsigned long long>(value));
    }

    // Each read returns false and leaves the output alone when the entry is absent.
    bool get(std::string& out) const;
    bool get(bool& out) const;
    bool get(int& out) const;
    bool get(unsigned int& out) const;
    bool get(long& out) const;
    bool get(unsigned long& out) const;
    bool get(long long& out) const;
    bool get(unsigned long long& out) const;

    // As get(unsigned long long&); 0 when absent.
    operator unsigned long long() const;

    bool exists() const;
    const std::string& key() const { return key_; }

   private:
    const std::string* text() const;

    Params* set_;
    std::string key_;
  };

  Params() = default;
  Params(std::initializer_list<Map::value_type> entries) : entries_(entries) {}

  Proxy operator[](std::string name) { return Proxy(*this, std::move(name)); }

  // The stored text, or a shared empty text when the name is absent.
  const std::string& getValue(const std::string& name) const;

  bool contains(const std::string& name) const { return entries_.count(name) != 0; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const Map& entries() const { return entries_; }

  // The share of one child: entries named "child.rest", stored under "rest".
  Params childParams(const std::string& childName) const;

  // Writes every entry of other into this set, replacing values of the same name.
  void merge(const Params& other);

  // Replaces $name, ${name} and $$ in text[start, end) by values of the set; references the set
  // cannot resolve stay in the text and are reported through unresolved.
  static std::string substitute(const Params& set, const std::string& text, std::size_t start,
                                std::size_t end, std::vector<UnresolvedReference>& unresolved);

  // Typed read with a default for an absent entry, through the proxy's conversions.
  template <class T>
  static T getOr(const Params& set, const std::string& name, T fallback) {
    static_assert(std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int32_t> ||
                      std::is_same_v<T, std::uint64_t> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, std::string>,
                  "parameters are read as uint32_t, int32_t, uint64_t, bool or std::string");
    // The proxy needs a mutable set only for writes; reads leave it untouched.
    Proxy(const_cast<Params&>(set), name).get(fallback);
    return fallback;
  }
  // Keeps a literal default from decaying to bool.
  static std::string getOr(const Params& set, const std::string& name, const char* fallback) {
    return getOr<std::string>(set, name, fallback);
  }
  // Stores the Boolean as "1" or "0", inserting the name when absent.
  static void setBool(Params& set, const std::string& name, bool value) { set[name] = value; }

  bool operator==(const Params& o) const { return entries_ == o.entries_; }
  bool operator!=(const Params& o) const { return entries_ != o.entries_; }

 private:
  Map entries_;
};

// Conversions of parameter texts, shared by the proxy reads and the typed readers.
// "true" in any letter case gives 1; otherwise strtoull with automatic base.
uint64_t paramTextToU64(const std::string& text);
// false for the empty text, "0" and parseBool's false words ("f", "n", "no", "off", "false") in
// any letter case; true for anything else, "00" included.
bool paramTextToBool(const std::string& text);
// The whole text as an integer: optional blanks and sign, "0x" hexadecimal, a leading "0"
// octal, else decimal, within 64 bits; "true" and "false" in any letter case give 1 and 0.
// False for anything else, the value then untouched.
bool parseParameterInteger(const std::string& text, uint64_t& value);

// Typed readers of generated components.
void getStringParameter(std::string& out, const Params& set, const std::string& name,
                        const char* defaultValue);
// Reads an integer, or takes the default when absent or empty, then clamps it into
// [minimum, maximum]; a range with maximum < minimum does not clamp at all.
int64_t getIntParameter(const Params& set, const std::string& name, int64_t defaultValue,
                        int64_t minimum, int64_t maximum);
// The Boolean read of a present entry; returns whether the name was present.
bool getBoolParameter(const Params& set, const std::string& name, bool& out);

}  // namespace zt
