#pragma once
// Output streams whose text goes to a text trace source: free commentary is written with <<,
// and each flush fires the source once per line (reflowed to a fixed width, or cut into chunks).
// Nothing is formatted into lines while the source is neither observed nor printing.

#include <cstring>
#include <string>

#include "framework/component/QzStream.h"
#include "framework/component/TextReflow.h"
#include "framework/component/TraceField.h"

namespace zt {
namespace details {

class reflow_stream_to_trace_source_base_t : public qzostream {
public:
    // Lines hold at most width - 1 characters.
    explicit reflow_stream_to_trace_source_base_t(unsigned width);
    void write(const char* text) override;

protected:
    virtual bool lineWanted() = 0;
    virtual void fireLine(const char* line) = 0;

private:
    ReflowSettings settings_;
    std::string reflowed_;
};

}  // namespace details

template <class Source, unsigned Width = 120>
class reflow_stream_to_trace_source_t : public details::reflow_stream_to_trace_source_base_t {
public:
    reflow_stream_to_trace_source_t() : reflow_stream_to_trace_source_base_t(Width) {}
    Source source;

private:
    bool lineWanted() override { return source.isEnabled(); }
    void fireLine(const char* line) override { source.fire(line); }
};

template <class Source, unsigned Width = 120>
class stream_to_trace_source_t : public chunked_fostream {
public:
    stream_to_trace_source_t() : chunked_fostream(Width, 2 * Width) {}
    Source source;

private:
    void writeLine(const char* text) override {
        if (source.isEnabled()) source.fire(text);
    }
};

}  // namespace zt
