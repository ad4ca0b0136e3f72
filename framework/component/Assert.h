#pragma once
// Model invariants. A failed check is a defect of the model: the process reports it on standard
// error and aborts.

#include <atomic>
#include <cstdint>
#include <vector>

namespace zt {

// Prints context for a failed check before the report line.
struct handler_record_t {
  void (*function)(void*);
  void* data;
};

// One list per process, shared by every library built on the framework through the process
// object table under typeid(AssertContextList).name(). The reporter takes the whole list.
using AssertContextList = std::vector<handler_record_t>;

// Source line in the low word; the site's hit number plus one in the high word.
constexpr std::uint64_t assertLocation(std::uint32_t line, std::uint32_t hitNumber) {
  return static_cast<std::uint64_t>(hitNumber + 1) << 32 | line;
}

[[noreturn]] void reportAssertFailure(const char* file, unsigned line, std::uint64_t location,
                                      const char* expression);

}  // namespace zt

#define ZT_ASSERT(expression)                                                                     \
  do {                                                                                            \
    if (!(expression)) {                                                                          \
      static std::atomic<std::uint32_t> zt_assert_hits{0};                                        \
      ::zt::reportAssertFailure(__FILE__, __LINE__,                                               \
                                ::zt::assertLocation(__LINE__, zt_assert_hits.fetch_add(1)),      \
                                #expression);                                                     \
    }                                                                                             \
  } while (0)
