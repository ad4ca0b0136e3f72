#pragma once
// What several fuzz targets share: the input as text, split in parts, and checkpoint streams
// held in memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/component/CheckpointInterface.h"

namespace fuzz {

inline std::string text(const uint8_t* data, size_t size) {
    return size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// The input cut at each NUL byte into at most `count` parts (the last takes the rest); missing
// parts are empty.
inline std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> out;
    std::string all = text(data, size);
    size_t at = 0;
    while (out.size() + 1 < count) {
        const size_t nul = all.find('\0', at);
        if (nul == std::string::npos)
            break;
        out.push_back(all.substr(at, nul - at));
        at = nul + 1;
    }
    out.push_back(at <= all.size() ? all.substr(at) : std::string());
    out.resize(count);
    return out;
}

// Named streams in memory: those given are read, every write goes into `written`.
class MemoryStreams : public cp::StreamInterface {
public:
    std::map<std::string, std::string> streams;
    std::map<std::string, std::string> written;

    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    int32_t open(const char* name, int32_t mode) override {
        if (mode == kRead && !streams.count(name))
            return -1;
        open_.push_back({name, mode, 0});
        if (mode != kRead)
            written[name].clear();
        return static_cast<int32_t>(open_.size() - 1);
    }
    void close(int32_t) override {}
    int32_t read(int32_t handle, void* buffer, uint32_t size) override {
        if (!valid(handle) || open_[handle].mode != kRead)
            return -1;
        Open& o = open_[handle];
        const std::string& s = streams[o.name];
        const size_t n = std::min<size_t>(size, s.size() - o.at);
        std::memcpy(buffer, s.data() + o.at, n);
        o.at += n;
        return static_cast<int32_t>(n);
    }
    int32_t write(int32_t handle, const void* data, uint32_t size) override {
        if (!valid(handle) || open_[handle].mode == kRead)
            return -1;
        written[open_[handle].name].append(static_cast<const char*>(data), size);
        return static_cast<int32_t>(size);
    }

private:
    struct Open {
        std::string name;
        int32_t mode;
        size_t at;
    };
    bool valid(int32_t handle) const { return handle >= 0 && static_cast<size_t>(handle) < open_.size(); }
    std::vector<Open> open_;
};

}  // namespace fuzz
