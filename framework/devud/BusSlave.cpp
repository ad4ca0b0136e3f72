#include "framework/devud/BusSlave.h"
#include "framework/devud/BusSlaveDovi.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/KeyValue.h"
#include "framework/component/NumberParsing.h"
#include "framework/devud/FarAtomic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace pv {
namespace {

BusSlave::DebugViewFactory gDebugViewFactory = &BusSlave::BusSlave_Dovi::make;

constexpr uint64_t kAllOnes = ~uint64_t(0);
constexpr uint64_t kPageMask = ~MemoryPage::kOffsetMask;

} // namespace

void BusSlave::setDebugViewFactory(DebugViewFactory factory) { gDebugViewFactory = factory; }

BusSlave::BusSlave(const std::string& instanceName, zt::SimulationContext* context, uint64_t size,
                   int32_t maxAccessWidthLog2)
    : zt::Component(instanceName, context), context_(context), size_(size), maxAccessWidthLog2_(maxAccessWidthLog2) {
    settings_.maxAccessWidthLog2 = maxAccessWidthLog2;
    if (context && gDebugViewFactory)
        debugView_ = gDebugViewFactory(*this, context);
    fillPage_ = std::make_unique<MemoryPage>(0, this, &settings_);
    readUnalignedSetting();

    adapter_.attach(&devud_s, getInstanceName(), this);
    devud_s.doReadAccess.bind<&BusSlave::doReadAccess>(this);
    devud_s.doWriteAccess.bind<&BusSlave::doWriteAccess>(this);
    device.revokePrefetch.bind<&BusSlave::revokePrefetch>(this);
    resetPort.setValue.bind(this, [](void* self, zt::Signal::State state) {
        if (state == zt::Signal::Set)
            static_cast<BusSlave*>(self)->reset();
    });
    control.setFillPattern.bind<&BusSlave::setFillPattern>(this);
    control.setAccess.bind<&BusSlave::setAccess>(this);
    control.getReadStorage.bind<&BusSlave::getReadStorage>(this);
    control.getWriteStorage.bind<&BusSlave::getWriteStorage>(this);
    control.getRegionIterHandle.bind<&BusSlave::getRegionIterHandle>(this);
    control.getNextRegionInfo.bind<&BusSlave::getNextRegionInfo>(this);
    control.closeRegionIterHandle.bind<&BusSlave::closeRegionIterHandle>(this);
    control.provideReadStorage.bind<&BusSlave::provideReadStorage>(this);
    control.provideReadStorageEx.bind<&BusSlave::provideReadStorageEx>(this);
    control.provideWriteStorage.bind<&BusSlave::provideWriteStorage>(this);
    control.provideWriteStorageEx.bind<&BusSlave::provideWriteStorageEx>(this);
    control.provideReadWriteStorage.bind<&BusSlave::provideReadWriteStorage>(this);
    control.provideReadWriteStorageEx.bind<&BusSlave::provideReadWriteStorageEx>(this);
    control.configure.bind<&BusSlave::configure>(this);
    control.reset.bind<&BusSlave::reset>(this);

    configure(nullptr);
    fillPage_->allocateBlockStorage(0, false);
    setFillPattern(0, 0);

    publishPort("devud_s", devud_s);
    publishPort("device", device);
    publishPort("control", control);
    publishPort("reset", resetPort);
}

BusSlave::~BusSlave() {
    // Pages first: their handlers revoke the channels that still point into the storage.
    pages_.clear();
    pageHandles_.clear();
    fillPage_.reset();
    ownedStorage_.clear();
    debugView_.reset();
}

