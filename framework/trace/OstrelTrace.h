#pragma once
// A component's trace sources as Ostrel event sources of its instance, and the event stream that
// sends every trace record of a source as an ec_ call whose fields are the record's fields.

#include "framework/component/EventSource.h"
#include "ostrel/OstrelInstanceEvent.h"

namespace zt {

namespace v1_scheduler {
class SchedulerInterfaceForComponents;
}  // namespace v1_scheduler

// Adds `source` to the event add-on with the add-on's default stream factory; a source of the same
// name is replaced, with a warning.
void createOstrelEventSource(EventSourceBase& source, ostrel::r0main::OstrelInstanceEvent& events);

class OstrelZubEventStream : public ostrel::r0main::EventStream {};

// Makes, for a source of `trace`, the stream that consumes the source's records. The event time
// is the scheduler's current tick count (0 without a scheduler).
ostrel::r0main::EventStreamCreateDelegate makeZubEventStreamFactory(Zub::v1::ComponentTraceInterface* trace,
                                                                   v1_scheduler::SchedulerInterfaceForComponents* scheduler);

// Sets the factory above as the instance's default stream factory and, when `trace` is the
// framework's own component trace, attaches the instance to it; false for a trace of another kind,
// which then gives no event sources.
bool attachTraceToOstrelInstance(Zub::v1::ComponentTraceInterface* trace, ostrel::r0main::OstrelInstance& instance,
                                 v1_scheduler::SchedulerInterfaceForComponents* scheduler);

// Undoes the attachment before the instance goes (trace sources registered later stay out of it).
void detachTraceFromOstrelInstance(Zub::v1::ComponentTraceInterface* trace,
                                   const ostrel::r0main::OstrelInstance& instance);

}  // namespace zt
