#pragma once
// The release number the build stamps on product-versioned targets and components.

namespace zt {

constexpr const char kProductVersion[] = "4.0.0";

} // namespace zt