void BusSlave::readUnalignedSetting() {
    std::string text;
    if (!QZEnvironmentVariables::try_get_env("ZARARAD_BUS_SLAVE_UNALIGNED", text, true))
        return;
    uint32_t hostPage = 0;
    bool hostPageGiven = false;
    uint32_t oneKiB = 0;
    bool error = false;
    std::string problem;
    size_t position = 0;
    while (position < text.size() && !error) {
        const zt::KeyValueToken token = zt::parseKeyValueToken(text, ",", position);
        uint32_t* target = nullptr;
        if (token.hasKey && token.hasEquals) {
            const std::string name = text.substr(token.keyStart, token.keyLength);
            if (name == "percent_aligned_host_page") {
                target = &hostPage;
                hostPageGiven = true;
            }
            else if (name == "percent_aligned_1KiB")
                target = &oneKiB;
        }
        if (!target) {
            problem = "expected percent_aligned_host_page=N or percent_aligned_1KiB=N, not \"" +
                      text.substr(token.keyStart, token.keyLength) + "\"";
            error = true;
            break;
        }
        const zt::NumberToken number =
            zt::parseNumberToken(text, token.valueStart, token.valueStart + token.valueLength, false);
        if (!number.valid || number.overflow || number.value > 0xFFFFFFFFu) {
            problem = "\"" + text.substr(token.valueStart, token.valueLength) + "\" is not a percentage";
            error = true;
            break;
        }
        *target = static_cast<uint32_t>(number.value);
        if (token.next == std::string::npos || token.next <= position)
            break;
        position = token.next;
    }
    // A setting from the environment must not end the process: it is refused, with the reason.
    if (error) {
        std::cerr << "Failed to parse environment variable ZARARAD_BUS_SLAVE_UNALIGNED:-\n"
                  << "    " << text << "\n"
                  << "    " << problem << "; the setting is ignored\n";
        return;
    }
    if (!hostPageGiven)
        hostPage = 100 - oneKiB;
    if (uint64_t(hostPage) + oneKiB > 100) {  // summed wide: large values must not wrap under 100
        std::cerr << "Failed to parse environment variable ZARARAD_BUS_SLAVE_UNALIGNED:-\n"
                  << "    " << text << "\n"
                  << "Total percentages add up to more than 100!"
                  << "    percent_aligned_host_page  = " << hostPage << "\n"
                  << "    percent_aligned_1KiB       = " << oneKiB << "\n";
    }
    percentAlignedHostPage_ = hostPage;
    percentAligned1KiB_ = oneKiB;
    std::cout << "ZARARAD_BUS_SLAVE_UNALIGNED:-\n"
              << "    percent_aligned_host_page  = " << hostPage << "\n"
              << "    percent_aligned_1KiB       = " << oneKiB << "\n"
              << "    percent_unaligned_1KiB     = " << static_cast<uint32_t>(100 - oneKiB - hostPage) << "\n";
}

template <class A>
Tx_Result BusSlave::doAccess(DownstreamRequest<A>* request) {
    if constexpr (A::isRead) {
        if (node_.claimDiscovery()) {
            node_.size = size_;
            node_.setName(getInstanceName(), true);
            return Tx_Result::OK;
        }
    }
    const uint64_t a = request->address;
    const uint64_t w = size_ ? a % size_ : a;
    request->channel->narrow({{a & kPageMask, (a & kPageMask) + MemoryPage::kOffsetMask}, w & kPageMask});
    request->address = (w & kPageMask) + (a & MemoryPage::kOffsetMask);
    MemoryPage& page = findOrCreatePage(w);
    if constexpr (A::isRead) {
        page.readHandler.attach(request->channel);
        return request->terminate(&page.readHandler);
    } else {
        page.writeHandler.attach(request->channel);
        return request->terminate(&page.writeHandler);
    }
}

Tx_Result BusSlave::doReadAccess(DownstreamRequest<AccessRead>* request) { return doAccess(request); }
Tx_Result BusSlave::doWriteAccess(DownstreamRequest<AccessWrite>* request) { return doAccess(request); }

MemoryPage& BusSlave::findOrCreatePage(uint64_t address) {
    const uint64_t base = address & kPageMask;
    auto it = pages_.find(base);
    if (it != pages_.end())
        return *it->second;
    auto page = std::make_unique<MemoryPage>(base, this, &settings_);
    page->applyRegions(true, *fillPage_);
    page->applyReadModes(readModeMap_);
    page->applyWriteModes(writeModeMap_);
    pageHandles_.insert(page.get());
    return *pages_.emplace(base, std::move(page)).first->second;
}

uint8_t* BusSlave::allocateStorage(uint64_t length, uint64_t) {
    ownedStorage_.push_back(std::make_unique<uint8_t[]>((length & ~uint64_t(7)) + 8));
    return ownedStorage_.back().get();
}

template <class F>
void BusSlave::forEachPageIn(uint64_t start, uint64_t end, F f) {
    for (auto it = pages_.lower_bound(start & kPageMask); it != pages_.end() && (end == kAllOnes || it->first < end);
         ++it)
        f(*it->second);
}

void BusSlave::setFillPattern(uint32_t fill1, uint32_t fill2) {
    fillPage_->ensureWriteStorage(0);
    uint8_t* storage = fillPage_->writePointer(0);
    for (uint32_t o = 0; o < MemoryPage::kPageSize; o += 8) {
        std::memcpy(storage + o, &fill1, 4);
        std::memcpy(storage + o + 4, &fill2, 4);
    }
}

