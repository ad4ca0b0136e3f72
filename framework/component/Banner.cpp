#include "framework/component/Banner.h"

#include <cstring>

#ifndef TOVO_BANNER_VERSION
#define TOVO_BANNER_VERSION "4.0.0"
#endif

namespace zt {

namespace {

constexpr std::size_t kExtensionSize = 101;

// Found and overwritten in the finished library by a packaging tool, so it must stay in the
// binary as it is and be read through a volatile access rather than folded at compile time.
[[gnu::used]] volatile const char kVersionExtensionField[kExtensionSize + 1] =
    "MARKER_____VEREXT_____PATCH_TOOL__DO_NOT_CHANGE!_____________________________________________________";
static_assert(sizeof(kVersionExtensionField) == kExtensionSize + 1, "marker must fill the field");

} // namespace

std::string buildDate()
{
    std::string date = __DATE__; // "Mmm dd yyyy" with a space-padded day
    if (date.size() > 4 && date[4] == ' ') date[4] = '0';
    return date;
}

std::string versionText() { return TOVO_BANNER_VERSION; }

std::string decodeVersionExtension(const char* field)
{
    if (std::strncmp(field, "MARKER", 6) == 0) return std::string();
    return std::string(field, strnlen(field, kExtensionSize));
}

std::string versionExtension()
{
    char copy[kExtensionSize + 1] = {};
    for (std::size_t i = 0; i < kExtensionSize; ++i) copy[i] = kVersionExtensionField[i];
    return decodeVersionExtension(copy);
}

std::string legalNotice()
{
    const std::string date = buildDate();
    return "Copyright 2024-" + date.substr(date.size() - 4) +
           " the Tovo4_RD_Halvard developers. All rights reserved.\n"
           "Use of this model is subject to the terms of its licence agreement.";
}

std::string productBanner()
{
    return "Zararad [" + versionText() + " (" + buildDate() + ")]\n" + legalNotice() + "\n";
}

std::string platformTitleLine(const std::string& title, const std::string& version, bool platformFlag,
                              const std::string& dateText, const std::string& extension)
{
    std::string line = "Zararad\n\n" + title + " " + version;
    if (!extension.empty()) line += " " + extension;
    if (platformFlag) line += " - Win32";
    if (!dateText.empty()) line += "  (" + (dateText == "default" ? buildDate() : dateText) + ")";
    return line;
}

std::string platformTitleLine(const std::string& title, const std::string& version, bool platformFlag,
                              const std::string& dateText)
{
    return platformTitleLine(title, version, platformFlag, dateText, versionExtension());
}

std::string validationBanner(const std::string& title, const std::string& version, bool platformFlag,
                             const std::string& dateText)
{
    return platformTitleLine(title, version, platformFlag, dateText) + "\n" + legalNotice() + "\n\n";
}

} // namespace zt
