// The library reaches SystemC through the timing components; a test program that never starts a
// kernel still needs the entry point SystemC's library refers to. Tests that run a kernel define
// their own, which keeps this one out of the link.
extern "C" int sc_main(int, char**) { return 0; }
