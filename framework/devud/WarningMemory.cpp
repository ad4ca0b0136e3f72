#include "framework/devud/WarningMemory.h"

#include "framework/devud/BusSlave.h"

#include <cstring>
#include <memory>
#include <vector>

namespace WarningMemory_NS {
namespace {

uint32_t bytesOf(const pv::TransactionPayload& p) { return p.beatSize(); }

} // namespace

WarningMemory::WarningMemory(const std::string& instanceName, zt::SimulationContext* context,
                             const zt::Params& params)
    : zt::Component(instanceName, context) {
    zt::Params values = params;
    values["warn_on_reads"].get(warnOnReads_);
    values["warn_on_writes"].get(warnOnWrites_);
    values["abort_on_reads"].get(abortOnReads_);
    values["abort_on_writes"].get(abortOnWrites_);
    // The value is published as 64 bits wide; all of it is used.
    unsigned long long readData = 0;
    if (values["read_data"].get(readData))
        readData_ = readData;
    values["warning"].get(warning_);

    publishPort("devud", devud_);
    slave_ = pv::createBusSlave(makeChildName("pvbusslave"), context, 0x100000000ULL, 3);
    addSubcomponent(std::unique_ptr<zt::ComponentBase>(slave_));
    devud_.connect(slave_->devud_s);
    slave_->device.connect(device_);
    // Debug accesses are treated like ordinary ones.
    device_.read.bind<&WarningMemory::read>(this);
    device_.debugRead.bind<&WarningMemory::read>(this);
    device_.write.bind<&WarningMemory::write>(this);
    device_.debugWrite.bind<&WarningMemory::write>(this);
}

WarningMemory::~WarningMemory() = default;

pv::Tx_Result WarningMemory::read(pv::ReadTransaction tx) {
    pv::TransactionPayload& p = *tx.payload;
    const uint32_t n = bytesOf(p);
    if (warnOnReads_)
        printMessagef(zt::kSeverityWarning, "%s: Read %d bytes from 0x%llx%s.\n", warning_.c_str(), static_cast<int>(n),
                      static_cast<unsigned long long>(tx.address), abortOnReads_ ? ", Aborting" : "");
    if (abortOnReads_)
        return pv::Tx_Result::SLVERR;
    // Lanes past the eight bytes of the value read as zero.
    const uint32_t start = p.width_log2 == 3 ? 0 : static_cast<uint32_t>(tx.address & 7);
    for (uint32_t i = 0; i < n; ++i)
        p.data[i] = start + i < 8 ? static_cast<uint8_t>(readData_ >> (8 * (start + i))) : 0;
    return pv::Tx_Result::OK;
}

pv::Tx_Result WarningMemory::write(pv::WriteTransaction tx) {
    const pv::TransactionPayload& p = *tx.payload;
    const uint32_t n = bytesOf(p);
    if (warnOnWrites_) {
        uint64_t value = 0;
        if (n && n <= 8) {
            std::memcpy(&value, p.data, n);
        } else if (n == 16) {
            uint64_t halves[2];
            std::memcpy(halves, p.data, 16);
            value = halves[0] | halves[1];
        }
        printMessagef(zt::kSeverityWarning, "%s: Write %d bytes 0x%llx to 0x%llx. %s.\n", warning_.c_str(),
                      static_cast<int>(n), static_cast<unsigned long long>(value),
                      static_cast<unsigned long long>(tx.address), abortOnWrites_ ? "Aborting" : "Ignoring");
    }
    return abortOnWrites_ ? pv::Tx_Result::SLVERR : pv::Tx_Result::OK;
}

} // namespace WarningMemory_NS

zt::ComponentBase* WarningMemory_Factory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                      const zt::Params& params) {
    return new WarningMemory_NS::WarningMemory(instanceName, context, params);
}

void WarningMemory_Factory::buildTargetInfos() {
    using vuruvi::DoviParameterInfo_t;
    // Built once per process, shared by every factory.
    static const std::vector<DoviParameterInfo_t> parameters = {
        {0, "diagnostics", vuruvi::DOVI_PARAM_INT, "Diagnostics 0-4 (0:FATAL 1:ERROR 2:WARNING 3:INFO 4:DEBUG - DEFAULT==2)",
         0, 0, 4, 2, ""},
        {1, "warn_on_reads", vuruvi::DOVI_PARAM_BOOL, "Generate Warn on reads", 0, 0, 1, 1, ""},
        {2, "warn_on_writes", vuruvi::DOVI_PARAM_BOOL, "Generate Warn on writes", 0, 0, 1, 1, ""},
        {3, "abort_on_reads", vuruvi::DOVI_PARAM_BOOL, "Generate Abort on reads", 0, 0, 1, 0, ""},
        {4, "abort_on_writes", vuruvi::DOVI_PARAM_BOOL, "Generate Abort on writes", 0, 0, 1, 0, ""},
        {5, "read_data", vuruvi::DOVI_PARAM_INT, "Data to return on reads, if not aborting", 0, 0, -1, 0, ""},
        {6, "warning", vuruvi::DOVI_PARAM_STRING, "Warning string", 0, 0, 0, 0, "Invalid access"},
    };
    zt::ComponentFactory::TargetEntry entry;
    entry.parameterCount = static_cast<uint32_t>(parameters.size());
    entry.parameterInfos = parameters.data();
    addTargetInfo(entry, "");
}

WarningMemory_Factory* createWarningMemoryFactory() { return new WarningMemory_Factory(); }
