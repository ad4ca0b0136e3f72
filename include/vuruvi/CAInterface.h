#pragma once
// Root of every interface a host, plug-in or component finds by name and revision.
// Hosts compile against this header: slot order and layout are ABI.

#include <cstdint>

namespace vuruvi {

typedef uint32_t if_rev_t;

class CAInterface {
public:
    CAInterface();
    CAInterface(const CAInterface&);
    CAInterface& operator=(const CAInterface&);
    virtual ~CAInterface();

    // Returns an object implementing `ifName` at `minRev` or later, or null; writes the
    // revision offered to `actualRev` when that is non-null.
    virtual CAInterface* ObtainInterface(const char* ifName, if_rev_t minRev, if_rev_t* actualRev) = 0;

    static const char* IFNAME();
    static if_rev_t IFREVISION();
};

} // namespace vuruvi

// The special members of a stateless host-facing interface class: declared here, defined
// out of line by the library so the virtual tables and the members are exported once.
#define VURUVI_INTERFACE_MEMBERS(Class)          \
public:                                          \
    Class();                                     \
    Class(const Class&);                         \
    Class(Class&&);                              \
    Class& operator=(const Class&);              \
    Class& operator=(Class&&);                   \
    ~Class() override;                           \
    static const char* IFNAME();                 \
    static vuruvi::if_rev_t IFREVISION();