void BusSlave::setAccess(uint64_t start, uint64_t end, accessType type, accessMode mode) {
    if (end != kAllOnes && end <= start)
        return;
    const uint64_t last = end == kAllOnes ? kAllOnes : end - 1;
    const bool reads = type == ACCESSTYPE_READ || type == ACCESSTYPE_RW;
    const bool writes = type == ACCESSTYPE_WRITE || type == ACCESSTYPE_RW;
    bool readChanged = false, writeChanged = false;
    if (reads) {
        const auto before = readModeMap_.entries();
        readModeMap_.assign(start, last, mode);
        readChanged = before != readModeMap_.entries();
    }
    if (writes) {
        const auto before = writeModeMap_.entries();
        writeModeMap_.assign(start, last, mode);
        writeChanged = before != writeModeMap_.entries();
    }
    if (!readChanged && !writeChanged)
        return;
    forEachPageIn(start, end, [&](MemoryPage& page) {
        const AddressRange64 r = intersect({start, last}, {page.base(), page.base() + MemoryPage::kOffsetMask});
        if (readChanged) {
            page.applyReadModes(readModeMap_);
            page.invalidateReadChannels(r);
        }
        if (writeChanged) {
            page.applyWriteModes(writeModeMap_);
            page.invalidateWriteChannels(r);
        }
        const uint64_t pageLast = page.base() + MemoryPage::kOffsetMask;
        if (page.blockShift() < 12 && readModeMap_.rangeEnd(page.base()) >= pageLast &&
            writeModeMap_.rangeEnd(page.base()) >= pageLast)
            page.collapseBlocks();
    });
}

void BusSlave::provide(uint64_t start, uint64_t end, const uint8_t* storage, uint32_t kind, double readLatency,
                       double writeLatency) {
    if (end <= start)
        return;
    Region region;
    region.kind = storage ? kind : 0;
    region.offset = reinterpret_cast<uint64_t>(storage) - start;
    region.readLatency = readLatency > 0 ? zt::secondsToTicks(readLatency, context_) : 0;
    region.writeLatency = writeLatency > 0 ? zt::secondsToTicks(writeLatency, context_) : 0;
    settings_.latencies = settings_.latencies || region.readLatency || region.writeLatency;
    settings_.updatePlainOperations();
    regionMap_.assign(start, end - 1, region);
    forEachPageIn(start, end, [&](MemoryPage& page) { page.applyRegions(false, *fillPage_); });
}

void BusSlave::provideReadStorage(uint64_t start, uint64_t end, const uint8_t* storage) {
    provide(start, end, storage, 1, 0, 0);
}
void BusSlave::provideReadStorageEx(uint64_t start, uint64_t end, const uint8_t* storage, double readLatency) {
    provide(start, end, storage, 1, readLatency, 0);
}
void BusSlave::provideWriteStorage(uint64_t start, uint64_t end, uint8_t* storage) {
    provide(start, end, storage, 2, 0, 0);
}
void BusSlave::provideWriteStorageEx(uint64_t start, uint64_t end, uint8_t* storage, double writeLatency) {
    provide(start, end, storage, 2, 0, writeLatency);
}
void BusSlave::provideReadWriteStorage(uint64_t start, uint64_t end, uint8_t* storage) {
    provide(start, end, storage, 3, 0, 0);
}
void BusSlave::provideReadWriteStorageEx(uint64_t start, uint64_t end, uint8_t* storage, double readLatency,
                                         double writeLatency) {
    provide(start, end, storage, 3, readLatency, writeLatency);
}

const uint8_t* BusSlave::getReadStorage(uint64_t address, uint64_t* limit) {
    MemoryPage& page = findOrCreatePage(address);
    const uint32_t offset = static_cast<uint32_t>(address & MemoryPage::kOffsetMask);
    if (limit)
        *limit = (address | (page.blockSize() - 1)) + 1;
    page.blockAt(offset).flags |= MemoryPage::kReadDmiGranted;
    return page.readPointer(offset);
}

uint8_t* BusSlave::getWriteStorage(uint64_t address, uint64_t* limit) {
    MemoryPage& page = findOrCreatePage(address);
    if (limit)
        *limit = (address | (page.blockSize() - 1)) + 1;
    return page.atomicStorage(static_cast<uint32_t>(address & MemoryPage::kOffsetMask));
}

uint32_t BusSlave::getRegionIterHandle() {
    const uint32_t handle = nextIteratorHandle_++;
    std::vector<DEVudSlaveRegionInfo>& regions = regionIterators_[handle];
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
        MemoryPage& page = *it->second;
        for (uint32_t i = 0; i < page.blockCount(); ++i) {
            MemoryPage::Block& block = page.block(i);
            block.flags |= MemoryPage::kReadDmiGranted;
            if (!block.readStorage)
                continue;
            const uint32_t first = i << page.blockShift();
            if (page.atomicStorage(first))
                regions.push_back({page.base() + first, page.base() + first + page.blockSize()});
        }
    }
    return handle;
}

bool BusSlave::getNextRegionInfo(uint32_t handle, DEVudSlaveRegionInfo* info) {
    auto it = regionIterators_.find(handle);
    if (it == regionIterators_.end())
        return false;
    if (it->second.empty()) {
        regionIterators_.erase(it);
        return false;
    }
    if (info)
        *info = it->second.back();
    it->second.pop_back();
    return true;
}

