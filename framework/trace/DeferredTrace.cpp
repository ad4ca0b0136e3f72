#include "framework/trace/DeferredTrace.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace trace_source_details {

namespace {

// Nodes a thread released, reused only by that thread; freed when the thread ends.
struct FreeList {
    buffer_node* head = nullptr;
    ~FreeList() {
        while (head) {
            buffer_node* next = head->next;
            delete head;
            head = next;
        }
    }
};
thread_local FreeList freeList;

buffer_node* takeNode() {
    buffer_node* node = freeList.head;
    if (node)
        freeList.head = node->next;
    else
        node = new buffer_node;
    node->next = nullptr;
    node->used = 0;
    return node;
}

}  // namespace

void* default_allocator::allocate(size_t n) {
    if (current && n < buffer_node::kPayload - current->used) {
        void* room = current->payload + current->used;
        current->used += n;
        return room;
    }
    if (n > buffer_node::kPayload)
        throw std::runtime_error("ZTDeferredTraceDefaultAllocator:default_allocator: asked to allocate too many bytes!");
    if (n == 0) return nullptr;
    for (;;) {
        if (!current) {
            first = current = takeNode();
        } else if (buffer_node::kPayload - current->used >= n) {
            void* room = current->payload + current->used;
            current->used += n;
            if (current->used == buffer_node::kPayload) current = current->next = takeNode();
            return room;
        } else {
            current = current->next = takeNode();
        }
        if (n < buffer_node::kPayload) {
            current->used = n;
            return current->payload;
        }
    }
}

void default_allocator::release() {
    if (!current) return;
    current->next = freeList.head;
    freeList.head = first;
    first = current = nullptr;
}

uint8_t* buffer_cursor_t::current() {
    if (!node) return nullptr;
    if (offset < node->used) return node->payload + offset;
    if (!node->next) return nullptr;
    node = node->next;
    offset = 0;
    return node->used ? node->payload : nullptr;
}

buffer_node* buffer_cursor_t::advance(uint64_t n) {
    while (node) {
        const uint64_t step = std::min(n, node->used > offset ? node->used - offset : 0);
        offset += step;
        n -= step;
        if (n == 0 || !node->next) break;
        node = node->next;
        offset = 0;
    }
    return node;
}

void* deferred_queue_t::flush() {
    if (!first) return nullptr;
    if (depth == 0) cursor = {first, 0};
    ++depth;
    while (uint8_t* at = cursor.current()) {
        auto* record = reinterpret_cast<zt_meta::virtual_thunk_if*>(at);
        cursor.advance(record->size());
        void* args = cursor.current();
        const record_sizes sizes = record->measure(args);
        cursor.advance(sizes.fixed);
        cursor.advance(sizes.variable);
        record->run(args);
    }
    void* ran = first;
    if (--depth == 0) {
        buffer_cursor_t walk{first, 0};
        while (uint8_t* at = walk.current()) {
            auto* record = reinterpret_cast<zt_meta::virtual_thunk_if*>(at);
            walk.advance(record->size());
            const record_sizes sizes = record->measure(walk.current());
            walk.advance(sizes.fixed);
            walk.advance(sizes.variable);
            record->~virtual_thunk_if();
        }
        release();
        cursor = {};
    }
    return ran;
}

namespace {
// Copies take whole 8-byte units so that the next record stays aligned.
uint64_t copyRoom(uint64_t length) { return (length + 7) & ~uint64_t(7); }
}  // namespace

record_sizes fire_text_thunk_t::measure(const void* args) const {
    return {16, 16, copyRoom(static_cast<const header_t*>(args)->length)};
}

record_sizes fire_text_thunk_t::run(void* args) {
    const auto* header = static_cast<const header_t*>(args);
    source_->fire(header->copy);
    return measure(args);
}

bool fire_text_thunk_t::equals(const zt::EventSourceBase* otherSource, const void* args, const void* otherArgs) const {
    const auto* a = static_cast<const header_t*>(args);
    const auto* b = static_cast<const header_t*>(otherArgs);
    return otherSource == source_ && a->length == b->length && std::memcmp(a->copy, b->copy, a->length) == 0;
}

void deferText(deferred_queue_t& queue, zt::EventSource<const char*>& source, const char* text) {
    if (!text) text = "";
    // The length word is 16 bits and a node holds 4096 bytes: cut rather than fail mid-trace.
    const size_t length = std::min(std::strlen(text), kMaxDeferredText) + 1;
    new (queue.allocate(16)) fire_text_thunk_t(&source);
    auto* header = static_cast<fire_text_thunk_t::header_t*>(queue.allocate(16));
    auto* copy = static_cast<char*>(queue.allocate(copyRoom(length)));
    std::memcpy(copy, text, length - 1);
    copy[length - 1] = 0;
    header->length = static_cast<uint16_t>(length);
    header->copy = copy;
}

}  // namespace trace_source_details
