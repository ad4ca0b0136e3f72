#include "ostrel/OstrelInstanceMemory.h"

#include "ostrel/OstrelInstance.h"

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kSpaceId = makeU64JsonKey("spaceId");
constexpr OstrelU64JsonKey kOutSpaceId = makeU64JsonKey("outSpaceId");
constexpr OstrelU64JsonKey kInSpaceId = makeU64JsonKey("inSpaceId");
constexpr OstrelU64JsonKey kAddress = makeU64JsonKey("address");
constexpr OstrelU64JsonKey kByteWidth = makeU64JsonKey("byteWidth");
constexpr OstrelU64JsonKey kCount = makeU64JsonKey("count");
constexpr OstrelU64JsonKey kAttrib = makeU64JsonKey("attrib");
constexpr OstrelU64JsonKey kAttribDefaults = makeU64JsonKey("attribDefaults");
constexpr OstrelU64JsonKey kData = makeU64JsonKey("data");
constexpr OstrelU64JsonKey kError = makeU64JsonKey("error");
constexpr OstrelU64JsonKey kRequest = makeU64JsonKey("request");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");
constexpr OstrelU64JsonKey kMinAddr = makeU64JsonKey("minAddr");
constexpr OstrelU64JsonKey kMaxAddr = makeU64JsonKey("maxAddr");
constexpr OstrelU64JsonKey kCanonicalMsn = makeU64JsonKey("canonicalMsn");
constexpr OstrelU64JsonKey kEndianness = makeU64JsonKey("endianness");
constexpr OstrelU64JsonKey kSupportedByteWidths = makeU64JsonKey("supportedByteWidths");
constexpr OstrelU64JsonKey kType = makeU64JsonKey("type");
constexpr OstrelU64JsonKey kOptional = makeU64JsonKey("optional");
constexpr OstrelU64JsonKey kDefval = makeU64JsonKey("defval");

[[noreturn]] void refuse(int32_t code, const char* message) { throw OstrelErrorExceptionString(code, message); }

// Only the seven named kinds can be attribute values.
bool attributeTypeMatches(const std::string& type, const OstrelValue& value) {
    static const struct {
        const char* name;
        int32_t kind;
    } kTypes[] = {{"Boolean", U64JSON_BOOLEAN},      {"NumberU64", U64JSON_NUMBER_U64}, {"NumberS64", U64JSON_NUMBER_S64},
                  {"NumberDouble", U64JSON_NUMBER_DOUBLE}, {"String", U64JSON_STRING},  {"Array", U64JSON_ARRAY},
                  {"Object", U64JSON_OBJECT}};
    for (const auto& row : kTypes)
        if (type == row.name)
            return value.getKind() == row.kind;
    return false;
}

void checkAttributes(const MemorySpaceInfo& space, const MemoryAttributes& attributes, const char* nameText,
                     const char* valueText) {
    for (const auto& [name, value] : attributes) {
        auto found = space.attrib.find(name);
        if (found == space.attrib.end())
            refuse(E_unsupported_attribute_name, nameText);
        if (!attributeTypeMatches(found->second.type, value))
            refuse(E_unsupported_attribute_value, valueText);
    }
}

void writeSpace(OstrelU64JsonWriter& writer, const MemorySpaceInfo& space) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    object.writeMember(kSpaceId, space.spaceId);
    object.writeMember(kName, space.name);
    if (!space.description.empty())
        object.writeMember(kDescription, space.description);
    if (space.minAddr != 0)
        object.writeMember(kMinAddr, space.minAddr);
    if (space.maxAddr != ~uint64_t(0))
        object.writeMember(kMaxAddr, space.maxAddr);
    if (space.canonicalMsn != ~uint64_t(0))
        object.writeMember(kCanonicalMsn, space.canonicalMsn);
    if (!space.endianness.empty())
        object.writeMember(kEndianness, space.endianness);
    if (!space.attrib.empty())
        object.member(kAttrib, [&](OstrelU64JsonWriter& w) {
            OstrelU64JsonObjectWriter attrib = w.openObject();
            for (const auto& [name, info] : space.attrib)
                attrib.member(name, [&](OstrelU64JsonWriter& a) {
                    OstrelU64JsonObjectWriter argument = a.openObject();
                    argument.writeMember(kType, info.type);
                    if (!info.description.empty())
                        argument.writeMember(kDescription, info.description);
                    if (info.optional)
                        argument.writeMember(kOptional, true);
                    if (info.hasDefval)
                        argument.writeMember(kDefval, info.defval);
                });
        });
    if (!space.attribDefaults.empty())
        object.member(kAttribDefaults, [&](OstrelU64JsonWriter& w) {
            OstrelU64JsonObjectWriter defaults = w.openObject();
            for (const auto& [name, value] : space.attribDefaults)
                defaults.writeMember(name, value);
        });
    if (space.supportedByteWidths != ~uint64_t(0))
        object.writeMember(kSupportedByteWidths, space.supportedByteWidths);
}

} // namespace

