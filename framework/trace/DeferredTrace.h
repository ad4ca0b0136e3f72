#pragma once
// Deferred trace events: model code that must not run trace consumers at a given moment stores
// its events, with copies of their values, in chains of 4096-byte nodes and runs them later, in
// order, on the same thread. Nodes are recycled through a per-thread free list, so a steady
// stream of deferred events allocates nothing after warm-up.

#include <cstddef>
#include <cstdint>

#include "framework/component/TraceField.h"

namespace trace_source_details {

struct buffer_node {
    static constexpr uint64_t kPayload = 4096;
    buffer_node* next;
    uint64_t used;
    uint8_t payload[kPayload];
};

// A deferred buffer: a chain of nodes filled front to back. Allocations never straddle nodes.
struct default_allocator {
    buffer_node* first = nullptr;
    buffer_node* current = nullptr;

    // Room for n bytes; null for 0. More than 4096 bytes throws std::runtime_error.
    void* allocate(size_t n);
    // Gives every node back to the calling thread's free list.
    void release();
};

struct buffer_cursor_t {
    buffer_node* node = nullptr;
    uint64_t offset = 0;
    // The byte at the cursor, moving on to the next node at the end of one; null at the end.
    uint8_t* current();
    buffer_node* advance(uint64_t n);
};

struct record_sizes {
    uint64_t record, fixed, variable;
};

}  // namespace trace_source_details

namespace zt_meta {

// A deferred record: placed in the chain, followed by its argument data.
class virtual_thunk_if {
public:
    virtual ~virtual_thunk_if() = default;
    virtual uint64_t size() const = 0;
    virtual trace_source_details::record_sizes measure(const void* args) const = 0;
    virtual trace_source_details::record_sizes run(void* args) = 0;
    virtual zt::EventSourceBase* source() const = 0;
    // Same source and equal stored arguments.
    virtual bool equals(const zt::EventSourceBase* otherSource, const void* args, const void* otherArgs) const = 0;
};

}  // namespace zt_meta

namespace trace_source_details {

struct deferred_queue_t : default_allocator {
    uint32_t depth = 0;
    buffer_cursor_t cursor;

    // Runs every record in order, records added meanwhile included; only the outermost run
    // empties the queue. Null for an empty queue.
    void* flush();
    bool empty() const { return first == nullptr; }
};

// The owner's deferral state for its sources: while deferring, events go to the selected queue.
struct smmu_allocator_t {
    bool deferring = false;
    uint32_t index = 0;
    deferred_queue_t queues[2];
    deferred_queue_t& target() { return queues[index & 1]; }
};

// The text record: 16 bytes (interface and source), then a 16-byte header (length with its
// terminator, pointer to the copy), then the copy.
class fire_text_thunk_t : public zt_meta::virtual_thunk_if {
public:
    explicit fire_text_thunk_t(zt::EventSource<const char*>* source) : source_(source) {}
    struct header_t {
        uint16_t length;
        const char* copy;
    };
    uint64_t size() const override { return 16; }
    record_sizes measure(const void* args) const override;
    record_sizes run(void* args) override;
    zt::EventSourceBase* source() const override { return source_; }
    bool equals(const zt::EventSourceBase* otherSource, const void* args, const void* otherArgs) const override;

private:
    zt::EventSource<const char*>* source_;
};
static_assert(sizeof(fire_text_thunk_t) == 16 && sizeof(fire_text_thunk_t::header_t) == 16);

// Longer deferred texts are cut so the record, header and copy each fit one node.
constexpr size_t kMaxDeferredText = 4095;

void deferText(deferred_queue_t& queue, zt::EventSource<const char*>& source, const char* text);

template <>
struct fire_policy<smmu_allocator_t> {
    template <class Source>
    static void fire(Source& source, smmu_allocator_t* allocator, const char* text) {
        if (!source.isActive()) {
            if (source.bypassState() >= 2) source.setupBypass();
            if (source.bypassState() != 1) return;
        }
        if (!allocator || !allocator->deferring) return source.fireNow(text);
        deferText(allocator->target(), source, text);
    }
};

}  // namespace trace_source_details
