#include "framework/component/OSServices.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr std::size_t kMaxThreadName = 15;

std::string shortThreadName(const char* name) {
    return std::string(name ? name : "").substr(0, kMaxThreadName);
}

void* tryOpen(const std::string& path, std::string& error) {
    if (path.empty())
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : "";
    }
    return handle;
}

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t roundToPages(std::size_t size) {
    const std::size_t page = pageSize();
    return (size + page - 1) / page * page;
}

int protectionOf(int access) {
    switch (access) {
    case PAGE_READ: return PROT_READ;
    case PAGE_READ_WRITE: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_EXEC | PROT_READ;
    case PAGE_EXECUTE_READ_WRITE: return PROT_EXEC | PROT_READ | PROT_WRITE;
    default: return PROT_NONE;
    }
}

// munmap needs the length, so every allocation carries it in a page of its own just below the
// memory handed out; that lets any library free what another allocated.
struct PageHeader {
    std::uint64_t magic;
    std::size_t mappedSize;
};
constexpr std::uint64_t kPageHeaderMagic = 0x51a9e5ca11ab1e00ULL;

std::string readProcFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces.
std::vector<std::string> statFields(const std::string& stat) {
    std::vector<std::string> fields;
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return fields;
    std::istringstream in(stat.substr(close + 1));
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

std::string namedObject(const std::string& name) { return "/" + name; }

int openNamedObject(const std::string& name, const char* call) {
    const int fd = shm_open(namedObject(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        fatalSystemCallFailure(call, true);
    // The namespace is shared by every user: an object that another user made or can reach
    // must not be trusted with our tables.
    struct stat st {};
    if (fstat(fd, &st) != 0)
        fatalSystemCallFailure("fstat", true);
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        errno = EACCES;
        fatalSystemCallFailure(call, true);
    }
    return fd;
}

} // namespace

void setThreadName(const char* name) { setThreadName(pthread_self(), name); }

void setThreadName(pthread_t thread, const char* name) {
    pthread_setname_np(thread, shortThreadName(name).c_str());
}

void* loadLibrary(const void* addressInCaller, const char* name, std::ostream& errors,
                  bool skipModuleFolder) {
    const std::string bare = name ? name : "";
    std::string moduleError, executableError, lastError;
    if (!skipModuleFolder && addressInCaller) {
        std::string directory;
        if (getModuleDirectory(addressInCaller, directory) == 0)
            if (void* handle = tryOpen(directory.empty() ? "" : directory + bare, moduleError))
                return handle;
    }
    std::string directory;
    if (getExecutableDirectory(directory) == 0)
        if (void* handle = tryOpen(directory.empty() ? "" : directory + bare, executableError))
            return handle;
    if (void* handle = tryOpen(bare, lastError))
        return handle;
    errors << moduleError << '\n' << executableError << '\n' << lastError << '\n';
    return nullptr;
}

void* loadLibraryByName(const char* name) {
    if (!name || !*name)
        return nullptr;
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* getLibrarySymbol(void* library, const char* symbol) {
    return library && symbol ? dlsym(library, symbol) : nullptr;
}

void* getProcessSymbol(const char* symbol) { return symbol ? dlsym(RTLD_DEFAULT, symbol) : nullptr; }

bool freeLibrary(void* library) { return library && dlclose(library) == 0; }

std::string getLastErrorText() {
    const int error = errno;
    if (const char* text = dlerror())
        return text;
    return std::strerror(error);
}

int getModuleFileName(const void* addressInModule, std::string& path) {
    if (addressInModule) {
        Dl_info info{};
        link_map* map = nullptr;
        if (!dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
            !map)
            return ENOENT;
        // The main program's link map has an empty name.
        if (map->l_name && *map->l_name) {
            char* full = realpath(map->l_name, nullptr);
            path = full ? full : map->l_name;
            std::free(full);
            return 0;
        }
    }
    // Grows the buffer while the path fills it exactly: readlink does not say it was cut.
    for (std::size_t size = 256;; size += 256) {
        std::string buffer(size, '\0');
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), size);
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) < size) {
            buffer.resize(static_cast<std::size_t>(length));
            path = buffer;
            return 0;
        }
        if (size > SSIZE_MAX - 256)
            return ENOMEM;
    }
}

int getExecutableDirectory(std::string& directory) {
    std::string path;
    if (const int rc = getModuleFileName(nullptr, path))
        return rc;
    directory = getDirectoryOfPath(path);
    return 0;
}

int getModuleDirectory(const void* addressInModule, std::string& directory) {
    if (!addressInModule)
        return EINVAL;
    std::string path;
    if (const int rc = getModuleFileName(addressInModule, path))
        return rc;
    directory = getDirectoryOfPath(path);
    return 0;
}

std::string getDirectoryOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* allocatePages(std::size_t size, int access) {
    if (size == 0)
        return nullptr;
    const std::size_t page = pageSize();
    const std::size_t mapped = roundToPages(size) + page;
    if (mapped < size)
        return nullptr;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    *static_cast<PageHeader*>(base) = {kPageHeaderMagic, mapped};
    void* user = static_cast<char*>(base) + page;
    if (mprotect(user, mapped - page, protectionOf(access)) != 0) {
        munmap(base, mapped);
        return nullptr;
    }
    return user;
}