OstrelInstanceMemory::OstrelInstanceMemory(OstrelInstance* instance)
    : defaultSideband_([](const MemorySpaceInfo&, uint64_t, const MemoryAttributes&, const std::vector<std::string>&,
                          std::map<std::string, OstrelValue>&) { return int32_t(E_ok); }) {
    if (instance)
        attachTo(instance);
}

void OstrelInstanceMemory::attachTo(OstrelInstance* instance) {
    instance_ = instance;
    using Handler = void (OstrelInstanceMemory::*)(OstrelU64JsonRequestReader&);
    static const struct {
        const char* name;
        Handler handler;
        const char* description;
    } kFunctions[] = {
        {"memory_getMemorySpaces", &OstrelInstanceMemory::getMemorySpaces,
         "Gets a list of all memory spaces and their static information."},
        {"memory_read", &OstrelInstanceMemory::read,
         "Reads data from the target's memory view of a given memory space. The semantics are 'peek' rather than "
         "'bus read'."},
        {"memory_write", &OstrelInstanceMemory::write,
         "Writes data into the target's memory view of a given memory space. The semantics are poke rather than bus "
         "write."},
        {"memory_translateAddress", &OstrelInstanceMemory::translateAddress,
         "Translates an address of one memory space into an address of another memory space."},
        {"memory_getUsefulAddressTranslations", &OstrelInstanceMemory::getUsefulAddressTranslations,
         "Returns a list of useful address translations that are supported by memory_translateAddress()."},
        {"memory_getSidebandInfo", &OstrelInstanceMemory::getSidebandInfo,
         "Gets sideband information for a specific memory address of a specific memory space."},
    };
    for (const auto& row : kFunctions)
        instance->getDecoder().registerFunction(
            row.name, [this, handler = row.handler](OstrelU64JsonRequestReader& r) { (this->*handler)(r); },
            row.description, "OstrelInstanceMemory");
}

MemorySpaceInfo& OstrelInstanceMemory::addMemorySpace(const std::string& name) {
    auto space = std::make_unique<MemorySpaceInfo>();
    space->spaceId = spaces_.size();
    space->name = name;
    space->read = defaultRead_;
    space->write = defaultWrite_;
    space->sideband = defaultSideband_;
    spaces_.push_back(std::move(space));
    return *spaces_.back();
}

MemorySpaceInfo& OstrelInstanceMemory::space(uint64_t spaceId) {
    if (spaceId >= spaces_.size())
        refuse(E_unknown_memory_space_id, "Unknown memory space id.");
    return *spaces_[spaceId];
}

void OstrelInstanceMemory::getMemorySpaces(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonWriter& writer = request.beginResult();
    OstrelU64JsonArrayWriter array = writer.openArray();
    for (const auto& space : spaces_) {
        writeSpace(writer, *space);
        array.count();
    }
}

OstrelInstanceMemory::Access OstrelInstanceMemory::checkAccess(OstrelU64JsonRequestReader& request, bool reading) {
    Access access{};
    access.space = &space(readArgument<uint64_t>(request, kSpaceId));
    access.address = readArgument<uint64_t>(request, kAddress);
    if (access.address < access.space->minAddr || access.address > access.space->maxAddr)
        refuse(E_address_out_of_range, reading ? "address must be within [minAddr...maxAddr]"
                                               : "address should be within [minAddr...maxAddr]");
    access.byteWidth = readArgument<uint64_t>(request, kByteWidth);
    if (access.byteWidth == 0 || (access.byteWidth & (access.byteWidth - 1)) != 0)
        refuse(E_data_size_error, reading ? "byteWidth must be power of 2" : "byteWidth should be power of 2");
    if (access.address % access.byteWidth != 0)
        refuse(E_unaligned_access, "address must be naturally aligned");
    access.count = readArgument<uint64_t>(request, kCount);
    if (access.count == 0)
        refuse(E_data_size_error, reading ? "Count must be non-zero" : "Count should be non-zero");
    // byteWidth * count must neither wrap nor ask for more than one answer can carry.
    if (access.count > kMaxTransferBytes / access.byteWidth)
        refuse(E_data_size_error, "byteWidth * count exceeds the transfer limit of 16 MiB");
    access.words = (access.byteWidth * access.count + 7) / 8;
    access.attributes = readOptionalArgument<MemoryAttributes>(request, kAttrib, {});
    checkAttributes(*access.space, access.attributes, "Unsupported attribute name.", "Unsupported attribute value.");
    return access;
}

