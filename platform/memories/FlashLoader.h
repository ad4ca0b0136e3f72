#pragma once
// What a flash loader hands a flash's loadFlashFile and saveFlashFile: a source of image bytes
// and a sink for them. File names, compression and messages about files are the loader's.

#include <cstdint>

class FlashLoader {
public:
    virtual ~FlashLoader() = default;
    // Fills up to count bytes; fewer mean the image has ended.
    virtual uint64_t readImage(uint8_t* into, uint64_t count) = 0;
    // Takes up to count bytes; fewer mean the output cannot take more.
    virtual uint64_t writeImage(const uint8_t* from, uint64_t count) = 0;
};
