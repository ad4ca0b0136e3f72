#pragma once

#include "framework/component/SerializationInterface.h"

namespace cp {

// The checkpoint side of a component: one routine saves, restores and verifies its state,
// making the same calls in every direction (see SerializationInterface).
class Serializable {
public:
    virtual void serialize(SerializationInterface* serializer) = 0;
    // An owner may hold a component by this base alone and delete it through it.
    virtual ~Serializable() = default;
};

}  // namespace cp
