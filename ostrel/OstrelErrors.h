#pragma once
// Result codes of every Ostrel call and the exceptions that carry them inside the library.

#include <cstdint>
#include <exception>
#include <string>

namespace ostrel::r0main {

// One row per named code: the enumeration and the name table come from the same list.
#define OSTREL_ERROR_CODES(X)                                  \
    X(E_ok, 0x0)                                               \
    X(E_no_response_yet, 0x1)                                  \
    X(E_unknown_instance_id, 0xE100)                           \
    X(E_unknown_resource_id, 0xE101)                           \
    X(E_data_size_error, 0xE102)                               \
    X(E_unknown_memory_space_id, 0xE103)                       \
    X(E_unknown_event_source, 0xE104)                          \
    X(E_unknown_event_field, 0xE105)                           \
    X(E_unknown_event_stream_id, 0xE106)                       \
    X(E_unknown_disassembly_mode, 0xE107)                      \
    X(E_unknown_callback_instance_id, 0xE108)                  \
    X(E_syncEc_mode_not_supported, 0xE109)                     \
    X(E_counter_mode_not_supported, 0xE10A)                    \
    X(E_unknown_file_descriptor, 0xE10B)                       \
    X(E_invalid_context, 0xE10C)                               \
    X(E_unknown_sync_level, 0xE10D)                            \
    X(E_invalid_instName, 0xE10E)                              \
    X(E_instance_already_registered, 0xE10F)                   \
    X(E_function_not_supported_by_instance, 0xE110)            \
    X(E_unsupported_argument_name, 0xE111)                     \
    X(E_unsupported_argument_value, 0xE112)                    \
    X(E_address_out_of_range, 0xE113)                          \
    X(E_unknown_resource_group, 0xE114)                        \
    X(E_unknown_event_source_id, 0xE115)                       \
    X(E_io_error, 0xE116)                                      \
    X(E_unknown_image_format, 0xE117)                          \
    X(E_image_format_error, 0xE118)                            \
    X(E_error_opening_file, 0xE119)                            \
    X(E_missing_mandatory_argument, 0xE11A)                    \
    X(E_not_supported_for_event_source, 0xE11B)                \
    X(E_not_a_counter, 0xE11C)                                 \
    X(E_unaligned_access, 0xE11D)                              \
    X(E_unsupported_attribute_name, 0xE11E)                    \
    X(E_unsupported_attribute_value, 0xE11F)                   \
    X(E_unsupported_attribute_combination, 0xE120)             \
    X(E_unsupported_breakpoint_type, 0xE121)                   \
    X(E_unsupported_argument_combination, 0xE122)              \
    X(E_invalid_rwMode, 0xE123)                                \
    X(E_unknown_breakpoint_id, 0xE124)                         \
    X(E_unsupported_translation, 0xE125)                       \
    X(E_unit_not_supported, 0xE126)                            \
    X(E_unknown_function_name, 0xE127)                         \
    X(E_writing_init_time_parameter, 0xE128)                   \
    X(E_not_connected, 0xE129)                                 \
    X(E_index_out_of_range, 0xE12A)                            \
    X(E_unknown_table_id, 0xE12B)                              \
    X(E_argument_type_mismatch, 0xE12C)                        \
    X(E_not_supported_while_instance_is_blocked, 0xE12D)       \
    X(E_unsupported_mode, 0xE12E)                              \
    X(E_unknown_instance_name, 0xE12F)                         \
    X(E_connection_refused, 0xE130)                            \
    X(E_timeout, 0xE131)                                       \
    X(E_unknown_hostname, 0xE132)                              \
    X(E_socket_error, 0xE133)                                  \
    X(E_thread_error, 0xE134)                                  \
    X(E_not_compatible, 0xE135)                                \
    X(E_already_connected, 0xE136)                             \
    X(E_error_reading_write_only_resource, 0xE137)             \
    X(E_error_writing_read_only_resource, 0xE138)              \
    X(E_error_reading_resource, 0xE139)                        \
    X(E_error_writing_resource, 0xE13A)                        \
    X(E_not_implemented, 0xE13B)                               \
    X(E_operation_interrupted, 0xE13C)                         \
    X(E_error_setting_breakpoint, 0xE13D)                      \
    X(E_error_deleting_breakpoint, 0xE13E)                     \
    X(E_error_creating_event_stream, 0xE13F)                   \
    X(E_error_enabling_event_stream, 0xE140)                   \
    X(E_error_disabling_event_stream, 0xE141)                  \
    X(E_error_memory_abort, 0xE142)                            \
    X(E_approximation, 0xE143)                                 \
    X(E_value_not_available, 0xE144)                           \
    X(E_current_thread_does_not_have_a_message_queue, 0xE145)  \
    X(E_server_already_running, 0xE146)                        \
    X(E_server_not_running, 0xE147)                            \
    X(E_error_loading_dso, 0xE148)                             \
    X(E_invalid_plugin, 0xE149)                                \
    X(E_plugin_already_loaded, 0xE14A)                         \
    X(E_error_writing_read_only_cell, 0xE14B)                  \
    X(E_invalid_breakpoint_condition, 0xE14C)                  \
    X(E_full_reset_not_supported, 0xE14D)                      \
    X(E_simulation_running, 0xE14E)                            \
    X(E_function_already_registered, 0xE14F)                   \
    X(E_event_source_already_registered, 0xE150)               \
    X(E_error_saving_checkpoint, 0xE151)                       \
    X(E_error_restoring_checkpoint, 0xE152)                    \
    X(E_unsupported_option_name, 0xE153)                       \
    X(E_unsupported_option_value, 0xE154)                      \
    X(E_unsupported_option_combination, 0xE155)                \
    X(E_stepping_blocked, 0xE156)                              \
    X(E_unknown_resource_name, 0xE157)                         \
    X(E_unknown_event_buffer_id, 0xE158)                       \
    X(E_syntax_error, 0xE159)                                  \
    X(E_help_message, 0xE160)                                  \
    X(E_internal_error, 0xEF00)                                \
    X(E_type_mismatch, 0xEF10)                                 \
    X(E_unknown_member, 0xEF11)                                \
    X(E_json_parse_error, 0xEF12)                              \
    X(E_invalid_numeric_value, 0xEF13)                         \
    X(E_internal, 0x10000000)                                  \
    X(E_internal_max, 0x1FFFFFFF)                              \
    X(E_u64json_encoding_error, -0xB0)                         \
    X(E_malformatted_request, -0xB1)                           \
    X(E_malformatted_response, -0xB2)

#define OSTREL_ERROR_ENUMERATOR(name, value) name = value,
enum OstrelErrorCode : int32_t { OSTREL_ERROR_CODES(OSTREL_ERROR_ENUMERATOR) };
#undef OSTREL_ERROR_ENUMERATOR

// The code's identifier, or "(unknown error code)".
const char* getOstrelErrorCodeName(int32_t code);
// The identifier, or the number of a code without one ("(unknown error code 0x%04llx)").
std::string getOstrelErrorCodeText(int32_t code);

class OstrelErrorException : public std::exception {
public:
    explicit OstrelErrorException(int32_t code) : code_(code) {}
    OstrelErrorException(const OstrelErrorException& other) : std::exception(other), code_(other.code_) {}
    OstrelErrorException& operator=(const OstrelErrorException&) = delete;
    ~OstrelErrorException() override;

