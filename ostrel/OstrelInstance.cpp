#include "ostrel/OstrelInstance.h"

#include "ostrel/OstrelInstanceAddOns.h"

#include <unistd.h>

namespace ostrel::r0main {

OstrelInstance::OstrelInstance(OstrelConnectionInterface* connection, const std::string& name, uint64_t flags)
    : name_(name) {
    setConnectionInterface(connection);
    decoder_.forwardResponsesTo(&pending_);
    registerOwnFunctions();
    setProperty("pid", static_cast<uint64_t>(::getpid()));
    setProperty("ostrelU64JsonVersion", OstrelValue::numberS64(1));
    if (sendInterface_ && !name.empty())
        registerInstance(name, flags);
}

OstrelInstance::~OstrelInstance() {
    // Stops receiving before the add-ons go, so that no request reaches a deleted add-on.
    if (registered_ && connection_) {
        try {
            connection_->unregisterOstrelInterface(channelId_);
        } catch (const OstrelErrorException&) {
        }
    }
    addOns_.reset();
}

void OstrelInstance::setConnectionInterface(OstrelConnectionInterface* connection) {
    connection_ = connection;
    sendInterface_ = connection ? connection->getGlobalOstrelInterface() : nullptr;
    decoder_.setOutgoingInterface(sendInterface_);
}

void OstrelInstance::setIdentity(uint64_t instId, const std::string& name, uint64_t channelId) {
    instId_ = instId;
    name_ = name;
    channelId_ = channelId;
    setProperty("instName", name);
    setProperty("instId", instId);
}

OstrelErrorCode OstrelInstance::registerInstance(const std::string& name, uint64_t flags) {
    const bool throwing = (flags & OSTREL_REGISTER_THROW) != 0;
    name_ = name;
    if (!connection_) {
        if (throwing)
            throw OstrelErrorExceptionString(E_not_connected,
                                             "Failed to register instance '" + name + "' (no connection interface).");
        return E_not_connected;
    }
    channelId_ = connection_->registerOstrelInterface(&decoder_);
    std::string registered = name;
    try {
        instId_ = connection_->registerInstance(registered, channelId_, (flags & OSTREL_REGISTER_UNIQUIFY) != 0);
    } catch (const OstrelErrorException& error) {
        connection_->unregisterOstrelInterface(channelId_);
        channelId_ = ~uint64_t(0);
        if (throwing)
            throw OstrelErrorExceptionString(error.getErrorCode(), "Failed to register instance '" + name + "'.");
        return static_cast<OstrelErrorCode>(error.getErrorCode());
    }
    registered_ = true;
    setIdentity(instId_, registered, channelId_);
    return E_ok;
}

void OstrelInstance::registerOwnFunctions() {
    decoder_.registerFunction(
        "instance_getProperties",
        [this](OstrelU64JsonRequestReader& request) {
            OstrelU64JsonObjectWriter object = request.beginResult().openObject();
            for (const auto& [name, value] : properties_)
                object.writeMember(name, value);
        },
        "Returns the properties of an instance.");
}

OstrelInstanceAddOns& OstrelInstance::getAddOns() {
    if (!addOns_)
        addOns_ = std::make_unique<OstrelInstanceAddOns>(this);
    return *addOns_;
}

void OstrelInstance::sendMessage(const std::vector<uint64_t>& words) {
    if (sendInterface_)
        sendInterface_->ostrelHandleMessage(words.data(), words.size());
}

int32_t OstrelInstance::call(OstrelPendingRequest& request) {
    // Without an id no answer could find its way back: the caller would wait for good.
    if (!sendInterface_ || instId_ == kNoId)
        return E_not_connected;
    uint32_t counter;
    {
        std::lock_guard<std::mutex> lock(counterLock_);
        counter = ++requestCounter_;
    }
    // The caller's id in the upper half brings the answer back here.
    const std::vector<uint64_t>& words = request.finish((instId_ << 32) | counter);
    if (!request.expectsResponse()) {
        sendInterface_->ostrelHandleMessage(words.data(), words.size());
        return E_ok;
    }
    pending_.add(&request);
    try {
        sendInterface_->ostrelHandleMessage(words.data(), words.size());
    } catch (...) {
        pending_.remove(&request);
        throw;
    }
    for (;;) {
        if (!pending_.waitFor(&request, false))
            break;
        const uint32_t processed = connection_->processEvents(false);
        if (!pending_.waitFor(&request, processed == E_current_thread_does_not_have_a_message_queue))
            break;
    }
    return request.getErrorCode();
}

OstrelErrorCode OstrelInstance::PendingRequestSet::ostrelHandleMessage(const uint64_t* words, size_t count) {
    if (count < 2)
        return E_u64json_encoding_error;
    std::lock_guard<std::mutex> lock(lock_);
    auto found = pending_.find(words[1]);
    if (found == pending_.end())
        return E_ok;
    found->second->setResponse(words, count);
    pending_.erase(found);
    answered_.notify_all();
    return E_ok;
}

void OstrelInstance::PendingRequestSet::add(OstrelPendingRequest* request) {
    std::lock_guard<std::mutex> lock(lock_);
    pending_[request->getRequestId()] = request;
}

void OstrelInstance::PendingRequestSet::remove(OstrelPendingRequest* request) {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.erase(request->getRequestId());
}

bool OstrelInstance::PendingRequestSet::waitFor(OstrelPendingRequest* request, bool sleep) {
    std::unique_lock<std::mutex> lock(lock_);
    auto waiting = [&] { return pending_.count(request->getRequestId()) != 0; };
    if (sleep)
        answered_.wait(lock, [&] { return !waiting(); });
    else if (waiting())
        // A thread with a queue looks at it again soon: the answer may come through it.
        answered_.wait_for(lock, std::chrono::milliseconds(1));
    return waiting();
}

} // namespace ostrel::r0main
