// The test library's top: the small stand-in platform with a memory at address 0, for tests of
// the host, the debug server and the call log that need a memory to read and write.
#include "platform/testtop/TestTop.h"

zt::ComponentFactory* makeTopFactory() { return platform::makeTestTopFactory(); }