    // Built on the first call and kept: later changes of the message do not show.
    const char* what() const noexcept override;
    virtual std::string getMessage() const { return {}; }
    virtual void setMessage(const std::string&) {}
    virtual std::string getData() const { return {}; }
    virtual std::string getCall() const { return {}; }
    // The one-line form: code, then ": message", " (data=...)", " (call=...)" when present.
    virtual std::string toString() const;
    virtual const char* getClassName() const { return "OstrelErrorException"; }

    int32_t getErrorCode() const { return code_; }
    void setErrorCode(int32_t code) { code_ = code; }

private:
    int32_t code_;
    mutable std::string whatCache_;
};

class OstrelErrorExceptionCString : public OstrelErrorException {
public:
    // The message is a literal of the thrower; it is not copied.
    OstrelErrorExceptionCString(int32_t code, const char* message) : OstrelErrorException(code), message_(message) {}
    std::string getMessage() const override { return message_ ? message_ : ""; }
    const char* getClassName() const override { return "OstrelErrorExceptionCString"; }

private:
    const char* message_;
};

class OstrelErrorExceptionString : public OstrelErrorException {
public:
    OstrelErrorExceptionString(int32_t code, std::string message, std::string data = {})
        : OstrelErrorException(code), message_(std::move(message)), data_(std::move(data)) {}
    std::string getMessage() const override { return message_; }
    void setMessage(const std::string& message) override { message_ = message; }
    std::string getData() const override { return data_; }
    const char* getClassName() const override { return "OstrelErrorExceptionString"; }
    // The data becomes {name:"<name>"}, the name quoted and escaped as a JSON string.
    void setMemberName(const std::string& name);

private:
    std::string message_;
    std::string data_;
};

#define OSTREL_STRING_EXCEPTION(Class, defaultCode)                                                  \
    class Class : public OstrelErrorExceptionString {                                               \
    public:                                                                                         \
        explicit Class(std::string message, int32_t code = defaultCode)                             \
            : OstrelErrorExceptionString(code, std::move(message)) {}                               \
        const char* getClassName() const override { return #Class; }                                \
    };
OSTREL_STRING_EXCEPTION(OstrelErrorU64JsonEncodingError, E_u64json_encoding_error)
OSTREL_STRING_EXCEPTION(OstrelErrorTypeMismatch, E_type_mismatch)
OSTREL_STRING_EXCEPTION(OstrelInternalError, E_internal_error)
OSTREL_STRING_EXCEPTION(OstrelErrorJsonParseError, E_json_parse_error)
#undef OSTREL_STRING_EXCEPTION

class OstrelErrorUnknownMember : public OstrelErrorExceptionString {
public:
    explicit OstrelErrorUnknownMember(const std::string& memberName)
        : OstrelErrorExceptionString(E_unknown_member, "Unknown object member.") {
        setMemberName(memberName);
    }
    const char* getClassName() const override { return "OstrelErrorUnknownMember"; }
};

// A JSON string literal of the text: quoted, with quotes, backslashes and control characters escaped.
std::string quoteJsonString(const std::string& text);

} // namespace ostrel::r0main
