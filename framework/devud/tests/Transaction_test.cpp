#include "framework/devud/FarAtomic.h"
#include "framework/devud/Transaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using pv::Tx_Result;

TEST(Transaction, AccessWidthCodes) {
    const struct {
        uint32_t bytes;
        int32_t log2;
    } cases[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {3, -1}, {0, -1}, {32, -1}};
    for (const auto& c : cases) {
        pv::TransactionPayload p;
        p.setAccessWidth(c.bytes);
        EXPECT_EQ(c.log2, p.width_log2) << c.bytes;
    }
}

TEST(Transaction, DefaultsOfPayloadAndAttributes) {
    pv::TransactionPayload p;
    pv::TransactionAttributes a;
    EXPECT_EQ(uint32_t(ACE::Default), p.operation);
    EXPECT_TRUE(p.dmi_range.empty());
    EXPECT_EQ(1u, p.beat_count);
    EXPECT_EQ(-1, p.width_log2);
    EXPECT_EQ(0xFFFFFFFFu, a.master_id);
}

TEST(Transaction, ReadDataSettersPlaceTheLanesOfTheAddress) {
    struct Case {
        uint64_t address;
        int32_t width;
        uint32_t valueBits;
        uint64_t value;
        std::vector<uint8_t> expected;
    } cases[] = {
        {0x1002, 1, 32, 0x11223344, {0x22, 0x11}},
        {0x1000, 2, 32, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
        {0x1003, 0, 8, 0xAB, {0xAB}},
        {0x1003, 0, 32, 0x11223344, {0x11}},
        {0x1006, 1, 64, 0x8877665544332211, {0x77, 0x88}},
        {0x1000, 3, 32, 0x11223344, {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}},
        {0x1002, 2, 32, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
        {0x1000, 4, 64, 0x0807060504030201, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t data[17];
        std::memset(data, 0xEE, sizeof data);
        pv::TransactionPayload p;
        p.data = data;
        p.width_log2 = c.width;
        const pv::ReadTransaction tx{{c.address, &p, nullptr}};
        Tx_Result r = Tx_Result::None;
        switch (c.valueBits) {
        case 8: r = tx.setReturnData8(static_cast<uint8_t>(c.value)); break;
        case 16: r = tx.setReturnData16(static_cast<uint16_t>(c.value)); break;
        case 32: r = tx.setReturnData32(static_cast<uint32_t>(c.value)); break;
        default: r = tx.setReturnData64(c.value); break;
        }
        EXPECT_EQ(Tx_Result::OK, r);
        EXPECT_EQ(c.expected, std::vector<uint8_t>(data, data + c.expected.size()))
            << std::hex << c.address << " width " << c.width << " of " << c.valueBits;
        EXPECT_EQ(0xEE, data[c.expected.size()]) << "nothing beyond the access";
    }
}

TEST(Transaction, OperationsFollowTheShareabilityDomain) {
    struct Case {
        uint32_t operation;
        uint32_t domain;
        ACE::ace_operation_t expected;
    } cases[] = {
        {ACE::WriteBack, 3, ACE::WriteNoSnoop}, {ACE::Evict, 0, ACE::NoOperation},
        {ACE::ReadNoSnoop, 2, ACE::ReadOnce},   {ACE::DebugRead, 1, ACE::DebugRead},
        {ACE::DebugRead, 3, ACE::DebugRead},    {ACE::WriteNoSnoop, 1, ACE::PseudoWriteOnce},
        {ACE::ReadShared, 0, ACE::ReadNoSnoop}, {ACE::CleanUnique, 3, ACE::NoOperation},
        {ACE::CleanUnique, 1, ACE::CleanUnique},
    };
    for (const Case& c : cases) {
        pv::TransactionPayload p;
        p.operation = c.operation;
        pv::TransactionAttributes a;
        a.attributes = c.domain << 8;
        EXPECT_EQ(c.expected, p.getOperationForDomain(&a)) << ACE::operationName(c.operation) << " " << c.domain;
    }
    EXPECT_STREQ("SynchronisationBarrier", ACE::operationName(ACE::SynchronisationBarrier));
    EXPECT_TRUE(ACE::carriesNoData(ACE::Evict));
    EXPECT_FALSE(ACE::carriesNoData(ACE::WriteBack));
}

TEST(Transaction, CombiningResults) {
    struct Case {
        Tx_Result first, second, combined;
    } cases[] = {
        {Tx_Result::EXABORT, Tx_Result::OK, Tx_Result::EXABORT},
        {Tx_Result::EXABORT, Tx_Result::DECERR, Tx_Result::DECERR},
        {Tx_Result::OK, Tx_Result::SLVERR, Tx_Result::SLVERR},
        {Tx_Result::SLVERR, Tx_Result::DECERR, Tx_Result::SLVERR},
        {Tx_Result::None, Tx_Result::OK, Tx_Result::OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.combined, pv::MetaData::combineStatus(c.first, c.second));
}

TEST(Transaction, CompletingBeatsWalksTheDataAndReturnsToTheFirstBeat) {
    uint8_t data[8];
    uint8_t responses[2] = {};
    pv::TransactionPayload p;
    p.data = data;
    p.width_log2 = 2;
    p.beat_count = 2;
    p.beat_responses = responses;
    const uint8_t ok = 1, err = 2;
    EXPECT_TRUE(p.completeBeat(&ok));
    EXPECT_EQ(data + 4, p.data);
    EXPECT_FALSE(p.completeBeat(&err));
    EXPECT_EQ(data, p.data);
    EXPECT_FALSE(p.completeBeat(&ok));
    EXPECT_EQ(2u, p.beats_done);
    EXPECT_EQ(1, responses[0]);
    EXPECT_EQ(2, responses[1]);
}

TEST(Transaction, AttributeWordFields) {
    pv::TransactionAttributes a;
    a.attributes = 0x4800 | (1u << 4);
    EXPECT_TRUE(a.has(pv::TransactionAttributes::kNonSecure));
    EXPECT_TRUE(a.has(pv::TransactionAttributes::kDeviceGathering));
    EXPECT_FALSE(a.isDeviceReordering());
    EXPECT_FALSE(a.isDeviceGRE());
    a.attributes |= pv::TransactionAttributes::kDeviceReordering;
    EXPECT_TRUE(a.isDeviceGRE());
    a.attributes = pv::TransactionAttributes::kNSE | pv::TransactionAttributes::kNonSecure;
    EXPECT_EQ(pv::Realm, a.pas());
    a.attributes = pv::TransactionAttributes::kNonStallable;
    EXPECT_EQ(2u, a.translationSelector());
    a.user = 0x2'0000'1234;
    EXPECT_EQ(uint32_t(pv::ExtFarAtomic), a.extensionKind());
    EXPECT_TRUE(pv::isCacheMaintenanceEncoding(0x1F, 7, 0));
    EXPECT_FALSE(pv::isCacheMaintenanceEncoding(0x1F, 6, 0));
    EXPECT_TRUE(pv::isCacheMaintenanceEncoding(0x0E, 6, 3));
}

pv::FarAtomicRequest request(far_atomic::far_atomic_op_t op, std::vector<uint8_t> operand, bool bigEndian = false) {
    return pv::FarAtomicRequest(op, bigEndian, false, operand.data(), static_cast<uint8_t>(operand.size()));
}

TEST(FarAtomic, OperationsOnMemory) {
    using namespace far_atomic;
    struct Case {
        const char* what;
        far_atomic_op_t op;
        std::vector<uint8_t> operand;
        std::vector<uint8_t> memory;
        std::vector<uint8_t> after;
        bool bigEndian;
    } cases[] = {
        {"signed max", atomic_signed_max, {0x01}, {0x80}, {0x01}, false},
        {"unsigned max", atomic_unsigned_max, {0x01}, {0x80}, {0x80}, false},
        {"signed min", atomic_signed_min, {0x01}, {0x80}, {0x80}, false},
        {"big-endian add", atomic_add, {0x00, 0x01}, {0x00, 0xFF}, {0x01, 0x00}, true},
        {"add wraps", atomic_add, {0x02, 0x00}, {0xFF, 0xFF}, {0x01, 0x00}, false},
        {"xor", atomic_exclusive_or, {0xF0, 0x0F, 0, 0}, {0xFF, 0xFF, 1, 0}, {0x0F, 0xF0, 1, 0}, false},
        {"bit clear 16", atomic_bit_clear, std::vector<uint8_t>(16, 0x0F), std::vector<uint8_t>(16, 0xFF),
         std::vector<uint8_t>(16, 0xF0), false},
        {"swap 16", atomic_swap, std::vector<uint8_t>(16, 7), std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 7),
         false},
        {"compare and swap equal", atomic_compare_and_swap, {5, 9}, {5}, {9}, false},
        {"compare and swap differs", atomic_compare_and_swap, {4, 9}, {5}, {5}, false},
    };
    for (Case& c : cases) {
        const uint8_t size = static_cast<uint8_t>(c.op == atomic_compare_and_swap ? c.operand.size() / 2 : c.operand.size());
        pv::FarAtomicRequest r(c.op, c.bigEndian, false, c.operand.data(), size);
        EXPECT_TRUE(r.isWellFormed()) << c.what;
        std::vector<uint8_t> memory = c.memory;
        r.perform(memory.data());
        EXPECT_EQ(Tx_Result::OK, r.getStatus()) << c.what;
        EXPECT_EQ(c.after, memory) << c.what;
    }
}

TEST(FarAtomic, MalformedRequestsFailAndLeaveMemoryAlone) {
    std::vector<uint8_t> memory(16, 3);
    pv::FarAtomicRequest add16 = request(far_atomic::atomic_add, std::vector<uint8_t>(16, 1));
    EXPECT_FALSE(add16.isWellFormed());
    add16.perform(memory.data());
    EXPECT_EQ(Tx_Result::SLVERR, add16.getStatus());
    EXPECT_EQ(std::vector<uint8_t>(16, 3), memory);
    pv::FarAtomicRequest unknown = request(static_cast<far_atomic::far_atomic_op_t>(12), {1});
    EXPECT_FALSE(unknown.isWellFormed());
    unknown.perform(memory.data());
    EXPECT_EQ(Tx_Result::SLVERR, unknown.getStatus());
    EXPECT_EQ(Tx_Result::SLVERR, pv::FarAtomicRequest().getStatus()) << "unanswered";
}

TEST(FarAtomic, ConstructionKeepsWhatTheOperationNeeds) {
    const uint8_t operand[2] = {1, 2};
    pv::FarAtomicRequest swap(far_atomic::atomic_swap, true, false, operand, 2);
    EXPECT_TRUE(swap.returns_prior) << "swaps always return the prior value";
    EXPECT_FALSE(swap.big_endian) << "raw bytes have no byte order";
    pv::FarAtomicRequest add(far_atomic::atomic_add, true, false, operand, 2);
    EXPECT_FALSE(add.returns_prior);
    EXPECT_TRUE(add.big_endian);
    uint8_t memory[2] = {9, 8};
    pv::FarAtomicRequest prior(far_atomic::atomic_bit_set, false, true, operand, 2);
    prior.perform(memory);
    EXPECT_TRUE(prior.prior_valid);
    EXPECT_EQ(9, prior.prior[0]);
    EXPECT_EQ(8, prior.prior[1]);
}

} // namespace
