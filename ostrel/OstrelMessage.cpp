#include "ostrel/OstrelMessage.h"

#include "ostrel/OstrelJson.h"

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kInstId = makeU64JsonKey("instId");

const char kMalformattedRequest[] =
    "Received malformatted request. Expecting optional id (NumberU64), mandatory method (String), optional "
    "params (Object).";

uint64_t messageType(uint64_t header) { return header >> 56; }

} // namespace

OstrelInterface::~OstrelInterface() = default;
OstrelProxyInterface::~OstrelProxyInterface() = default;

// Everything before the params object; the object itself is left open.
OstrelU64JsonObjectWriter OstrelU64JsonRequestWriter::begin(OstrelU64JsonWriter& buffer, const std::string& method,
                                                            uint64_t targetInstId) {
    buffer.push(u64json::kOpenContainer);
    buffer.push(0);
    buffer.push(targetInstId);
    buffer.writeString(method);
    return buffer.openObject();
}

OstrelU64JsonRequestWriter::OstrelU64JsonRequestWriter(OstrelU64JsonWriter& buffer, const std::string& method,
                                                       uint64_t targetInstId)
    : buffer_(&buffer), header_(buffer.size()), params_(begin(buffer, method, targetInstId)) {
    params_.writeMember(kInstId, targetInstId);
}

std::unique_ptr<OstrelU64JsonRequestWriter> OstrelU64JsonRequestWriter::resume(OstrelU64JsonWriter* buffer) {
    const uint64_t type = buffer && buffer->size() >= 6 ? messageType(buffer->words()[0]) : 0;
    if (type != message::kRequest && type != message::kNotification) {
        std::unique_ptr<OstrelU64JsonRequestWriter> detached(
            new OstrelU64JsonRequestWriter(nullptr, 0, OstrelU64JsonObjectWriter(nullptr, 0, 0)));
        return detached;
    }
    const uint64_t* method = buffer->words().data() + 3;
    const size_t params = 3 + getU64JsonValueSize(method);
    std::unique_ptr<OstrelU64JsonRequestWriter> writer(
        new OstrelU64JsonRequestWriter(buffer, 0, OstrelU64JsonObjectWriter(buffer, params, u64json::kObject)));
    writer->noResponse_ = type == message::kNotification;
    return writer;
}

void OstrelU64JsonRequestWriter::finish() {
    if (!buffer_)
        return;
    params_.close();
    finishMessage(*buffer_, header_, noResponse_ ? message::kNotification : message::kRequest);
    buffer_ = nullptr;
}

void startResponse(OstrelU64JsonWriter& buffer, uint64_t requestId, uint64_t callerInstId) {
    buffer.push(u64json::kOpenContainer);
    buffer.push(requestId);
    buffer.push(callerInstId);
    buffer.push(0);
    buffer.writeNull();
}

void finishMessage(OstrelU64JsonWriter& buffer, size_t header, uint64_t type) {
    const uint64_t length = buffer.size() - header;
    if (length > message::kMaxLength)
        throw OstrelInternalError("U64JSON encoding error: message too large");
    buffer.words()[header] = (type << 56) | message::kJsonRpc2 | length;
}

OstrelU64JsonRequestReader::OstrelU64JsonRequestReader(const uint64_t* words, size_t count)
    : words_(words), reader_(words, words + count) {
    try {
        if (count < 4)
            throw OstrelErrorU64JsonEncodingError("Out of data.");
        const uint64_t type = messageType(words[0]);
        if (type != message::kRequest && type != message::kNotification)
            throw OstrelErrorTypeMismatch("Expected request.");
        if ((words[0] & 0x00FF000000000000ull) != message::kJsonRpc2)
            throw OstrelErrorU64JsonEncodingError("Unrecognised JSON-RPC version");
        length_ = messageLengthWords(words[0]);
        if (length_ > count)
            throw OstrelErrorU64JsonEncodingError("Request length exceeds data length.");
        if (length_ <= 3)
            throw OstrelErrorU64JsonEncodingError("Malformatted request.");
        reader_ = OstrelU64JsonReader(words + 3, words + length_);
        method_ = reader_.readString();
        params_ = std::make_unique<OstrelU64JsonObjectReader>(reader_.openObject());
        noResponse_ = type == message::kNotification;
    } catch (const OstrelErrorException&) {
        throw OstrelErrorExceptionCString(E_malformatted_request, kMalformattedRequest);
    }
}

uint64_t OstrelU64JsonRequestReader::getRequestId() const {
    if (noResponse_)
        throw OstrelInternalError("Tried to read request id from a notification");
    return words_[1];
}

void OstrelU64JsonRequestReader::startOwnResponse() {
    response_.words().clear();
    const uint64_t id = noResponse_ ? 0 : words_[1];
    startResponse(response_, id, id >> 32);
    started_ = true;
}

OstrelU64JsonWriter& OstrelU64JsonRequestReader::beginResult() {
    startOwnResponse();
    response_.words().resize(4);
    return response_;
}

