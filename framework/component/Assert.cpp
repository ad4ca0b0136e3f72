#include "framework/component/Assert.h"

#include "framework/component/ProcessObjectTable.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace {

const char* contextListName() { return typeid(zt::AssertContextList).name(); }

// Never destroyed: other libraries in the process may still hold the list. Kept here so that
// it stays reachable after this library's reference is released.
zt::AssertContextList* contextList = nullptr;

struct ContextListReference {
  ContextListReference() {
    contextList = static_cast<zt::AssertContextList*>(lookupProcessObject(contextListName(), true));
    if (!contextList) {
      contextList = new zt::AssertContextList;
      registerProcessObject(contextListName(), contextList);
    }
  }
  ~ContextListReference() { releaseProcessObject(contextListName()); }
} contextListReference;

// Two checks failing at once on different threads must not both move out of the same vector.
std::mutex takeGuard;

zt::AssertContextList takeContextList() {
  zt::AssertContextList taken;
  std::lock_guard<std::mutex> guard(takeGuard);
  if (contextList) taken.swap(*contextList);
  return taken;
}

void flushStandardOutput() {
  std::cout.flush();
  std::fflush(stdout);
}

}  // namespace

namespace zt {

void reportAssertFailure(const char* file, unsigned line, std::uint64_t location,
                         const char* expression) {
  const AssertContextList records = takeContextList();
  if (!records.empty()) {
    std::fputs("*** ------------------------- ASSERT FAILED ----------------------- ***\n", stderr);
    for (const handler_record_t& record : records) {
      // A printer that throws must not turn the failure into an exception the model could
      // catch and run on from.
      try {
        record.function(record.data);
      } catch (...) {
      }
      flushStandardOutput();
    }
    std::fputs("*** --------------------------------------------------------------- ***\n", stderr);
  }
  flushStandardOutput();
  // Formatted by stdio: the caller may have left std::cerr in any base or width.
  std::fprintf(stderr, "%s:%u: %5u[%5u] : ASSERT failed: %s is not true\n", file, line,
               static_cast<unsigned>(location & 0xFFFFFFFFu),
               static_cast<unsigned>((location >> 32) - 1), expression);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zt
