#pragma once
// The bus protocols: each port class is its behaviour list, in protocol order. Slave connectors
// are served by the downstream end (towards memory), master connectors by the upstream end.

#include "framework/component/Connector.h"
#include "framework/component/RangeValueMap.h"
#include "framework/devud/Transaction.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace DVM {
class Message;
class DownstreamVisitor;
class UpstreamVisitor;
// The values belong to the DVM nodes that answer messages.
enum error_response_t : uint32_t {};
} // namespace DVM

namespace pv {

struct AccessRead;
struct AccessWrite;
template <class A>
struct DownstreamRequest;
class TransactionGenerator;
class StreamingTransactionGenerator;
class RandomContextTransactionGenerator;
class RemapRequest;
struct DVMNodeRecord;
struct MemoryAttributes;

// What a device hands back to withdraw grants: the page its access came through, or null.
class RevokeTransaction {};

enum accessType : uint32_t { ACCESSTYPE_READ = 0, ACCESSTYPE_WRITE = 1, ACCESSTYPE_RW = 2 };
enum accessMode : uint32_t {
    ACCESSMODE_MEMORY = 0,
    ACCESSMODE_DEVICE = 1,
    ACCESSMODE_ABORT = 2,
    ACCESSMODE_IGNORE = 3, // and every larger value
};

struct slave_config_t {
    // Bit n: ACE operation n, after adjustment to the domain, is served.
    uint32_t aceOperationMask = 0xC5F83F;
    bool deviceServesAtomics = false;
    bool pageServesFarAtomics = false;
    bool passZeroBeatAccesses = false;
    bool deviceServesExclusives = false;
    bool trackedMemory = false;
};

// A region of storage: [first, end).
struct DEVudSlaveRegionInfo {
    uint64_t first = 0;
    uint64_t end = 0;
};

class Bus : public zt::Port {
public:
    Bus() : zt::Port("Vyx::pv.DEVud") {}

    zt::SlaveConnector<Tx_Result(ReadTransaction)> read{this, "read"};
    zt::SlaveConnector<Tx_Result(WriteTransaction)> write{this, "write"};
    zt::SlaveConnector<Tx_Result(ReadTransaction)> debugRead{this, "debugRead"};
    zt::SlaveConnector<Tx_Result(WriteTransaction)> debugWrite{this, "debugWrite"};
    // Size 0, or a range that wraps past the top, is empty.
    zt::MasterConnector<void(uint64_t, uint64_t)> busMapChanged{this, "busMapChanged"};
    zt::SlaveConnector<void(DVM::DownstreamVisitor*)> discoverDownstreamChildDVMNodes{
        this, "discoverDownstreamChildDVMNodes"};
    zt::MasterConnector<void(DVM::UpstreamVisitor*)> discoverUpstreamParentDVMNodes{
        this, "discoverUpstreamParentDVMNodes"};
    zt::MasterConnector<void(ACE::SnoopRequest*)> aceSnoopRequest{this, "aceSnoopRequest"};
    zt::MasterConnector<void(ACE::SnoopRequest*)> debugACESnoopRequest{this, "debugACESnoopRequest"};
    zt::SlaveConnector<Tx_Result(DownstreamRequest<AccessRead>*)> doReadAccess{this, "doReadAccess"};
    zt::SlaveConnector<Tx_Result(DownstreamRequest<AccessWrite>*)> doWriteAccess{this, "doWriteAccess"};

    // Mask bits name behaviours: 0-3 read, write, debugRead, debugWrite; 7 busMapChanged;
    // 8, 9 DVM discovery; 10, 11 snoops; 12, 13 doReadAccess, doWriteAccess. Others are ignored.
    void connectBehaviours(Bus* peer, uint32_t mask);
};

class Device : public zt::Port {
public:
    Device() : zt::Port("Vyx::pv.PVDevice") {}

