#pragma once
// Tests call instances with params written as JSON members and read answers as compact JSON.

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelJson.h"

#include <memory>
#include <string>

namespace ostrel::r0main::testing_support {

inline std::unique_ptr<OstrelPendingRequest> jsonCall(OstrelInstance& from, const std::string& method, uint64_t to,
                                                      const std::string& params = "{}") {
    auto request = std::make_unique<OstrelPendingRequest>(method, to);
    OstrelU64JsonWriter words;
    jsonToU64Json(params, words);
    OstrelValue members = OstrelU64JsonReader(words.words().data(), words.words().data() + words.size()).readValue();
    OstrelU64JsonReader reader(members);
    OstrelU64JsonObjectReader object = reader.openObject();
    std::string name;
    OstrelValue value;
    while (object.readNextMember(name, value))
        request->params().writeMember(name, value);
    from.call(*request);
    return request;
}

// The result as compact JSON, or "error <code name>: <message>".
inline std::string jsonResult(const OstrelPendingRequest& request) {
    if (request.getErrorCode() != E_ok)
        return "error " + getOstrelErrorCodeText(request.getErrorCode()) + ": " + request.getErrorMessage();
    OstrelU64JsonReader reader = request.getResult();
    return u64JsonToJsonString(reader.position(), reader.end() - reader.position(), JSON_COMPACT);
}

} // namespace ostrel::r0main::testing_support
