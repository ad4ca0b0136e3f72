#include "ostrel/OstrelMessage.h"

namespace ostrel::r0main {

OstrelInterface::~OstrelInterface() = default;
OstrelProxyInterface::~OstrelProxyInterface() = default;

} // namespace ostrel::r0main
