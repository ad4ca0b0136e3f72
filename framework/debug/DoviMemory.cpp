#include "framework/debug/DoviBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zt {

void DoviBase::AddMemorySpace(const std::string& name, const std::string& description, uint32_t id,
                              uint32_t bitsPerMau, uint64_t maxAddress, bool isProgramMemory, uint8_t endianness,
                              uint8_t invariance, bool isVirtualMemory, bool isCache) {
    if (spaceIds_.count(id)) {
        std::fprintf(stderr, "DoviBase::AddMemorySpace(): a memory space with id %d already exists\n", id);
        return;
    }
    DoviMemorySpace space;
    space.name = name;
    space.description = description;
    space.id = id;
    space.bitsPerMau = bitsPerMau;
    space.maxAddress = maxAddress;
    space.isProgramMemory = isProgramMemory;
    space.endianness = endianness;
    space.invariance = invariance;
    space.isVirtualMemory = isVirtualMemory;
    space.isCache = isCache;
    spaceIds_[id] = spaces_.size();
    spaces_.push_back(std::move(space));
}

DoviMemoryBlock* DoviBase::addMemoryBlock(uint32_t spaceId, const std::string& name, const std::string& description,
                                          uint16_t parentId, uint64_t start, uint64_t size, uint32_t cyclesToAccess,
                                          uint32_t readWrite, const std::vector<uint32_t>& supportedMultiples,
                                          uint64_t tag, uint8_t endianness, uint8_t invariance) {
    DoviMemorySpace* space = findMemorySpace(spaceId);
    if (!space)
        return nullptr;
    DoviMemoryBlock block;
    block.name = name;
    block.description = description;
    block.parentId = parentId;
    block.start = start;
    block.size = size;
    block.cyclesToAccess = cyclesToAccess;
    block.readWrite = readWrite;
    block.tag = tag;
    std::copy_n(supportedMultiples.begin(), std::min<size_t>(32, supportedMultiples.size()), block.supportedMultiples);
    block.endianness = endianness;
    block.invariance = invariance;
    space->blocks.push_back(block);
    return &space->blocks.back();
}

DoviMemorySpace* DoviBase::findMemorySpace(uint32_t id) {
    auto found = spaceIds_.find(id);
    return found == spaceIds_.end() ? nullptr : &spaces_[found->second];
}

int32_t DoviBase::findMemoryBlock(uint32_t space, uint64_t address) const {
    if (space >= spaces_.size())
        return -1;
    const std::vector<DoviMemoryBlock>& blocks = spaces_[space].blocks;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].size && blocks[i].start <= address && address <= blocks[i].last())
            return static_cast<int32_t>(i);
    return -1;
}

