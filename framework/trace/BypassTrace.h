#pragma once
// Bypass printing: with QZ_TRACE_BYPASS non-zero, every source that nobody observes prints each
// event as one line on standard error. QZ_TRACE_BYPASS_FORMAT 0 prints integers as hexadecimal,
// 1 prints enumeration fields by name, other formats print integers not at all.

#include <memory>
#include <ostream>

#include "framework/component/EventSource.h"

namespace qz {

class OstreamBypassTraceConsumer : public zt::BypassTraceConsumer {
public:
    // Without a stream every source is bound but silent.
    OstreamBypassTraceConsumer(std::ostream* out, int32_t format, bool detachOnDestruction, bool showHidden);
    ~OstreamBypassTraceConsumer() override;

    void writePointer(void* handle, uint32_t field, const void* value) override;
    void writeText(void* handle, uint32_t field, const char* value) override;
    void writeBytes(void* handle, uint32_t field, const void* bytes, uint64_t length) override;
    void writeUint64(void* handle, uint32_t field, uint64_t value) override { writeInteger(handle, field, value); }
    void writeInt64(void* handle, uint32_t field, int64_t value) override { writeInteger(handle, field, uint64_t(value)); }
    void writeUlong(void* handle, uint32_t field, uint32_t value) override { writeInteger(handle, field, value); }
    void writeLong(void* handle, uint32_t field, int32_t value) override { writeInteger(handle, field, uint64_t(int64_t(value))); }
    void writeUint32(void* handle, uint32_t field, uint32_t value) override { writeInteger(handle, field, value); }
    void writeInt32(void* handle, uint32_t field, int32_t value) override { writeInteger(handle, field, uint64_t(int64_t(value))); }
    void writeUint16(void* handle, uint32_t field, uint16_t value) override { writeInteger(handle, field, value); }
    void writeInt16(void* handle, uint32_t field, int16_t value) override { writeInteger(handle, field, uint64_t(int64_t(value))); }
    void writeUint8(void* handle, uint32_t field, uint8_t value) override { writeInteger(handle, field, value); }
    void writeChar(void* handle, uint32_t field, char value) override { writeInteger(handle, field, uint64_t(int64_t(value))); }
    void writeInt8(void* handle, uint32_t field, int8_t value) override { writeInteger(handle, field, uint64_t(int64_t(value))); }
    void writeBool(void* handle, uint32_t field, bool value) override;
    void writeEnum(void* handle, uint32_t field, uint64_t value, uint32_t) override { writeInteger(handle, field, value); }
    void endEvent(void* handle) override;
    void registerSource(zt::EventSourceBase* source) override;
    void unregisterSource(zt::EventSourceBase* source, void* handle) override;

    // The source registers itself at its next event.
    virtual void attachSource(zt::EventSourceBase* source);
    virtual void attachHiddenSource(zt::EventSourceBase* source);

private:
    struct impl_t;
    void writeInteger(void* handle, uint32_t field, uint64_t value);
    std::unique_ptr<impl_t> impl_;
};

// Makes the process-wide printer the one that sources create on their first event.
void installBypassPrinter();

}  // namespace qz
