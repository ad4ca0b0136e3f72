#pragma once
// The calling side of an instance: requests numbered with the caller's id, the set of requests
// waiting for their answers, the blocking call, and the exception an error answer becomes.

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/OstrelLogger.h"
#include "ostrel/OstrelMessage.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ostrel::r0main {

// An error answer to a request: code, message and data of the answer, and the call it answered
// ("caller->target.method(params)", "Notification:" first for a notification).
class OstrelErrorExceptionRequest : public OstrelErrorExceptionString {
public:
    OstrelErrorExceptionRequest(const OstrelPendingRequest& request, std::string callerName, std::string targetName);
    std::string getCall() const override;
    const char* getClassName() const override { return "OstrelErrorExceptionRequest"; }
    const std::vector<uint64_t>& getRequestWords() const { return requestWords_; }

private:
    std::vector<uint64_t> requestWords_;
    std::string callerName_;
    std::string targetName_;
};

// Requests of one instance waiting for their answers. Its two locks are never held together.
class OstrelPendingRequestSet : public OstrelInterface {
public:
    explicit OstrelPendingRequestSet(OstrelLogger* logger) : logger_(logger) {}
    void insert(OstrelPendingRequest* request);
    void remove(OstrelPendingRequest* request);
    // Responses only; one without a waiting request is reported once and dropped.
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;
    // Sleeps until the request holds its answer.
    void waitForResponse(OstrelPendingRequest* request);
    bool hasResponse(OstrelPendingRequest* request);
    size_t size();

private:
    std::condition_variable responseArrived_;
    std::mutex responseMutex_;
    std::mutex pendingMutex_;
    std::set<OstrelPendingRequest*> pendingRequests_;
    OstrelLogger* logger_;
};

inline constexpr uint64_t kNoInstIdWord = 0xE000000000000000ull;

class OstrelRequestSender {
public:
    explicit OstrelRequestSender(OstrelLogger* logger) : pending_(logger), logger_(logger) {}

    void setInterfaces(OstrelConnectionInterface* processEvents, OstrelInterface* send);
    // The caller's id in bits 32-63 of every request id; kNoInstIdWord while it has none.
    void setInstIdWord(uint64_t word) { instIdWord_ = word; }
    uint64_t getInstIdWord() const { return instIdWord_; }

    // Sends the request and, unless it is a notification, waits for its answer. True for a
    // success answer. An error answer throws with `throwOnError`, else leaves its text in
    // lastErrorText. A transport failure while waiting throws after the request left the set.
    bool callAndWait(OstrelPendingRequest& request, bool throwOnError);
    const std::string& lastErrorText() const { return lastErrorText_; }
    OstrelPendingRequestSet& pendingSet() { return pending_; }

private:
    OstrelConnectionInterface* processEventsInterface_ = nullptr;
    OstrelInterface* sendInterface_ = nullptr;
    OstrelPendingRequestSet pending_;
    OstrelLogger* logger_;
    std::string lastErrorText_;
    // Callers on several threads may share one instance.
    std::atomic<uint32_t> requestCounter_{0};
    uint64_t instIdWord_ = kNoInstIdWord;
};

} // namespace ostrel::r0main