void BusSlave::closeRegionIterHandle(uint32_t handle) { regionIterators_.erase(handle); }

void BusSlave::configure(slave_config_t* config) {
    if (config)
        config_ = *config;
    // Operations are judged after adjustment to the domain; the adjustment is fixed, so the
    // verdict for each code as issued is computed once here.
    settings_.trackedMemory = config_.trackedMemory;
    for (int shareable = 0; shareable < 2; ++shareable) {
        TransactionAttributes attributes;
        attributes.attributes = shareable ? (ACE::InnerShareable << TransactionAttributes::kDomainShift) : 0;
        settings_.servedOperations[shareable] = 0;
        for (uint32_t op = 0; op < ACE::kOperationCount; ++op) {
            ACERequest request;
            request.operation = op;
            const uint32_t adjusted = request.getOperationForDomain(&attributes);
            if ((config_.aceOperationMask >> adjusted) & 1)
                settings_.servedOperations[shareable] |= 1u << op;
        }
        settings_.servedDataOperations[shareable] = settings_.servedOperations[shareable] & ~ACE::kNoDataOperations;
    }
    settings_.updatePlainOperations();
}

void BusSlave::reset() {
    for (auto& [base, page] : pages_) {
        page->readHandler.forEachChannel([](Channel<AccessRead>* c) { c->countSlaveReset(); });
        page->writeHandler.forEachChannel([](Channel<AccessWrite>* c) { c->countSlaveReset(); });
    }
}

MemoryPage* BusSlave::pageOf(RevokeTransaction* handle) {
    // Devices hand back what they were given; anything else is not ours to touch.
    return pageHandles_.count(handle) ? static_cast<MemoryPage*>(static_cast<Page*>(handle)) : nullptr;
}

void BusSlave::revokePrefetch(RevokeTransaction* handle, zt::range_t<uint64_t> range) {
    const auto revoke = [](MemoryPage& page, AddressRange64 r) {
        r = intersect(r, {page.base(), page.base() + MemoryPage::kOffsetMask});
        if (r.empty())
            return;
        page.invalidateReadChannels(r);
        page.invalidateWriteChannels(r);
    };
    if (handle) {
        if (MemoryPage* page = pageOf(handle))
            revoke(*page, {range.first, range.last});
        return;
    }
    for (auto& [base, page] : pages_)
        revoke(*page, {base, base + MemoryPage::kOffsetMask});
}

void BusSlave::traceAtomicAccess(const TransactionAttributes& attributes, uint64_t address,
                                 const FarAtomicRequest& request, const uint8_t* storage) {
    if (!debugView_ || request.op == far_atomic::atomic_metadata_op)
        return;
    const uint8_t n = std::min<uint8_t>(request.size, 16);
    const auto bytes = [n](AtomicAccessRecord::Bytes& field, const uint8_t* from) {
        field.length = n;
        std::memcpy(field.bytes, from, n);
    };
    AtomicAccessRecord record{};
    record.master = attributes.master_id;
    record.address = address;
    record.nonSecure = attributes.has(TransactionAttributes::kNonSecure);
    record.operation = request.op;
    record.result = 0;
    if (request.op == far_atomic::atomic_compare_and_swap) {
        bytes(record.operand, request.operand + n);
        bytes(record.compare, request.operand);
    } else {
        bytes(record.operand, request.operand);
    }
    if (request.prior_valid)
        bytes(record.load, request.prior);
    bytes(record.store, storage);
    debugView_->traceAtomicAccess(record);
}

void BusSlave::traceUninitialisedRead(uint64_t address, uint32_t widthBits, uint16_t mask) {
    if (!debugView_)
        return;
    const auto widen = [](uint32_t bits) {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            if ((bits >> i) & 1)
                value |= uint64_t(0xFF) << (8 * i);
        return value;
    };
    debugView_->traceUninitialisedRead(
        {address, static_cast<uint8_t>(widthBits), widen(mask & 0xFF), widen(mask >> 8)});
}

BusSlave* createBusSlave(const std::string& instanceName, zt::SimulationContext* context, uint64_t size,
                         int32_t maxAccessWidthLog2) {
    return new BusSlave(instanceName, context, size, maxAccessWidthLog2);
}

zt::ComponentBase* BusSlaveFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                const zt::Params& params) {
    zt::Params copy = params;
    unsigned long long size = 0;
    copy["size"].get(size);
    unsigned int width = 8;
    copy["max_access_width"].get(width);
    int32_t widthLog2 = -1;
    for (int32_t w = 0; w <= 4; ++w)
        if (width == (1u << w))
            widthLog2 = w;
    return createBusSlave(instanceName, context, size, widthLog2);
}

BusSlaveFactory* createBusSlaveFactory() { return new BusSlaveFactory(); }

} // namespace pv