    // A device that serves nothing refuses the access.
    zt::SlaveConnector<Tx_Result(ReadTransaction)> read{this, "read", zt::Answer<Tx_Result::SLVERR>{}};
    zt::SlaveConnector<Tx_Result(WriteTransaction)> write{this, "write", zt::Answer<Tx_Result::SLVERR>{}};
    zt::SlaveConnector<Tx_Result(ReadTransaction)> debugRead{this, "debugRead", zt::Answer<Tx_Result::SLVERR>{}};
    zt::SlaveConnector<Tx_Result(WriteTransaction)> debugWrite{this, "debugWrite", zt::Answer<Tx_Result::SLVERR>{}};
    zt::MasterConnector<void(RevokeTransaction*, zt::range_t<uint64_t>)> revokePrefetch{this, "revokePrefetch"};
};

class TransactionMasterControl : public zt::Port {
public:
    zt::SlaveConnector<TransactionGenerator*()> createTransactionGenerator{this, "createTransactionGenerator"};
    zt::SlaveConnector<StreamingTransactionGenerator*()> createStreamingTransactionGenerator{
        this, "createStreamingTransactionGenerator"};
    zt::SlaveConnector<RandomContextTransactionGenerator*()> createRandomContextTransactionGenerator{
        this, "createRandomContextTransactionGenerator"};
    zt::SlaveConnector<void()> reset{this, "reset"};
};

class DEVudMapperControl : public zt::Port {
public:
    zt::SlaveConnector<uint32_t(RemapRequest&)> remap{this, "remap"};
    zt::MasterConnector<void()> allBusMapChanging{this, "allBusMapChanging"};
    zt::MasterConnector<void(uint32_t)> sendAllBusMapChangingToUpstreamPort{this, "sendAllBusMapChangingToUpstreamPort"};
    zt::SlaveConnector<DVM::error_response_t(uint32_t, void*, DVM::Message*)> handleUpstreamDVMMessageFromDownstream{
        this, "handleUpstreamDVMMessageFromDownstream"};
    zt::SlaveConnector<DVM::error_response_t(uint32_t, void*, DVM::Message*)> handleDownstreamDVMMessageFromUpstream{
        this, "handleDownstreamDVMMessageFromUpstream"};
    zt::MasterConnector<bool(std::vector<DVMNodeRecord>&, std::vector<DVMNodeRecord>&)> getDVMNodesCanSendTo{
        this, "getDVMNodesCanSendTo"};
    zt::MasterConnector<DVM::error_response_t(const DVMNodeRecord&, DVM::Message*)> sendDVMMessage{
        this, "sendDVMMessage"};
    zt::MasterConnector<void*()> getMyArcIdentifier{this, "getMyArcIdentifier"};
    zt::MasterConnector<void(std::ostream&, const std::string&)> printDVMNodes{this, "printDVMNodes"};
    zt::SlaveConnector<void(ACE::SnoopRequest*, bool)> handleSnoopRequest{this, "handleSnoopRequest"};
    zt::MasterConnector<void(ACE::SnoopRequest*, bool)> injectSnoopRequest{this, "injectSnoopRequest"};
    zt::MasterConnector<void(uint32_t, ACE::SnoopRequest*, bool)> injectSnoopRequestOnUpstreamPort{
        this, "injectSnoopRequestOnUpstreamPort"};
    zt::MasterConnector<void()> reset{this, "reset"};
};

class AddressMapControl : public zt::Port {
public:
    zt::SlaveConnector<zt::Port*(uint64_t, uint64_t, uint64_t, uint64_t)> mapRange{this, "mapRange"};
    zt::SlaveConnector<void(zt::Port*)> unmapRange{this, "unmapRange"};
    zt::SlaveConnector<zt::Port*()> mapDefault{this, "mapDefault"};
};

// Ranges are half-open; the latencies of the Ex forms are seconds.
class BusSlaveControl : public zt::Port {
public:
    zt::SlaveConnector<void(uint32_t, uint32_t)> setFillPattern{this, "setFillPattern"};
    zt::SlaveConnector<void(uint64_t, uint64_t, accessType, accessMode)> setAccess{this, "setAccess"};
    zt::SlaveConnector<const uint8_t*(uint64_t, uint64_t*)> getReadStorage{this, "getReadStorage"};
    zt::SlaveConnector<uint8_t*(uint64_t, uint64_t*)> getWriteStorage{this, "getWriteStorage"};
    zt::SlaveConnector<uint32_t()> getRegionIterHandle{this, "getRegionIterHandle"};
    zt::SlaveConnector<bool(uint32_t, DEVudSlaveRegionInfo*)> getNextRegionInfo{this, "getNextRegionInfo"};
    zt::SlaveConnector<void(uint32_t)> closeRegionIterHandle{this, "closeRegionIterHandle"};
    zt::SlaveConnector<void(uint64_t, uint64_t, const uint8_t*)> provideReadStorage{this, "provideReadStorage"};
    zt::SlaveConnector<void(uint64_t, uint64_t, const uint8_t*, double)> provideReadStorageEx{
        this, "provideReadStorageEx"};
    zt::SlaveConnector<void(uint64_t, uint64_t, uint8_t*)> provideWriteStorage{this, "provideWriteStorage"};
    zt::SlaveConnector<void(uint64_t, uint64_t, uint8_t*, double)> provideWriteStorageEx{this, "provideWriteStorageEx"};
    zt::SlaveConnector<void(uint64_t, uint64_t, uint8_t*)> provideReadWriteStorage{this, "provideReadWriteStorage"};
    zt::SlaveConnector<void(uint64_t, uint64_t, uint8_t*, double, double)> provideReadWriteStorageEx{
        this, "provideReadWriteStorageEx"};
    zt::SlaveConnector<void(slave_config_t*)> configure{this, "configure"};
    zt::SlaveConnector<void()> reset{this, "reset"};
};

class PVCacheMaintenance : public zt::Port {
public:
    zt::SlaveConnector<void()> clean_all{this, "clean_all"};
    zt::SlaveConnector<void(uint64_t, bool)> clean_by_addr{this, "clean_by_addr"};
    zt::SlaveConnector<void(uint64_t, PASpace_t)> clean_by_addr_by_pas{this, "clean_by_addr_by_pas"};
    zt::SlaveConnector<void(uint32_t, uint32_t, bool)> clean_by_set_way{this, "clean_by_set_way"};
    zt::SlaveConnector<void(uint32_t, uint32_t, PASpace_t)> clean_by_set_way_by_pas{this, "clean_by_set_way_by_pas"};
    zt::SlaveConnector<void()> invalidate_all{this, "invalidate_all"};
    zt::SlaveConnector<void()> clean_and_invalidate_all{this, "clean_and_invalidate_all"};
    zt::SlaveConnector<void(uint64_t, bool)> invalidate_by_addr{this, "invalidate_by_addr"};
    zt::SlaveConnector<void(uint64_t, PASpace_t)> invalidate_by_addr_by_pas{this, "invalidate_by_addr_by_pas"};
    zt::SlaveConnector<void(uint64_t, bool)> clean_and_invalidate_by_addr{this, "clean_and_invalidate_by_addr"};
    zt::SlaveConnector<void(uint64_t, PASpace_t)> clean_and_invalidate_by_addr_by_pas{
        this, "clean_and_invalidate_by_addr_by_pas"};
    zt::SlaveConnector<void(uint64_t, bool)> invalidate_by_addr_if_clean{this, "invalidate_by_addr_if_clean"};
    zt::SlaveConnector<void(uint64_t, PASpace_t)> invalidate_by_addr_if_clean_by_pas{
        this, "invalidate_by_addr_if_clean_by_pas"};
    zt::SlaveConnector<void(uint32_t, uint32_t, bool)> invalidate_by_set_way{this, "invalidate_by_set_way"};
    zt::SlaveConnector<void(uint32_t, uint32_t, PASpace_t)> invalidate_by_set_way_by_pas{
        this, "invalidate_by_set_way_by_pas"};
    zt::SlaveConnector<void(uint32_t, uint32_t, bool)> clean_and_invalidate_by_set_way{
        this, "clean_and_invalidate_by_set_way"};
    zt::SlaveConnector<void(uint32_t, uint32_t, PASpace_t)> clean_and_invalidate_by_set_way_by_pas{
        this, "clean_and_invalidate_by_set_way_by_pas"};
    zt::SlaveConnector<Tx_Result(const MemoryAttributes&, uint64_t, bool, uint64_t&)> preload{this, "preload"};
    zt::SlaveConnector<bool(const MemoryAttributes&, uint64_t)> find_in_cache{this, "find_in_cache"};
    zt::SlaveConnector<void(uint32_t)> setLockDown{this, "setLockDown"};
    zt::SlaveConnector<uint32_t()> getLockDown{this, "getLockDown"};
    zt::SlaveConnector<void(bool)> setIsInner{this, "setIsInner"};
    zt::SlaveConnector<bool(bool)> getEnabled{this, "getEnabled"};
    zt::SlaveConnector<void(bool, bool)> setEnabled{this, "setEnabled"};
    zt::SlaveConnector<void(bool)> setCacheStateModelled{this, "setCacheStateModelled"};
    zt::SlaveConnector<bool()> getCacheStateModelled{this, "getCacheStateModelled"};
    zt::SlaveConnector<void(uint32_t, bool)> enableUpstreamAcceptsSnoopRequests{
        this, "enableUpstreamAcceptsSnoopRequests"};
    zt::SlaveConnector<void(uint32_t, bool)> enableUpstreamAcceptsDVM{this, "enableUpstreamAcceptsDVM"};
    zt::SlaveConnector<void(bool)> enableLocalDVMMessageProcessing{this, "enableLocalDVMMessageProcessing"};
    zt::SlaveConnector<void(uint32_t, uint32_t, uint32_t)> cacheSizeOverride{this, "cacheSizeOverride"};
    zt::SlaveConnector<void(uint64_t)> setBitmapOfUpstreamPortsThatTreatNonSharedAsShared{
        this, "setBitmapOfUpstreamPortsThatTreatNonSharedAsShared"};
    zt::SlaveConnector<void(uint64_t)> setBitmapOfDownstreamPortsThatIsDomainBoundaryForReallyNonShared{
        this, "setBitmapOfDownstreamPortsThatIsDomainBoundaryForReallyNonShared"};
    zt::SlaveConnector<void(bool)> setNoDistinctionBetweenIshAndOsh{this, "setNoDistinctionBetweenIshAndOsh"};
};

} // namespace pv
