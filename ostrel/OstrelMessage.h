#pragma once
// Messages as U64JSON words: the request and response layouts, their writers and readers, the
// interface that receives messages and the proxy through which the global instance delivers
// every message to its target.

#include "ostrel/OstrelErrors.h"
#include "ostrel/U64Json.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::r0main {

namespace message {
inline constexpr uint64_t kRequest = 0xE0;
inline constexpr uint64_t kNotification = 0xE1;
inline constexpr uint64_t kResponse = 0xE2;
inline constexpr uint64_t kJsonRpc2 = 0x0020000000000000ull;
inline constexpr uint64_t kMaxLength = (uint64_t(1) << 48) - 1;
} // namespace message

// A message starts with a header word: 0xE in its top four bits and its whole length in words,
// itself included, in its low 48 bits. 0 for a word that is no message header.
inline uint64_t messageLengthWords(uint64_t header) {
    return (header >> 60) == 0xE ? header & message::kMaxLength : 0;
}

// The id word of a request or response; E_u64json_encoding_error for anything else.
inline uint64_t getMessageId(const uint64_t* words, size_t count) {
    if (count < 2 || (words[0] >> 60) != 0xE)
        throw OstrelErrorException(E_u64json_encoding_error);
    return words[1];
}

class OstrelInterface {
public:
    // `count` is how many words the sender holds; a receiver reads no further, whatever the
    // header claims.
    virtual OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) = 0;
    virtual ~OstrelInterface();
};

class OstrelProxyInterface {
public:
    virtual OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) = 0;
    // Lets a thread that has a message queue work it off; others get
    // E_current_thread_does_not_have_a_message_queue.
    virtual uint32_t processQueuedMessages(bool wait) = 0;
    virtual ~OstrelProxyInterface();
};

// Builds one request: header, id (filled in when sent), target, method, and the params object
// with "instId" as its first member, left open for further arguments.
class OstrelU64JsonRequestWriter {
public:
    OstrelU64JsonRequestWriter(OstrelU64JsonWriter& buffer, const std::string& method, uint64_t targetInstId);
    bool attached() const { return buffer_ != nullptr; }
    ~OstrelU64JsonRequestWriter() { finish(); }
    // Attaches to a request already in `buffer` (header, id, target, method, params); detached,
    // with the no-response flag set, when the buffer holds no request.
    static std::unique_ptr<OstrelU64JsonRequestWriter> resume(OstrelU64JsonWriter* buffer);
    OstrelU64JsonObjectWriter& params() { return params_; }
    void setNoResponse(bool on) { noResponse_ = on; }
    // Closes the params and writes the header; a second call does nothing.
    void finish();

private:
    OstrelU64JsonRequestWriter(OstrelU64JsonWriter* buffer, size_t header, OstrelU64JsonObjectWriter params)
        : buffer_(buffer), header_(header), params_(std::move(params)) {}
    static OstrelU64JsonObjectWriter begin(OstrelU64JsonWriter& buffer, const std::string& method,
                                           uint64_t targetInstId);

    OstrelU64JsonWriter* buffer_;
    size_t header_;
    OstrelU64JsonObjectWriter params_;
    bool noResponse_ = true;
};

// Starts a response in `buffer`: header placeholder, id, caller id, code 0 and a Null result.
void startResponse(OstrelU64JsonWriter& buffer, uint64_t requestId, uint64_t callerInstId);
// Writes the header over the placeholder at `header`.
void finishMessage(OstrelU64JsonWriter& buffer, size_t header, uint64_t type);

// One received request, parsed at once, and the response being built to it.
class OstrelU64JsonRequestReader {
public:
    // A request that is not id, target, method and params object raises E_malformatted_request.
    OstrelU64JsonRequestReader(const uint64_t* words, size_t count);
    OstrelU64JsonRequestReader(const OstrelU64JsonRequestReader&) = delete;
    OstrelU64JsonRequestReader& operator=(const OstrelU64JsonRequestReader&) = delete;

    const std::string& getMethod() const { return method_; }
    OstrelU64JsonObjectReader& params() { return *params_; }
    uint64_t getTargetInstId() const { return words_[2]; }
    uint64_t getRequestId() const;
    bool isNotification() const { return noResponse_; }
    const uint64_t* words() const { return words_; }
    size_t length() const { return length_; }

    // Success: the caller appends exactly one value to the returned buffer.
    OstrelU64JsonWriter& beginResult();
    void setNullResult();
    // `data` is JSON text (relaxed), left out when empty or not readable.
    void setErrorResponse(int32_t code, const std::string& message, const std::string& data = {});
    // The finished response (also when no handler set one: a Null result).
    const std::vector<uint64_t>& finishResponse();
    // The handler answers later itself; the decoder sends nothing.
    void deferResponse() { deferred_ = true; }
    bool responseDeferred() const { return deferred_; }

private:
    void startOwnResponse();

    const uint64_t* words_;
    size_t length_ = 0;
    std::string method_ = "<invalid>";
    OstrelU64JsonReader reader_;
    std::unique_ptr<OstrelU64JsonObjectReader> params_;
    bool noResponse_ = false;
    bool deferred_ = false;
    bool started_ = false;
    OstrelU64JsonWriter response_;
};

// One outgoing call: the request being written and, once it arrived, a copy of the response.
class OstrelPendingRequest {
public:
    OstrelPendingRequest(const std::string& method, uint64_t targetInstId);
    OstrelPendingRequest();
    // Starts and closes a request without further arguments in an empty pending request.
    void startRequest(const std::string& method, uint64_t targetInstId);
    OstrelU64JsonObjectWriter& params() { return writer_->params(); }
    // A notification gets no answer and is not waited for.
    void setExpectsResponse(bool on) {
        expectsResponse_ = on;
        if (writer_)
            writer_->setNoResponse(!on);
    }
    bool expectsResponse() const { return expectsResponse_; }
    // An already encoded request (its id word is replaced when it is sent).
    void setRequestWords(const uint64_t* words, size_t count, bool expectsResponse);
    // Finishes the message with `requestId` in its id word; returns the words to send.
    const std::vector<uint64_t>& finish(uint64_t requestId);
    uint64_t getRequestId() const { return requestId_; }

    // Copies the response (its own length, never more than `count`) and parses it; a malformed
    // response becomes the error E_malformatted_response.
    void setResponse(const uint64_t* words, size_t count);
    bool hasResponse() const { return !response_.empty(); }
    int32_t getErrorCode() const { return errorCode_; }
    const std::string& getErrorMessage() const { return errorMessage_; }
    // A reader over the result value; OstrelInternalError on an error response.
    OstrelU64JsonReader getResult() const;
    // The error data's words, empty when the error answer carries none; OstrelInternalError on a
    // success answer.
    std::vector<uint64_t> getErrorDataWords() const;
    const std::vector<uint64_t>& getRequestWords() const { return request_.words(); }
    const std::vector<uint64_t>& getResponseWords() const { return response_; }

private:
    OstrelU64JsonWriter request_;
    std::unique_ptr<OstrelU64JsonRequestWriter> writer_;
    std::vector<uint64_t> response_;
    int32_t errorCode_ = E_no_response_yet;
    std::string errorMessage_;
    size_t resultBegin_ = 0;
    size_t resultEnd_ = 0;
    uint64_t requestId_ = ~uint64_t(0);
    bool expectsResponse_ = true;
};

} // namespace ostrel::r0main