void OstrelU64JsonRequestReader::setNullResult() { startOwnResponse(); }

void OstrelU64JsonRequestReader::setErrorResponse(int32_t code, const std::string& message, const std::string& data) {
    startOwnResponse();
    response_.words()[3] = static_cast<uint64_t>(static_cast<int64_t>(code));
    response_.words().resize(4);
    response_.writeString(message);
    if (data.empty())
        return;
    const size_t before = response_.size();
    try {
        jsonToU64Json(data, response_);
    } catch (const OstrelErrorException&) {
        response_.words().resize(before);
    }
}

const std::vector<uint64_t>& OstrelU64JsonRequestReader::finishResponse() {
    if (!started_)
        startOwnResponse();
    finishMessage(response_, 0, message::kResponse);
    return response_.words();
}

OstrelPendingRequest::OstrelPendingRequest(const std::string& method, uint64_t targetInstId)
    : writer_(std::make_unique<OstrelU64JsonRequestWriter>(request_, method, targetInstId)) {
    writer_->setNoResponse(false);
}

OstrelPendingRequest::OstrelPendingRequest() = default;

void OstrelPendingRequest::startRequest(const std::string& method, uint64_t targetInstId) {
    if (!request_.words().empty())
        return;
    writer_ = std::make_unique<OstrelU64JsonRequestWriter>(request_, method, targetInstId);
    writer_->setNoResponse(!expectsResponse_);
}

void OstrelPendingRequest::setRequestWords(const uint64_t* words, size_t count, bool expectsResponse) {
    writer_.reset();
    request_.words().assign(words, words + count);
    expectsResponse_ = expectsResponse;
    if (count) {
        const uint64_t type = expectsResponse ? message::kRequest : message::kNotification;
        request_.words()[0] = (request_.words()[0] & ~(uint64_t(0xFF) << 56)) | (type << 56);
    }
}

const std::vector<uint64_t>& OstrelPendingRequest::finish(uint64_t requestId) {
    requestId_ = requestId;
    if (writer_)
        writer_->finish();
    if (request_.size() >= 2)
        request_.words()[1] = expectsResponse_ ? requestId : 0;
    return request_.words();
}

void OstrelPendingRequest::setResponse(const uint64_t* words, size_t count) {
    const size_t length = count ? messageLengthWords(words[0]) : 0;
    const size_t copied = length && length <= count ? length : count;
    response_.assign(words, words + copied);
    errorMessage_.clear();
    try {
        if (count < 5 || response_.size() < 5)
            throw OstrelErrorU64JsonEncodingError("Out of data.");
        if (messageType(words[0]) != message::kResponse)
            throw OstrelErrorTypeMismatch("Expected response.");
        if ((words[0] & 0x00FF000000000000ull) != message::kJsonRpc2)
            throw OstrelErrorU64JsonEncodingError("Unrecognised JSON-RPC version");
        if (length > count)
            throw OstrelErrorU64JsonEncodingError("Response length exceeds data length.");
        if (length <= 4)
            throw OstrelErrorU64JsonEncodingError("Malformatted response.");
        const int32_t code = static_cast<int32_t>(response_[3] & 0xFFFFFFFFu);
        OstrelU64JsonReader reader(response_.data() + 4, response_.data() + response_.size());
        if (code != 0) {
            errorMessage_ = reader.readString();
            resultBegin_ = resultEnd_ = static_cast<size_t>(reader.position() - response_.data());
            if (reader.position() < reader.end()) {
                reader.skipValue();
                if (reader.position() > reader.end())
                    throw OstrelErrorU64JsonEncodingError("Out of data.");
                resultEnd_ = static_cast<size_t>(reader.position() - response_.data());
            }
            errorCode_ = code;
            return;
        }
        reader.skipValue();
        if (reader.position() > reader.end())
            throw OstrelErrorU64JsonEncodingError("Out of data.");
        resultBegin_ = 4;
        resultEnd_ = static_cast<size_t>(reader.position() - response_.data());
        errorCode_ = E_ok;
    } catch (const OstrelErrorException& error) {
        errorCode_ = E_malformatted_response;
        errorMessage_ = error.getMessage();
    }
}

std::vector<uint64_t> OstrelPendingRequest::getErrorDataWords() const {
    if (errorCode_ == E_ok)
        throw OstrelInternalError("Tried to read error data from a non-error response");
    return std::vector<uint64_t>(response_.begin() + static_cast<std::ptrdiff_t>(resultBegin_),
                                 response_.begin() + static_cast<std::ptrdiff_t>(resultEnd_));
}

OstrelU64JsonReader OstrelPendingRequest::getResult() const {
    if (errorCode_ != E_ok)
        throw OstrelInternalError("Tried to read result from an error response");
    return OstrelU64JsonReader(response_.data() + resultBegin_, response_.data() + resultEnd_);
}

} // namespace ostrel::r0main
