// Bit-field assignment lists such as "dst[7:4] = src[3:0], flag = 1" from parameters.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "framework/component/FieldExpression.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    std::ostringstream errors;
    std::vector<zt::FieldAssignment> assignments;
    zt::parseFieldAssignmentList(errors, text, assignments);
    zt::FieldRef field;
    zt::parseFieldRef(errors, text, field);
    zt::FieldAssignment assignment;
    zt::parseFieldAssignment(errors, text, assignment);
    zt::scanFieldRef(text, 0, text.size());
    return 0;
}
