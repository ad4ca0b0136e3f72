// A shared library that is no plug-in: it exports neither entry point.
extern "C" __attribute__((visibility("default"))) int notAPlugin() { return 1; }