vuruvi::DoviReturn_t DoviBase::DoviMemGetSpaces(uint32_t start, uint32_t desired, uint32_t* actual,
                                                vuruvi::DoviMemSpaceInfo_t* spaces) {
    if (!actual || !spaces)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *actual = 0;
    queryPreamble();
    uint32_t position = start;
    while (*actual < desired) {
        vuruvi::DoviMemSpaceInfo_t* out = spaces + *actual;
        if (position < spaces_.size()) {
            const DoviMemorySpace& space = spaces_[position];
            vuruvi::setDoviText(out->memSpaceName, space.name.c_str());
            vuruvi::setDoviText(out->description, space.description.c_str());
            out->memSpaceId = position;
            out->bitsPerMau = space.bitsPerMau;
            out->maxAddress = space.maxAddress;
            out->nrMemBlocks = static_cast<uint32_t>(space.blocks.size());
            out->isProgramMemory = space.isProgramMemory;
            out->minAddress = 0;
            out->isVirtualMemory = space.isVirtualMemory;
            out->isCache = space.isCache;
            out->endianness = space.endianness;
            out->invariance = space.invariance;
            ++*actual;
            ++position;
            continue;
        }
        size_t aggregated = position - spaces_.size();
        if (aggregated >= aggregatedSpaces_.size())
            break;
        const AggregatedSpace& space = aggregatedSpaces_[aggregated];
        uint32_t want = std::min(desired - *actual, space.leftInChild);
        uint32_t got = 0;
        if (space.child->DoviMemGetSpaces(space.childSpace, want, &got, out) != vuruvi::DOVI_STATUS_OK || got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i) {
            out[i].memSpaceId = position + i;
            std::string name = aggregatedSpaces_[aggregated + i].prefix + out[i].memSpaceName;
            vuruvi::setDoviText(out[i].memSpaceName, name.c_str());
        }
        *actual += got;
        position += got;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviMemGetBlocks(uint32_t spaceId, uint32_t start, uint32_t desired, uint32_t* actual,
                                                vuruvi::DoviMemBlockInfo_t* blocks) {
    if (!actual || !blocks)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *actual = 0;
    queryPreamble();
    if (spaceId < spaces_.size()) {
        const std::vector<DoviMemoryBlock>& list = spaces_[spaceId].blocks;
        for (size_t i = start; i < list.size() && *actual < desired; ++i) {
            const DoviMemoryBlock& block = list[i];
            vuruvi::DoviMemBlockInfo_t& out = blocks[(*actual)++];
            vuruvi::setDoviText(out.name, block.name.c_str());
            vuruvi::setDoviText(out.description, block.description.c_str());
            out.id = static_cast<uint16_t>(i);
            out.parentID = block.parentId;
            out.startAddr = block.start;
            out.endAddr = block.last();
            out.cyclesToAccess = block.cyclesToAccess;
            out.readWrite = block.readWrite;
            std::copy_n(block.supportedMultiples, 32, out.supportedMultiplesOfMAU);
            out.endianness = block.endianness;
            out.invariance = block.invariance;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    size_t aggregated = spaceId - spaces_.size();
    if (aggregated < aggregatedSpaces_.size()) {
        const AggregatedSpace& space = aggregatedSpaces_[aggregated];
        return space.child->DoviMemGetBlocks(space.childSpace, start, desired, actual, blocks);
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviMemRead(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize,
                                           void* data, uint32_t* read, bool sideEffects) {
    return runProxied([&] { return memoryReadInSimThread(start, units, unitSize, data, read, sideEffects); });
}

vuruvi::DoviReturn_t DoviBase::DoviMemWrite(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize,
                                            const void* data, uint32_t* written, bool sideEffects) {
    return runProxied([&] { return memoryWriteInSimThread(start, units, unitSize, data, written, sideEffects); });
}

vuruvi::DoviReturn_t DoviBase::memoryReadInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units,
                                                     uint32_t unitSize, void* data, uint32_t* read,
                                                     bool sideEffects) {
    return memoryAccess(false, start, units, unitSize, static_cast<uint8_t*>(data), read, sideEffects);
}

vuruvi::DoviReturn_t DoviBase::memoryWriteInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units,
                                                      uint32_t unitSize, const void* data, uint32_t* written,
                                                      bool sideEffects) {
    // The write path only reads from data.
    return memoryAccess(true, start, units, unitSize, static_cast<uint8_t*>(const_cast<void*>(data)), written,
                        sideEffects);
}

vuruvi::DoviReturn_t DoviBase::memoryAccess(bool write, vuruvi::DoviAddrComplete_t start, uint32_t units,
                                            uint32_t unitSize, uint8_t* data, uint32_t* done, bool sideEffects) {
    if (!data || !done)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *done = 0;
    if (flagOutOfRange(sideEffects))
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (units == 0)
        return vuruvi::DOVI_STATUS_OK;
    if (unitSize == 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    const uint32_t spaceNumber = start.location.spaceId;
    if (spaceNumber >= spaces_.size()) {
        size_t aggregated = spaceNumber - spaces_.size();
        if (spaceNumber < spaces_.size() || aggregated >= aggregatedSpaces_.size())
            return vuruvi::DOVI_STATUS_ArgNotSupported;
        const AggregatedSpace& space = aggregatedSpaces_[aggregated];
        vuruvi::DoviAddrComplete_t childStart = start;
        childStart.location.spaceId = space.childSpace;
        return write ? space.child->DoviMemWrite(childStart, units, unitSize, data, done, sideEffects)
                     : space.child->DoviMemRead(childStart, units, unitSize, data, done, sideEffects);
    }
    const DoviMemorySpace& space = spaces_[spaceNumber];
    const uint32_t bytesPerMau = space.bytesPerMau();
    if (unitSize < bytesPerMau || unitSize % bytesPerMau != 0)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    const uint32_t mausPerUnit = unitSize / bytesPerMau;
    const uint64_t address = start.location.addr;
    int32_t blockIndex = findMemoryBlock(spaceNumber, address);
    if (blockIndex < 0)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    const DoviMemoryBlock& block = space.blocks[blockIndex];
    if (mausPerUnit != 1 && std::find(std::begin(block.supportedMultiples), std::end(block.supportedMultiples),
                                      mausPerUnit) == std::end(block.supportedMultiples))
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    const bool permitted = write ? block.readWrite == vuruvi::DOVI_MEM_WriteOnly ||
                                       block.readWrite == vuruvi::DOVI_MEM_ReadWrite
                                 : block.readWrite != vuruvi::DOVI_MEM_WriteOnly;
    if (!permitted)
        return vuruvi::DOVI_STATUS_PermissionDenied;
    const auto& unitDelegate = write ? block.unitWrite : block.unitRead;
    if (!unitDelegate && !(write ? bool(block.blockWrite) : bool(block.blockRead)))
        return vuruvi::DOVI_STATUS_GeneralError;

    const DoviMemoryAccess access{mausPerUnit, bytesPerMau, block.tag};
    const uint32_t valueBytes = std::min<uint32_t>(bytesPerMau, 8);
    std::vector<uint64_t> values(mausPerUnit);
    for (uint32_t unit = 0; unit < units; ++unit) {
        const uint64_t unitAddress = address + uint64_t(unit) * mausPerUnit;
        if (unitAddress > block.last())
            break;
        const uint64_t offset = unitAddress - block.start;
        uint8_t* unitData = data + size_t(unit) * unitSize;
        vuruvi::DoviReturn_t status;
        if (unitDelegate) {
            std::fill(values.begin(), values.end(), 0);
            if (write)
                for (uint32_t m = 0; m < mausPerUnit; ++m)
                    std::memcpy(&values[m], unitData + size_t(m) * bytesPerMau, valueBytes);
            int32_t result = unitDelegate(space.id, static_cast<uint32_t>(blockIndex), offset, mausPerUnit,
                                          values.data(), sideEffects, access);
            status = delegateStatus(result);
            if (!write && status == vuruvi::DOVI_STATUS_OK)
                for (uint32_t m = 0; m < mausPerUnit; ++m)
                    std::memcpy(unitData + size_t(m) * bytesPerMau, &values[m], valueBytes);
        } else {
            status = write ? block.blockWrite(block.tag, offset, block.start, unitData, unitSize, sideEffects)
                           : block.blockRead(block.tag, offset, block.start, unitData, unitSize, sideEffects);
        }
        if (status != vuruvi::DOVI_STATUS_OK)
            return status;
        ++*done;
    }
    if (!write)
        return vuruvi::DOVI_STATUS_OK;
    if (*done < units)
        return vuruvi::DOVI_STATUS_GeneralError;
    callbacks_->refresh(vuruvi::DOVI_REFRESH_Memory);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviAddrComplete_t DoviBase::DoviVirtualToPhysical(vuruvi::DoviAddrComplete_t address) {
    vuruvi::DoviAddrComplete_t result;
    result.location.spaceId = 0xFFFFFFFFu;
    result.location.addr = ~uint64_t(0);
    const uint32_t spaceNumber = address.location.spaceId;
    if (spaceNumber < spaces_.size()) {
        int32_t blockIndex = findMemoryBlock(spaceNumber, address.location.addr);
        if (blockIndex < 0)
            return result;
        const DoviMemoryBlock& block = spaces_[spaceNumber].blocks[blockIndex];
        uint64_t physical = 0;
        if (block.translate &&
            block.translate(address.location.addr, spaceNumber, &physical) == vuruvi::DOVI_STATUS_OK) {
            result.location.spaceId = spaceNumber;
            result.location.addr = physical;
        }
        return result;
    }
    size_t aggregated = spaceNumber - spaces_.size();
    if (aggregated < aggregatedSpaces_.size()) {
        const AggregatedSpace& space = aggregatedSpaces_[aggregated];
        vuruvi::DoviAddrComplete_t childAddress = address;
        childAddress.location.spaceId = space.childSpace;
        return space.child->DoviVirtualToPhysical(childAddress);
    }
    return result;
}

} // namespace zt
