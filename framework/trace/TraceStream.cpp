#include "framework/trace/TraceStream.h"

namespace zt {
namespace details {

reflow_stream_to_trace_source_base_t::reflow_stream_to_trace_source_base_t(unsigned width)
    : qzostream(2 * width), settings_{width > 1 ? width - 1 : 1, 10, 0} {}

void reflow_stream_to_trace_source_base_t::write(const char* text) {
    if (!text || !*text || !lineWanted()) return;
    reflowed_.clear();
    reflowText(text, text + std::strlen(text), settings_, reflowed_);
    std::string line;
    for (size_t begin = 0; begin < reflowed_.size();) {
        size_t end = reflowed_.find('\n', begin);
        if (end == std::string::npos) end = reflowed_.size();
        line.assign(reflowed_, begin, end - begin);
        fireLine(line.c_str());
        begin = end + 1;
    }
}

}  // namespace details
}  // namespace zt
