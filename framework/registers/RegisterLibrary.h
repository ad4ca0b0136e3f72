#pragma once
// The register objects of the hand-written models: a register that knows its name, reset
// value and access kind, holds its value and applies its write rule, while the owner keeps the
// offsets and checks every access. One template source gives two separate builds:
// `TovoNS` (owner callbacks) and `MemvarBaseNS` (state restrictions and interrupt registers).

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace zt {
namespace reglib {

enum RegisterAccess : uint32_t { READ_ONLY = 0, WRITE_ONLY = 1, READ_WRITE = 2 };

class noncopyable {
public:
    noncopyable() = default;
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

// A register's value type: the 32-bit word, the bits its declared fields cover, and a named
// field accessor for the fields a model reads.
template <uint32_t ValidBits>
struct Word {
    static constexpr uint32_t kValidBits = ValidBits;
    uint32_t word = 0;

    template <uint32_t Lsb, uint32_t Width>
    struct Field {
        static constexpr uint32_t kMask = (Width >= 32 ? 0xFFFFFFFFu : ((1u << Width) - 1)) << Lsb;
        static uint32_t get(uint32_t w) { return (w & kMask) >> Lsb; }
        static uint32_t set(uint32_t w, uint32_t v) { return (w & ~kMask) | ((v << Lsb) & kMask); }
    };
    template <class F>
    uint32_t get() const {
        return F::get(word);
    }
    template <class F>
    void set(uint32_t v) {
        word = F::set(word, v);
    }
};

template <class Acc>
constexpr uint32_t validBits() {
    return Acc::kValidBits;
}

template <bool WithStates>
struct StateRestrictions {};
template <>
struct StateRestrictions<true> {
    uint32_t readStates = 0xFFFFFFFFu;
    uint32_t writeStates = 0xFFFFFFFFu;
};

// Build selects the variant: false gives TovoNS, true MemvarBaseNS.
template <bool Memvar>
class RegisterBase : public noncopyable, public StateRestrictions<Memvar> {
public:
    std::string description;
    std::string name;
    uint32_t resetValue;
    RegisterAccess access;

    RegisterBase(uint32_t reset, RegisterAccess acc, std::string n, std::string d)
        : description(std::move(d)), name(std::move(n)), resetValue(reset), access(acc) {}
    template <bool M = Memvar, class = std::enable_if_t<M>>
    RegisterBase(uint32_t reset, RegisterAccess acc, uint32_t readable, uint32_t writable, std::string n,
                 std::string d)
        : RegisterBase(reset, acc, std::move(n), std::move(d)) {
        this->readStates = readable;
        this->writeStates = writable;
    }
    virtual ~RegisterBase() = default;

    virtual uint32_t read() const = 0;
    virtual void write(uint32_t v) = 0;
    virtual void reset() = 0;
};

template <bool Memvar>
class RegisterMasked : public RegisterBase<Memvar> {
public:
    uint32_t writeMask;
    uint32_t value;

    RegisterMasked(uint32_t reset, uint32_t mask, RegisterAccess acc, std::string n, std::string d)
        : RegisterBase<Memvar>(reset, acc, std::move(n), std::move(d)), writeMask(mask), value(reset) {}
    template <bool M = Memvar, class = std::enable_if_t<M>>
    RegisterMasked(uint32_t reset, uint32_t mask, RegisterAccess acc, uint32_t readable, uint32_t writable,
                   std::string n, std::string d)
        : RegisterBase<Memvar>(reset, acc, readable, writable, std::move(n), std::move(d)),
          writeMask(mask),
          value(reset) {}

    uint32_t read() const override { return value; }
    void write(uint32_t v) override { value = (v & writeMask) | (value & ~writeMask); }
    // The whole reset value, bits outside the mask included.
    void reset() override { value = this->resetValue; }
};

template <bool Memvar, class Acc>
class RegisterField : public RegisterBase<Memvar>, public Acc {
public:
    RegisterField(uint32_t reset, RegisterAccess acc, std::string n, std::string d)
        : RegisterBase<Memvar>(reset, acc, std::move(n), std::move(d)) {
        this->word = reset & validBits<Acc>();
    }

    uint32_t read() const override { return this->word; }
    void write(uint32_t v) override { this->word = v & validBits<Acc>(); }
    void reset() override { this->word = this->resetValue & validBits<Acc>(); }
};

// TovoNS: the base of per-register classes that store by their own rule and then call their
// owner.
template <class Owner, class Acc>
class RegisterFieldWithCallback : public RegisterField<false, Acc> {
public:
    Owner* owner = nullptr;

    using RegisterField<false, Acc>::RegisterField;
    virtual void setOwner(Owner* o) { owner = o; }
};

// MemvarBaseNS: the owner of interrupt registers.
class InterruptManagerInterface {
public:
    virtual ~InterruptManagerInterface() = default;
    virtual void clear_interrupts(uint32_t mask) = 0;
    virtual void update() = 0;
};

template <class Acc>
class InterruptRegisterFieldWithCallback : public RegisterField<true, Acc> {
public:
    InterruptManagerInterface* owner = nullptr;

    using RegisterField<true, Acc>::RegisterField;
    void write(uint32_t v) override = 0;
    virtual void setOwner(InterruptManagerInterface* o) { owner = o; }
};

// Clears with the raw written value, stores its own masked copy, then asks for an update, so
// the manager recomputes its outputs from the cleared state.
template <class Acc>
class InterruptClearRegCallback : public InterruptRegisterFieldWithCallback<Acc> {
public:
    using InterruptRegisterFieldWithCallback<Acc>::InterruptRegisterFieldWithCallback;
    void write(uint32_t v) override {
        if (this->owner)
            this->owner->clear_interrupts(v);
        this->word = v & validBits<Acc>();
        if (this->owner)
            this->owner->update();
    }
};

// Stores first, so the manager sees the new control value when it recomputes.
template <class Acc>
class InterruptCtrlRegCallback : public InterruptRegisterFieldWithCallback<Acc> {
public:
    using InterruptRegisterFieldWithCallback<Acc>::InterruptRegisterFieldWithCallback;
    void write(uint32_t v) override {
        this->word = v & validBits<Acc>();
        if (this->owner)
            this->owner->update();
    }
};

} // namespace reglib
} // namespace zt

namespace TovoNS {
using zt::reglib::noncopyable;
using zt::reglib::RegisterAccess;
using zt::reglib::READ_ONLY;
using zt::reglib::READ_WRITE;
using zt::reglib::WRITE_ONLY;
using RegisterBase = zt::reglib::RegisterBase<false>;
using RegisterMasked = zt::reglib::RegisterMasked<false>;
template <class Acc>
using RegisterField = zt::reglib::RegisterField<false, Acc>;
template <class Owner, class Acc>
using RegisterFieldWithCallback = zt::reglib::RegisterFieldWithCallback<Owner, Acc>;
} // namespace TovoNS

namespace MemvarBaseNS {
using zt::reglib::noncopyable;
using zt::reglib::RegisterAccess;
using zt::reglib::READ_ONLY;
using zt::reglib::READ_WRITE;
using zt::reglib::WRITE_ONLY;
using RegisterBase = zt::reglib::RegisterBase<true>;
using RegisterMasked = zt::reglib::RegisterMasked<true>;
template <class Acc>
using RegisterField = zt::reglib::RegisterField<true, Acc>;
using zt::reglib::InterruptManagerInterface;
template <class Acc>
using InterruptRegisterFieldWithCallback = zt::reglib::InterruptRegisterFieldWithCallback<Acc>;
template <class Acc>
using InterruptClearRegCallback = zt::reglib::InterruptClearRegCallback<Acc>;
template <class Acc>
using InterruptCtrlRegCallback = zt::reglib::InterruptCtrlRegCallback<Acc>;
} // namespace MemvarBaseNS
