#include "ostrel/ParameterValueText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ostrel::r0main {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digitValue(char c) {
    const unsigned char u = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return 99;
}

// limbs = limbs * factor + addend, 32-bit limbs, low first.
void multiplyAdd(std::vector<uint32_t>& limbs, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs) {
        const uint64_t product = uint64_t(limb) * factor + carry;
        limb = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry)
        limbs.push_back(static_cast<uint32_t>(carry));
}

void shiftLeft(std::vector<uint32_t>& limbs, unsigned bits) {
    limbs.insert(limbs.begin(), bits / 32, 0u);
    bits %= 32;
    if (!bits)
        return;
    uint32_t carry = 0;
    for (uint32_t& limb : limbs) {
        const uint32_t next = limb >> (32 - bits);
        limb = (limb << bits) | carry;
        carry = next;
    }
    if (carry)
        limbs.push_back(carry);
}

} // namespace

OstrelErrorCode parseBigInteger(const std::string& text, bool unsignedOnly, std::vector<uint64_t>& words) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            if (unsignedOnly)
                return E_invalid_numeric_value;
            negative = true;
        }
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'b' || text[i + 1] == 'B')) {
        base = 2;
        i += 2;
    } else if (i < n && text[i] == '0') {
        base = 8;
    }
    std::vector<uint32_t> limbs;
    size_t digits = 0;
    for (; i < n; ++i, ++digits) {
        const int digit = digitValue(text[i]);
        if (digit >= static_cast<int>(base))
            break;
        multiplyAdd(limbs, base, static_cast<uint32_t>(digit));
    }
    if (base == 10 && digits > 0 && i < n) {
        static const char kSuffixes[] = "kmgtp";
        if (const char* suffix = std::strchr(kSuffixes, std::tolower(static_cast<unsigned char>(text[i])));
            suffix && *suffix) {
            shiftLeft(limbs, static_cast<unsigned>(10 * (suffix - kSuffixes + 1)));
            ++i;
        }
    }
    while (i < n && isSpace(text[i]))
        ++i;
    if (i != n)
        return E_invalid_numeric_value;
    while (!limbs.empty() && limbs.back() == 0)
        limbs.pop_back();
    if (limbs.empty())
        limbs.push_back(0);
    const bool isZero = limbs.size() == 1 && limbs[0] == 0;
    negative = negative && !isZero;
    if (negative) {
        if (limbs.back() & 0x80000000u)
            limbs.push_back(0);
        uint64_t carry = 1;
        for (uint32_t& limb : limbs) {
            const uint64_t sum = uint64_t(uint32_t(~limb)) + carry;
            limb = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
    }
    words.clear();
    for (size_t k = 0; k < limbs.size(); k += 2) {
        const uint64_t low = limbs[k];
        uint64_t high;
        if (k + 1 < limbs.size())
            high = limbs[k + 1];
        else
            high = negative && (limbs[k] & 0x80000000u) ? 0xFFFFFFFFu : 0;
        words.push_back(low | (high << 32));
    }
    return E_ok;
}

OstrelErrorCode parseNumericValueText(const std::string& text, const ResourceInfo& info, std::string& name,
                                      OstrelValue& value) {
    name = info.name;
    for (const EnumElementInfo& element : info.enums)
        if (element.symbol == text) {
            const OstrelValue& v = element.value;
            if (v.getKind() == U64JSON_STRING)
                value = v;
            else if (v.getKind() == U64JSON_U64_ARRAY)
                value = v;
            else
                value = OstrelValue::u64Array({v.getNumber()});
            return E_ok;
        }
    if (info.type == "string") {
        value = OstrelValue::string(text);
        return E_ok;
    }
    if (info.type == "numericFp") {
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        const double number = std::strtod(begin, &end);
        if (end == begin || *end != '\0' || static_cast<size_t>(end - begin) != text.size())
            return E_invalid_numeric_value;
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        value = OstrelValue::u64Array({bits});
        return E_ok;
    }
    std::vector<uint64_t> words;
    if (OstrelErrorCode code = parseBigInteger(text, info.type != "numericSigned", words); code != E_ok)
        return code;
    value = OstrelValue::u64Array(words);
    return E_ok;
}

} // namespace ostrel::r0main
