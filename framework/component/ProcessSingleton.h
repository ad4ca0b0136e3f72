#pragma once

// Objects that exist once per host process however many simulation libraries use them, found
// by a short name. Each user holds a ProcessSingleton::Pointer<T>:
//
//     static ProcessSingleton::Pointer<GlobalData> data;   // once, e.g. a function-local static
//     data.acquire("GlobalData");
//     data->...;
//
// The last pointer to release an object destroys it. The process's table is found through the
// optional library `vyx_singleton_registry` when it is there, else through a block of shared
// memory that lists the table of every running process of the user.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace ProcessSingleton {

// Longer names cannot be stored whole and are refused.
constexpr std::size_t kMaxNameLength = 23;

// The table of one process. Its layout is shared by every library of the process and by the
// optional library, which hands out a table of this layout.
struct ObjectRegistryEntry {
    char name[kMaxNameLength + 1];
    std::uint64_t size;
    std::uint64_t references;
    void* object;
};

struct ObjectRegistry {
    static constexpr std::size_t kCapacity = 680;

    alignas(8) unsigned char lockStorage[80];
    std::uint8_t dead;
    // Zero in a table of the optional library; the shared-memory path keeps the token of the
    // process image that made the table here.
    std::uint8_t imageToken[7];
    std::uint64_t count;
    ObjectRegistryEntry entries[kCapacity];

    std::mutex& lock() { return *reinterpret_cast<std::mutex*>(lockStorage); }
};

static_assert(sizeof(ObjectRegistryEntry) == 48);
static_assert(sizeof(std::mutex) <= 80);
static_assert(sizeof(ObjectRegistry) == 32736);

struct SingletonRegistryLibrary;

class PointerBase {
public:
    PointerBase();
    virtual ~PointerBase();
    PointerBase(const PointerBase&) = delete;
    PointerBase& operator=(const PointerBase&) = delete;

    // Attaches to the process singleton `name` of `size` bytes, creating it when absent.
    // Aborts when `name` is longer than kMaxNameLength or known with another size.
    void acquire(const char* name, std::size_t size);
    // Drops this pointer's reference; the last one destroys the object.
    void release(const char* name, std::size_t size);

    void* held() const { return object_; }

protected:
    virtual void construct(void* at) = 0;
    virtual void destroy(void* at) = 0;
    void releaseHeld();

private:
    void* object_;
    SingletonRegistryLibrary* library_;
    std::string acquiredName_;
    std::size_t acquiredSize_;
};

template <class T>
class Pointer : public PointerBase {
public:
    Pointer() = default;
    ~Pointer() override { releaseHeld(); }

    using PointerBase::acquire;
    void acquire(const char* name) { PointerBase::acquire(name, sizeof(T)); }

    T* get() const { return static_cast<T*>(held()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    void construct(void* at) override { new (at) T(); }
    void destroy(void* at) override { static_cast<T*>(at)->~T(); }
};

} // namespace ProcessSingleton
