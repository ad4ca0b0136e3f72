#include "framework/devud/LegacyAccessAdapter.h"

#include "framework/component/Component.h"
#include "framework/devud/EmbeddedPorts.h"

namespace pv {

LegacyAccessAdapter::LegacyAccessAdapter() = default;
LegacyAccessAdapter::~LegacyAccessAdapter() = default;

void LegacyAccessAdapter::attach(Bus* port, const std::string& name, zt::Component* owner) {
    port_ = port;
    name_ = name;
    owner_ = owner;
    port->read.bind(this, [](void* self, ReadTransaction tx) { return static_cast<LegacyAccessAdapter*>(self)->read(tx); });
    port->write.bind(this,
                     [](void* self, WriteTransaction tx) { return static_cast<LegacyAccessAdapter*>(self)->write(tx); });
    port->debugRead.bind(
        this, [](void* self, ReadTransaction tx) { return static_cast<LegacyAccessAdapter*>(self)->debugRead(tx); });
    port->debugWrite.bind(
        this, [](void* self, WriteTransaction tx) { return static_cast<LegacyAccessAdapter*>(self)->debugWrite(tx); });
}

Tx_Result LegacyAccessAdapter::perform(const Transaction& tx, bool isRead, bool debug) {
    TransactionAttributes attributes = tx.attributes ? *tx.attributes : TransactionAttributes();
    attributes.attributes &= ~uint32_t(TransactionAttributes::kCacheMaintenance | TransactionAttributes::kDebug);
    if (debug)
        attributes.attributes |= TransactionAttributes::kDebug;
    if (!master_) {
        master_ = std::make_unique<pvbusmaster_t>();
        master_->init(0, name_, owner_, nullptr);
        // Map changes reach the embedded master too, so its cached channels never outlive a route.
        master_->connectBehaviours(port_, (1u << 7) | (1u << 12) | (1u << 13));
        master_->setGeneratorOption(1000);
    }
    TransactionPayload& payload = *tx.payload;
    RandomContextRequest context;
    context.width_log2 = payload.width_log2;
    context.data = payload.data;
    context.beat_count = payload.beat_count;
    context.beat_responses = payload.beat_responses;
    context.tag_buffer = payload.tag_buffer;
    ACERequest ace;
    Tx_Result status = Tx_Result::None;
    if (isRead)
        master_->issueRead(&status, attributes, ace, tx.address, context);
    else
        master_->issueWrite(&status, attributes, ace, tx.address, context);
    payload.beats_done = payload.beat_count;
    return status;
}

} // namespace pv