bool protectPages(void* address, std::size_t size, int access) {
    return address && mprotect(address, size, protectionOf(access)) == 0;
}

bool freePages(void* address) {
    const std::size_t page = pageSize();
    if (!address || reinterpret_cast<std::uintptr_t>(address) % page != 0)
        return false;
    auto* header = reinterpret_cast<PageHeader*>(static_cast<char*>(address) - page);
    if (header->magic != kPageHeaderMagic)
        return false;
    header->magic = 0;
    return munmap(header, header->mappedSize) == 0;
}

std::uint64_t getProcessId() { return static_cast<std::uint64_t>(getpid()); }

std::uint64_t getProcessCreationTime() {
    const auto fields = statFields(readProcFile("/proc/self/stat"));
    // starttime is field 22 of stat, the 20th after the command name, in clock ticks since boot.
    std::uint64_t bootSeconds = 0;
    std::istringstream stat(readProcFile("/proc/stat"));
    for (std::string key; stat >> key;)
        if (key == "btime" && stat >> bootSeconds)
            break;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (fields.size() < 20 || bootSeconds == 0 || ticksPerSecond <= 0) {
        errno = ENOENT;
        fatalSystemCallFailure("open", true);
    }
    const std::uint64_t ticks = std::strtoull(fields[19].c_str(), nullptr, 10);
    const auto perSecond = static_cast<std::uint64_t>(ticksPerSecond);
    return (bootSeconds + kFileTimeEpochOffsetSeconds) * 10000000ULL + ticks / perSecond * 10000000ULL +
           ticks % perSecond * 10000000ULL / perSecond;
}

std::string getUserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0) {
        errno = rc;
        fatalSystemCallFailure("getpwuid_r", true);
    }
    // An account without a passwd entry (common in containers) is still a user: its id names it.
    return found ? std::string(found->pw_name) : std::to_string(geteuid());
}

bool hasProcessEnded(std::uint64_t processId) {
    // kill(0) and negative ids address process groups, never one process.
    if (processId == 0 || processId > static_cast<std::uint64_t>(INT_MAX))
        return true;
    const auto pid = static_cast<pid_t>(processId);
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const auto fields = statFields(readProcFile("/proc/" + std::to_string(pid) + "/stat"));
    if (fields.empty())
        return true;
    // A zombie has ended; only its exit status waits to be collected.
    return fields[0] == "Z" || fields[0] == "X";
}

std::uint64_t getProcessImageToken() {
    // The kernel's random bytes of this exec, mixed so that they cannot be read back from it.
    std::uint64_t words[2] = {};
    if (const auto* random = reinterpret_cast<const void*>(getauxval(AT_RANDOM)))
        std::memcpy(words, random, sizeof words);
    std::uint64_t x = words[0] ^ (words[1] * 0x9E3779B97F4A7C15ULL);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return x;
}

bool copyReadableMemory(const void* address, void* copy, std::size_t size) {
    // The kernel copies through a pipe and reports EFAULT instead of faulting. Raw system calls,
    // so that memory checkers do not take the probe for an access of ours.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const auto expected = static_cast<long>(size);
    const bool ok = syscall(SYS_write, pipeEnds[1], address, size) == expected &&
                    syscall(SYS_read, pipeEnds[0], copy, size) == expected;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return ok;
}

std::uint64_t getPeakWorkingSetSize() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

OSHandle lockNamedMutex(const std::string& baseName) {
    const int fd = openNamedObject(baseName + getUserName() + "_lk", "shm_open");
    // flock is dropped by the kernel when its holder dies, so an abandoned lock is simply free.
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            fatalSystemCallFailure("flock", true);
    return fd;
}

void unlockNamedMutex(OSHandle lock) {
    if (flock(static_cast<int>(lock), LOCK_UN) != 0)
        fatalSystemCallFailure("flock", true);
    if (close(static_cast<int>(lock)) != 0)
        fatalSystemCallFailure("close", true);
}

void* mapSharedMemory(const std::string& baseName, std::size_t size, OSHandle& mapping) {
    const std::size_t mapped = roundToPages(size);
    const int fd = openNamedObject(baseName + getUserName(), "shm_open");
    struct stat st {};
    if (fstat(fd, &st) != 0)
        fatalSystemCallFailure("fstat", true);
    if (static_cast<std::size_t>(st.st_size) < mapped && ftruncate(fd, static_cast<off_t>(mapped)) != 0)
        fatalSystemCallFailure("ftruncate", true);
    void* view = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        fatalSystemCallFailure("mmap", true);
    mapping = fd;
    return view;
}

void unmapSharedMemory(void* view, std::size_t size, OSHandle mapping) {
    if (munmap(view, roundToPages(size)) != 0)
        fatalSystemCallFailure("munmap", true);
    if (close(static_cast<int>(mapping)) != 0)
        fatalSystemCallFailure("close", true);
}

void fatalSystemCallFailure(const char* call, bool withErrorText) {
    const int error = errno;
    std::fprintf(stderr, "FATAL ERROR: call to %s() failed", call);
    if (withErrorText)
        std::fprintf(stderr, " [%u - %s]\n", static_cast<unsigned>(error), std::strerror(error));
    else
        std::fprintf(stderr, "\n");
    std::fflush(stdout);
    std::fflush(stderr);
    // No exit handlers: the failure may come while a lock that they take is held.
    _exit(1);
}
