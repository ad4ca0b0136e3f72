#pragma once
// The two interfaces between the engine's checkpoint driver and a target's checkpoint object:
// the named streams of one target in one checkpoint, and save and restore. Slot order is ABI.

#include <cstdint>
#include <sstream>
#include <string>

#include "vuruvi/CAInterface.h"

namespace cp {

class StreamInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "StreamInterface0"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    enum Mode : int32_t { kRead = 0, kWrite = 1, kAppend = 2 };

    // A single read or write refuses this many bytes or more.
    static constexpr uint32_t kTransferLimit = 2147483647u;
    // readAll and writeAll move at most this much per call, below the refusal.
    static constexpr uint32_t kChunkSize = 1u << 30;

    // A handle (0 or above) or -1. Write mode starts from an empty stream.
    virtual int32_t open(const char* name, int32_t mode) = 0;
    virtual void close(int32_t handle) = 0;
    // Bytes moved, 0 at the end of the stream (read), -1 on error.
    virtual int32_t read(int32_t handle, void* buffer, uint32_t size) = 0;
    virtual int32_t write(int32_t handle, const void* data, uint32_t size) = 0;

    // Exactly size bytes or failure; sizes beyond one transfer go in chunks.
    bool readAll(int32_t handle, void* buffer, uint64_t size);
    bool writeAll(int32_t handle, const void* data, uint64_t size);
    // A whole named stream to or from a string stream. A name with a NUL byte inside is
    // refused: it would reach open cut short, naming another stream.
    bool readStream(const std::string& name, std::stringstream& content);
    bool writeStream(const std::string& name, const std::stringstream& content);
};

class CheckpointInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "CheckpointInterface0"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    // True on success.
    virtual bool save(StreamInterface* streams) = 0;
    virtual bool restore(StreamInterface* streams) = 0;
};

}  // namespace cp
