#include "framework/component/CheckpointInterface.h"

#include <algorithm>

namespace cp {

namespace {

static_assert(StreamInterface::kChunkSize < StreamInterface::kTransferLimit,
              "a chunk must be a size a single transfer accepts");

// Calls transfer(offset, chunk) until size bytes have moved; a call that moves nothing, fails
// or claims more than it was asked for ends it.
template <typename Transfer>
bool transferAll(uint64_t size, Transfer transfer) {
    uint64_t done = 0;
    while (done < size) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(size - done, StreamInterface::kChunkSize));
        const int32_t moved = transfer(done, chunk);
        if (moved <= 0 || static_cast<uint32_t>(moved) > chunk) return false;
        done += static_cast<uint64_t>(moved);
    }
    return true;
}

bool plainName(const std::string& name) { return name.find('\0') == std::string::npos; }

}  // namespace

bool StreamInterface::readAll(int32_t handle, void* buffer, uint64_t size) {
    char* bytes = static_cast<char*>(buffer);
    return transferAll(size, [&](uint64_t offset, uint32_t chunk) { return read(handle, bytes + offset, chunk); });
}

bool StreamInterface::writeAll(int32_t handle, const void* data, uint64_t size) {
    const char* bytes = static_cast<const char*>(data);
    return transferAll(size, [&](uint64_t offset, uint32_t chunk) { return write(handle, bytes + offset, chunk); });
}

bool StreamInterface::readStream(const std::string& name, std::stringstream& content) {
    if (!plainName(name)) return false;
    const int32_t handle = open(name.c_str(), kRead);
    if (handle < 0) return false;
    std::string bytes;
    char chunk[1024];
    int32_t got;
    while ((got = read(handle, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    close(handle);
    if (got < 0) return false;
    content.str(bytes);
    content.clear();
    return true;
}

bool StreamInterface::writeStream(const std::string& name, const std::stringstream& content) {
    if (!plainName(name)) return false;
    const int32_t handle = open(name.c_str(), kWrite);
    if (handle < 0) return false;
    const std::string bytes = content.str();
    const bool ok = writeAll(handle, bytes.data(), bytes.size());
    close(handle);
    return ok;
}

}  // namespace cp
