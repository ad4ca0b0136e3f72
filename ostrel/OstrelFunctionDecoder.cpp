#include "ostrel/OstrelFunctionDecoder.h"

#include <cstdio>

namespace ostrel::r0main {

void OstrelFunctionDecoder::registerFunction(const std::string& name, Handler handler, const std::string& description) {
    if (functions_.count(name))
        throw OstrelInternalError("OstrelFunctionDecoder::registerFunction(" + name + "): function is already registered");
    functions_[name] = Entry{std::move(handler), description};
}

void OstrelFunctionDecoder::unregisterFunction(const std::string& name) { functions_.erase(name); }

std::vector<std::string> OstrelFunctionDecoder::functionNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : functions_)
        names.push_back(name);
    return names;
}

OstrelErrorCode OstrelFunctionDecoder::ostrelHandleMessage(const uint64_t* words, size_t count) {
    if (!count || (words[0] >> 60) != 0xE)
        throw OstrelErrorU64JsonEncodingError("Out of data.");
    if ((words[0] >> 56) != message::kResponse) {
        handleRequest(words, count);
        return E_ok;
    }
    if (!responseHandler_)
        throw OstrelInternalError("OstrelFunctionDecoder::ostrelHandleResponse() called but no local response handler "
                                  "was set (forwardResponsesTo() was not called)");
    return responseHandler_->ostrelHandleMessage(words, count);
}

void OstrelFunctionDecoder::handleRequest(const uint64_t* words, size_t count) {
    std::unique_ptr<OstrelU64JsonRequestReader> request;
    try {
        request = std::make_unique<OstrelU64JsonRequestReader>(words, count);
        auto found = functions_.find(request->getMethod());
        if (found == functions_.end())
            throw OstrelErrorExceptionString(E_function_not_supported_by_instance,
                                             "OstrelFunctionDecoder::ostrelHandleRequest(): Function '" +
                                                 request->getMethod() + "' not supported by instance instId=" +
                                                 std::to_string(request->getTargetInstId()));
        // The handler may register or unregister functions: it runs from a copy.
        Handler handler = found->second.handler;
        handler(*request);
    } catch (const OstrelErrorException& error) {
        if (!request || request->isNotification() || !outgoing_) {
            std::printf("Error: Caught exception in OstrelFunctionDecoder::ostrelHandleRequest(): %s\n", error.what());
            return;
        }
        request->setErrorResponse(error.getErrorCode(), error.getMessage());
    }
    if (request->isNotification() || request->responseDeferred())
        return;
    send(request->finishResponse());
}

void OstrelFunctionDecoder::send(const std::vector<uint64_t>& words) {
    if (outgoing_)
        outgoing_->ostrelHandleMessage(words.data(), words.size());
}

} // namespace ostrel::r0main
