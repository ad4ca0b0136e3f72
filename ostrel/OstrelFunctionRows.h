#pragma once
// Functions of an add-on as rows {name, handler, description, arguments, errors, retval}: one loop
// registers them in row order and writes each description as the JSON text clients read back.

#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelUtilities.h"

#include <sstream>
#include <string>
#include <vector>

namespace ostrel::r0main {

struct FunctionArgumentRow {
    const char* name;
    const char* type;
    bool optional;
    const char* description;
    const char* defval = nullptr;  // JSON text of the default, or null
};

template <class AddOn>
struct AddOnFunctionRow {
    const char* name;
    void (AddOn::*handler)(OstrelU64JsonRequestReader&);
    const char* description;
    std::vector<FunctionArgumentRow> args;
    std::vector<const char*> errors;
    const char* retvalType;
    const char* retvalDescription;
};

// Members in the order clients see them: description, args (description, optional, defval,
// type), errors, retval (description, type).
template <class AddOn>
std::string functionRowText(const AddOnFunctionRow<AddOn>& row) {
    std::ostringstream text;
    text << "{\"description\":" << writeJsonString(row.description) << ",\"args\":{";
    const char* separator = "";
    for (const FunctionArgumentRow& arg : row.args) {
        text << separator << writeJsonString(arg.name) << ":{\"description\":" << writeJsonString(arg.description)
             << (arg.optional ? ",\"optional\":true" : "");
        if (arg.defval)
            text << ",\"defval\":" << arg.defval;
        text << ",\"type\":" << writeJsonString(arg.type) << "}";
        separator = ",";
    }
    text << "},\"errors\":[";
    separator = "";
    for (const char* error : row.errors) {
        text << separator << writeJsonString(error);
        separator = ",";
    }
    text << "],\"retval\":{\"description\":" << writeJsonString(row.retvalDescription)
         << ",\"type\":" << writeJsonString(row.retvalType) << "}}";
    return text.str();
}

template <class AddOn, size_t N>
void registerFunctionRows(OstrelFunctionDecoder& decoder, AddOn* addOn, const AddOnFunctionRow<AddOn> (&rows)[N],
                          const char* className) {
    for (const AddOnFunctionRow<AddOn>& row : rows)
        decoder.registerFunction(addOn, row.name, row.handler, functionRowText(row), className);
}

} // namespace ostrel::r0main
