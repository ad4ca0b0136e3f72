// Out-of-line members of the host-facing interface classes: the library is their one home,
// so their virtual tables and members are emitted once and exported from it.

#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/DoviBroker.h"

namespace vuruvi {

#define VURUVI_DEFINE_COPY_MEMBERS(Class, Base, Name)                    \
    Class::Class() {}                                                    \
    Class::Class(const Class& other) : Base(other) {}                    \
    Class& Class::operator=(const Class&) { return *this; }              \
    Class::~Class() {}                                                   \
    const char* Class::IFNAME() { return Name; }                         \
    if_rev_t Class::IFREVISION() { return 0; }

#define VURUVI_DEFINE_MEMBERS(Class, Name)                               \
    VURUVI_DEFINE_COPY_MEMBERS(Class, CAInterface, Name)                 \
    Class::Class(Class&& other) : CAInterface(other) {}                  \
    Class& Class::operator=(Class&&) { return *this; }

CAInterface::CAInterface() {}
CAInterface::CAInterface(const CAInterface&) {}
CAInterface& CAInterface::operator=(const CAInterface&) { return *this; }
CAInterface::~CAInterface() {}
const char* CAInterface::IFNAME() { return "vuruvi.CAInterface"; }
if_rev_t CAInterface::IFREVISION() { return 0; }

CAInterfaceVisitor::~CAInterfaceVisitor() {}

VURUVI_DEFINE_COPY_MEMBERS(DoviBroker, CAInterface, "vuruvi.DoviBroker2")
VURUVI_DEFINE_MEMBERS(CAInterfaceRegistryIF, "vuruvi.CAInterfaceRegistry")
VURUVI_DEFINE_MEMBERS(DoviSimulationFactory, "vuruvi.DoviSimulationFactory2")
VURUVI_DEFINE_MEMBERS(DoviSimulation, "vuruvi.DoviSimulation2")
VURUVI_DEFINE_MEMBERS(DoviSimulationCallback, "vuruvi.DoviSimulationCallback2")
VURUVI_DEFINE_MEMBERS(DoviErrorCallback, "vuruvi.DoviErrorCallback2")

} // namespace vuruvi
