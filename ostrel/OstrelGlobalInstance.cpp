#include "ostrel/OstrelGlobalInstance.h"

#include <cstdio>

namespace ostrel::r0main {

namespace {

const char kGlobalName[] = "framework.GlobalInstance";
const char kEngineName[] = "framework.SimulationEngine";

} // namespace

OstrelErrorCode OstrelGlobalInstance::DefaultOstrelProxyInterface::proxyOstrelMessage(OstrelInterface* target,
                                                                                      const uint64_t* words,
                                                                                      size_t count) {
    return target->ostrelHandleMessage(words, count);
}

uint32_t OstrelGlobalInstance::DefaultOstrelProxyInterface::processQueuedMessages(bool) {
    return E_current_thread_does_not_have_a_message_queue;
}

OstrelErrorCode OstrelGlobalInstance::Channel::ostrelHandleMessage(const uint64_t* words, size_t count) {
    OstrelInterface* target = target_.load();
    return target ? target->ostrelHandleMessage(words, count) : E_ok;
}

OstrelGlobalInstance::OstrelGlobalInstance() : own_(std::make_unique<OstrelInstance>(nullptr, "", 0)) {
    own_->setConnectionInterface(this);
    const uint64_t channelId = registerOstrelInterface(&own_->getDecoder());
    {
        std::lock_guard<std::mutex> lock(registryLock_);
        assignId(kGlobalName, channelId);
        records_.resize(2);  // record 1 waits for the engine's instance
    }
    own_->setIdentity(0, kGlobalName, channelId);
    own_->setProperty("version", "1.0");
    own_->setProperty("componentName", "OstrelGlobalInstance");
}

OstrelGlobalInstance::~OstrelGlobalInstance() { own_.reset(); }

uint64_t OstrelGlobalInstance::assignId(const std::string& name, uint64_t channelId) {
    uint64_t id;
    if (name == kEngineName) {
        id = 1;
    } else if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = records_.size();
        records_.emplace_back();
    }
    Channel* channel;
    {
        std::lock_guard<std::mutex> lock(channelLock_);
        channel = channelId < channels_.size() ? channels_[channelId].get() : nullptr;
    }
    if (!channel)
        throw OstrelInternalError("Invalid channelId");
    records_[id] = Record{name, channelId, channel};
    names_[name] = id;
    return id;
}

uint64_t OstrelGlobalInstance::registerInstance(std::string& name, uint64_t channelId, bool uniquify) {
    std::lock_guard<std::mutex> lock(registryLock_);
    if (names_.count(name)) {
        if (!uniquify)
            throw OstrelErrorExceptionString(E_instance_already_registered,
                                             "Instance name '" + name + "' is already registered.");
        const std::string stem = name;
        for (unsigned long long n = 1;; ++n) {
            name = stem + "_" + std::to_string(n);
            if (!names_.count(name))
                break;
        }
    }
    return assignId(name, channelId);
}

void OstrelGlobalInstance::unregisterInstance(uint64_t instId) {
    std::lock_guard<std::mutex> lock(registryLock_);
    if (instId >= records_.size() || !records_[instId].occupied())
        throw OstrelErrorExceptionString(E_unknown_instance_id, "Unknown instance id");
    names_.erase(records_[instId].name);
    records_[instId] = Record{};
    // 0 and 1 keep their names' places for good.
    if (instId > 1)
        freeIds_.push_back(instId);
}

uint64_t OstrelGlobalInstance::findInstance(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryLock_);
    auto found = names_.find(name);
    return found == names_.end() ? ~uint64_t(0) : found->second;
}

uint64_t OstrelGlobalInstance::registerOstrelInterface(OstrelInterface* target) {
    std::lock_guard<std::mutex> lock(channelLock_);
    auto channel = std::make_unique<Channel>(target);
    if (freeChannelIds_.empty()) {
        channels_.push_back(std::move(channel));
        return channels_.size() - 1;
    }
    const uint64_t id = freeChannelIds_.back();
    freeChannelIds_.pop_back();
    channels_[id] = std::move(channel);
    return id;
}

void OstrelGlobalInstance::unregisterOstrelInterface(uint64_t channelId) {
    std::vector<uint64_t> instances;
    {
        std::lock_guard<std::mutex> lock(registryLock_);
        for (uint64_t id = 0; id < records_.size(); ++id)
            if (records_[id].occupied() && records_[id].channelId == channelId)
                instances.push_back(id);
    }
    for (uint64_t id : instances)
        unregisterInstance(id);
    std::lock_guard<std::mutex> lock(channelLock_);
    if (channelId >= channels_.size() || !channels_[channelId])
        throw OstrelErrorException(E_index_out_of_range);
    channels_[channelId]->close();
    closedChannels_.push_back(std::move(channels_[channelId]));
    freeChannelIds_.push_back(channelId);
}

uint32_t OstrelGlobalInstance::processEvents(bool wait) { return proxy_.load()->processQueuedMessages(wait); }

void OstrelGlobalInstance::setProxyInterface(OstrelProxyInterface* proxy) {
    proxy_.store(proxy ? proxy : &defaultProxy_);
}

OstrelGlobalInstance::Channel* OstrelGlobalInstance::routeTarget(uint64_t instId) {
    std::lock_guard<std::mutex> lock(registryLock_);
    return instId < records_.size() && records_[instId].occupied() ? records_[instId].channel : nullptr;
}

OstrelErrorCode OstrelGlobalInstance::ostrelHandleMessage(const uint64_t* words, size_t count) {
    const uint64_t length = count ? messageLengthWords(words[0]) : 0;
    // The length comes from the sender: never read past what was handed over.
    if (length < 3 || length > count)
        throw OstrelErrorException(E_u64json_encoding_error);
    const uint64_t instId = words[2];
    if (Channel* channel = routeTarget(instId))
        return proxy_.load()->proxyOstrelMessage(channel, words, length);
    std::printf("OstrelGI: Error: OstrelGlobalInstance::ostrelHandleMessage(): unknown instance id %llu\n",
                static_cast<unsigned long long>(instId));
    answerUnknownInstance(words, length);
    return E_ok;
}

void OstrelGlobalInstance::answerUnknownInstance(const uint64_t* words, size_t length) {
    if ((words[0] >> 56) != message::kRequest || length < 2)
        return;
    OstrelU64JsonWriter response;
    startResponse(response, words[1], words[1] >> 32);
    response.words()[3] = static_cast<uint64_t>(static_cast<int64_t>(E_unknown_instance_id));
    response.words().resize(4);
    response.writeString(
        "unknown instance id in ostrelHandleMessage(), instance id not registered in instance registry");
    finishMessage(response, 0, message::kResponse);
    // A caller that is itself unknown gets nothing: the answer to it is a response, never answered.
    ostrelHandleMessage(response.words().data(), response.size());
}

} // namespace ostrel::r0main
