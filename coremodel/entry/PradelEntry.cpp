// The two functions the platform finds in the core-model library. PRADEL_PATCH_OFFSET builds
// a library that reports another patch release.

#include "coremodel/PradelFactory.h"

#ifndef PRADEL_PATCH_OFFSET
#define PRADEL_PATCH_OFFSET 0
#endif

extern "C" void getPradelVersion(uint32_t* major, uint32_t* minor, uint32_t* patch) {
    *major = pradel::kVersionMajor;
    *minor = pradel::kVersionMinor;
    *patch = pradel::kVersionPatch + PRADEL_PATCH_OFFSET;
}

extern "C" int32_t makeCpuFactory(const char* modelName, pradel::CoreFactory** factory, std::string* error) {
    return pradel::makeFactory(modelName, factory, error);
}
