#pragma once

// Thin wrappers of the host's services, so that the rest of the system never calls the platform
// directly. Result codes are errno values; 0 is success.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// Threads ---------------------------------------------------------------------------------------

// Names the calling thread (or `thread`) for debuggers; only the first 15 bytes are kept.
void setThreadName(const char* name);
void setThreadName(pthread_t thread, const char* name);

// Shared libraries ------------------------------------------------------------------------------

// Tries, in order, stopping at the first success: the folder of the module containing
// `addressInCaller` (unless null or `skipModuleFolder`), the executable's folder, then `name`
// alone with the loader's own search rules. When all fail, writes three lines to `errors`: the
// first two attempts' error texts (empty when not tried) and the last error text.
void* loadLibrary(const void* addressInCaller, const char* name, std::ostream& errors,
                  bool skipModuleFolder);
void* loadLibraryByName(const char* name);
void* getLibrarySymbol(void* library, const char* symbol);
// Looks the symbol up in the program and the libraries loaded globally.
void* getProcessSymbol(const char* symbol);
bool freeLibrary(void* library);
// The dynamic loader's pending error when there is one, else the text of errno.
std::string getLastErrorText();

// Full path of the module containing `addressInModule` (the executable when null).
int getModuleFileName(const void* addressInModule, std::string& path);
int getExecutableDirectory(std::string& directory);
// EINVAL when no address is given, ENOENT when no module contains it.
int getModuleDirectory(const void* addressInModule, std::string& directory);
// The directory part of `path` with its trailing separator; empty when `path` has none.
std::string getDirectoryOfPath(const std::string& path);

// Page memory -----------------------------------------------------------------------------------

// Access codes of the page functions; any other value gives no access.
enum PageAccess : int {
    PAGE_READ = 1,
    PAGE_READ_WRITE = 2,
    PAGE_EXECUTE = 3,
    PAGE_EXECUTE_READ = 4,
    PAGE_EXECUTE_READ_WRITE = 5,
};

void* allocatePages(std::size_t size, int access);
bool protectPages(void* address, std::size_t size, int access);
// Releases a whole allocation of allocatePages, whichever library made it.
bool freePages(void* address);

// Process information ---------------------------------------------------------------------------

// Seconds from 1601-01-01, the epoch of the host's file times, to 1970-01-01.
constexpr std::uint64_t kFileTimeEpochOffsetSeconds = 11644473600ULL;

std::uint64_t getProcessId();
// Start time of this process in 100 ns units since 1601-01-01 UTC.
std::uint64_t getProcessCreationTime();
std::string getUserName();
bool hasProcessEnded(std::uint64_t processId);
// Differs between process images: exec keeps the pid, the creation time and the environment,
// so an address published by the image that exec replaced must be checked against this.
std::uint64_t getProcessImageToken();
// Copies `size` bytes from `address` when they are all readable; false, without a fault, when not.
bool copyReadableMemory(const void* address, void* copy, std::size_t size);
std::uint64_t getPeakWorkingSetSize();

// Named lock and named shared memory, visible to the processes of the current user -------------

using OSHandle = std::int64_t;

// Waits without limit for the lock `baseName` + user name + "_lk"; a lock left by a process
// that died counts as free.
OSHandle lockNamedMutex(const std::string& baseName);
void unlockNamedMutex(OSHandle lock);
// Opens or creates (owner-only, zero-filled) `baseName` + user name and maps `size` bytes,
// rounded up to whole pages, for reading and writing.
void* mapSharedMemory(const std::string& baseName, std::size_t size, OSHandle& mapping);
void unmapSharedMemory(void* view, std::size_t size, OSHandle mapping);

// Writes "FATAL ERROR: call to <call>() failed", with errno and its text when asked, and ends
// the process with exit code 1.
[[noreturn]] void fatalSystemCallFailure(const char* call, bool withErrorText);