void OstrelInstanceMemory::read(OstrelU64JsonRequestReader& request) {
    const Access access = checkAccess(request, true);
    MemoryReadResult result;
    const int32_t code = access.space->read ? access.space->read(*access.space, access.address, access.byteWidth,
                                                                 access.count, access.attributes, result)
                                            : int32_t(E_not_implemented);
    if (code != E_ok)
        refuse(code, "Failed to read memory");
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    object.writeMember(kData, result.data);
    if (!result.error.empty())
        object.writeMember(kError, result.error);
}

void OstrelInstanceMemory::write(OstrelU64JsonRequestReader& request) {
    const Access access = checkAccess(request, false);
    const std::vector<uint64_t> data = readArgument<std::vector<uint64_t>>(request, kData);
    // The delegate takes N words whatever was sent: fewer is refused, more are not looked at.
    if (data.size() < access.words)
        refuse(E_data_size_error, "data holds fewer words than byteWidth * count needs");
    std::vector<uint64_t> error;
    const int32_t code = access.space->write ? access.space->write(*access.space, access.address, access.byteWidth,
                                                                   access.count, access.attributes, data.data(), error)
                                             : int32_t(E_not_implemented);
    if (code != E_ok)
        refuse(code, "Failed to read memory");
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    if (!error.empty())
        object.writeMember(kError, error);
}

void OstrelInstanceMemory::translateAddress(OstrelU64JsonRequestReader& request) {
    const uint64_t spaceId = readArgument<uint64_t>(request, kSpaceId);
    const uint64_t outSpaceId = readArgument<uint64_t>(request, kOutSpaceId);
    MemorySpaceInfo& in = space(spaceId);
    space(outSpaceId);
    const uint64_t address = readArgument<uint64_t>(request, kAddress);
    if (address < in.minAddr || address > in.maxAddr)
        refuse(E_address_out_of_range, "address should be within [minAddr...maxAddr]");
    for (const SupportedAddressTranslation& translation : translations_) {
        if (translation.inSpaceId != spaceId || translation.outSpaceId != outSpaceId)
            continue;
        std::vector<uint64_t> addresses;
        const int32_t code = translation.translate ? translation.translate(spaceId, address, outSpaceId, addresses)
                                                   : int32_t(E_not_implemented);
        if (code != E_ok)
            refuse(code, "Failed to translate address");
        OstrelU64JsonObjectWriter object = request.beginResult().openObject();
        object.writeMember(kAddress, addresses);
        return;
    }
    refuse(E_unsupported_translation, "Unsupported translation.");
}

void OstrelInstanceMemory::getUsefulAddressTranslations(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonWriter& writer = request.beginResult();
    OstrelU64JsonArrayWriter array = writer.openArray();
    for (const SupportedAddressTranslation& translation : translations_) {
        OstrelU64JsonObjectWriter object = writer.openObject();
        object.writeMember(kInSpaceId, translation.inSpaceId);
        object.writeMember(kOutSpaceId, translation.outSpaceId);
        object.writeMember(kDescription, translation.description);
        object.close();
        array.count();
    }
}

void OstrelInstanceMemory::getSidebandInfo(OstrelU64JsonRequestReader& request) {
    const uint64_t spaceId = readArgument<uint64_t>(request, kSpaceId);
    const uint64_t address = readArgument<uint64_t>(request, kAddress);
    const MemoryAttributes attributes = readOptionalArgument<MemoryAttributes>(request, kAttrib, {});
    std::vector<std::string> names;
    if (request.params().findMember(kRequest)) {
        try {
            OstrelU64JsonArrayReader array = request.params().reader().openArray();
            for (uint64_t i = 0; i < array.count(); ++i)
                names.push_back(array.reader().readString());
        } catch (OstrelErrorTypeMismatch& mismatch) {
            mismatch.setErrorCode(E_argument_type_mismatch);
            mismatch.setMemberName("request");
            throw;
        }
    }
    MemorySpaceInfo& target = space(spaceId);
    if (address < target.minAddr || address > target.maxAddr)
        refuse(E_address_out_of_range, "The address is out of range");
    checkAttributes(target, attributes, "Invalid attribute.", "Invalid attribute.");
    std::map<std::string, OstrelValue> result;
    const int32_t code = target.sideband ? target.sideband(target, address, attributes, names, result) : int32_t(E_ok);
    if (code != E_ok)
        refuse(code, "Failed to get sideband info.");
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    for (const auto& [name, value] : result)
        object.writeMember(name, value);
}

} // namespace ostrel::r0main
