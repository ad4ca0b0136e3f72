#include "ostrel/OstrelRequestSender.h"

#include "ostrel/OstrelJson.h"

namespace ostrel::r0main {

namespace {

const char kNoInstId[] = "Calling instance has no instId yet. instanceRegistry_registerInstance() must be called "
                         "before calling Ostrel functions.";

std::string errorDataText(const OstrelPendingRequest& request) {
    const std::vector<uint64_t>& data = request.getErrorDataWords();
    return data.empty() ? std::string() : u64JsonToJsonString(data.data(), data.size(), JSON_ANNOTATED);
}

} // namespace

OstrelErrorExceptionRequest::OstrelErrorExceptionRequest(const OstrelPendingRequest& request, std::string callerName,
                                                         std::string targetName)
    : OstrelErrorExceptionString(request.getErrorCode(), request.getErrorMessage(), errorDataText(request)),
      requestWords_(request.getRequestWords()),
      callerName_(std::move(callerName)),
      targetName_(std::move(targetName)) {}

std::string OstrelErrorExceptionRequest::getCall() const {
    if (requestWords_.empty())
        return "(no message)";
    OstrelU64JsonRequestReader request(requestWords_.data(), requestWords_.size());
    const uint64_t* params = requestWords_.data() + 3;
    params += getU64JsonValueSize(params);
    const uint64_t* end = requestWords_.data() + request.length();
    if (params >= end || getU64JsonValueSize(params) > static_cast<size_t>(end - params))
        throw OstrelErrorU64JsonEncodingError("Out of data.");
    const std::string args = u64JsonToJsonString(params, getU64JsonValueSize(params), JSON_ANNOTATED);
    return std::string(request.isNotification() ? "Notification:" : "") + callerName_ + "->" + targetName_ + "." +
           request.getMethod() + "(" + args.substr(1, args.size() - 2) + ")";
}

void OstrelPendingRequestSet::insert(OstrelPendingRequest* request) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingRequests_.insert(request);
}

void OstrelPendingRequestSet::remove(OstrelPendingRequest* request) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingRequests_.erase(request);
}

bool OstrelPendingRequestSet::hasResponse(OstrelPendingRequest* request) {
    std::lock_guard<std::mutex> lock(responseMutex_);
    return request->hasResponse();
}

size_t OstrelPendingRequestSet::size() {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    return pendingRequests_.size();
}

OstrelErrorCode OstrelPendingRequestSet::ostrelHandleMessage(const uint64_t* words, size_t count) {
    if (!count || (words[0] >> 56) != message::kResponse)
        throw OstrelInternalError("OstrelPendingRequestSet::ostrelHandleMessage() must only be called with responses.");
    if (count < 2)
        throw OstrelErrorU64JsonEncodingError("Out of data.");
    const uint64_t id = words[1];
    OstrelPendingRequest* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        for (OstrelPendingRequest* request : pendingRequests_)
            if (request->getRequestId() == id) {
                found = request;
                break;
            }
        if (found) {
            pendingRequests_.erase(found);
        } else {
            logger_->warning("OstrelPendingRequestSet: Received response with request id 0x%016llx but no such "
                             "request is waiting for a response (numPendingRequests=%lld).\n",
                             static_cast<unsigned long long>(id), static_cast<long long>(pendingRequests_.size()));
            return E_ok;
        }
    }
    {
        std::lock_guard<std::mutex> lock(responseMutex_);
        found->setResponse(words, count);
    }
    responseArrived_.notify_all();
    return E_ok;
}

void OstrelPendingRequestSet::waitForResponse(OstrelPendingRequest* request) {
    std::unique_lock<std::mutex> lock(responseMutex_);
    responseArrived_.wait(lock, [request] { return request->hasResponse(); });
}

void OstrelRequestSender::setInterfaces(OstrelConnectionInterface* processEvents, OstrelInterface* send) {
    processEventsInterface_ = processEvents;
    sendInterface_ = send;
    if (!processEvents || !send)
        instIdWord_ = kNoInstIdWord;
}

bool OstrelRequestSender::callAndWait(OstrelPendingRequest& request, bool throwOnError) {
    if (!request.expectsResponse()) {
        const std::vector<uint64_t>& words = request.finish(0);
        if (sendInterface_)
            sendInterface_->ostrelHandleMessage(words.data(), words.size());
        return false;
    }
    if (!request.hasResponse()) {
        const uint64_t id = instIdWord_ | requestCounter_++;
        if ((instIdWord_ >> 32) == 0xE0000000u || !sendInterface_) {
            // Nothing is sent: no answer could find its way back to a caller without an id.
            const std::vector<uint64_t>& words = request.finish(id);
            OstrelU64JsonRequestReader reader(words.data(), words.size());
            reader.setErrorResponse(E_not_connected, kNoInstId);
            const std::vector<uint64_t>& response = reader.finishResponse();
            request.setResponse(response.data(), response.size());
        } else {
            const std::vector<uint64_t>& words = request.finish(id);
            pending_.insert(&request);
            try {
                sendInterface_->ostrelHandleMessage(words.data(), words.size());
            } catch (...) {
                pending_.remove(&request);
                throw;
            }
            while (!pending_.hasResponse(&request)) {
                const uint32_t status = processEventsInterface_ ? processEventsInterface_->processEvents(true)
                                                                : uint32_t(E_current_thread_does_not_have_a_message_queue);
                if (status == E_ok)
                    continue;
                if (status == E_current_thread_does_not_have_a_message_queue) {
                    pending_.waitForResponse(&request);
                    break;
                }
                pending_.remove(&request);
                if (pending_.hasResponse(&request))
                    break;
                throw OstrelErrorException(static_cast<int32_t>(status));
            }
        }
    }
    if (request.getErrorCode() == E_ok)
        return true;
    uint64_t target = 0;
    const std::vector<uint64_t>& words = request.getRequestWords();
    if (words.size() >= 3 && (words[0] >> 60) == 0xE)
        target = words[2];
    OstrelErrorExceptionRequest error(request, logger_->getInstanceName(instIdWord_ >> 32),
                                      logger_->getInstanceName(target));
    if (throwOnError)
        throw error;
    lastErrorText_ = error.toString();
    return false;
}

} // namespace ostrel::r0main
