#include "framework/component/Connectable.h"

namespace zt {

InvokeBase::~InvokeBase() {
    ConnectionAdaptor* adaptor = adaptor_;
    adaptor_ = nullptr;
    owner_ = nullptr;
    self_ = nullptr;
    if (adaptor)
        adaptor->detach();
}

ConnectionAdaptor* InvokeBase::chooseAdaptor(const InvokeBase* peer, const InvokeBase& self,
                                             const ConnectionState* state) {
    if (peer && peer->adaptor_)
        return peer->adaptor_;
    if (self.adaptor_)
        return self.adaptor_;
    return state ? state->adaptor : nullptr;
}

std::string Connectable::getTypeName() const { return readableTypeName(typeid(*this)); }

} // namespace zt
