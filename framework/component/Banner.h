#pragma once

#include <string>

namespace zt {

// Texts the library identifies itself with; the engine decides when they are shown.

// Build date as "Mmm dd yyyy" (day zero-padded).
std::string buildDate();
std::string versionText();

// Text a packaging tool may patch into the finished library; empty while unpatched.
std::string versionExtension();
// Decodes a patchable field: empty while it still begins with "MARKER", else its text up to
// the first zero byte, at most 101 characters.
std::string decodeVersionExtension(const char* field);

std::string productBanner();
std::string legalNotice();
// dateText: "" for none, "default" for the build date, else the text itself.
std::string platformTitleLine(const std::string& title, const std::string& version, bool platformFlag,
                              const std::string& dateText);
std::string platformTitleLine(const std::string& title, const std::string& version, bool platformFlag,
                              const std::string& dateText, const std::string& extension);
std::string validationBanner(const std::string& title, const std::string& version, bool platformFlag,
                             const std::string& dateText);

} // namespace zt
