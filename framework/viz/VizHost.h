#pragma once
// Reading the export layer's numeric settings from the environment.

namespace viz {

// atoi leniency: leading digits only, 0 for a word; `fallback` when absent.
int envInt(const char* name, int fallback);

} // namespace viz
