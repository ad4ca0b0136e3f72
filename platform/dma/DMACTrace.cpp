#include "platform/dma/DMAC.h"

namespace qz_dx630 {

namespace {

TraceFieldRow u8(const char* name, const char* description) { return {name, description, 1, false, {}}; }
TraceFieldRow u32(const char* name, const char* description) { return {name, description, 4, false, {}}; }
TraceFieldRow flag(const char* name, const char* description) { return {name, description, 1, true, {}}; }

const char* const kChannelIssuing = "Channel issuing instruction.";

TraceFieldRow channelNumber() { return u8("channel_number", "Channel making transaction."); }
TraceFieldRow issuing() { return u8("channel_number", kChannelIssuing); }
TraceFieldRow eventOpcode() {
    return {"opcode", "Opcode of the attempted instruction.", 4, false, {{14, "DMASEV"}, {18, "DMAWFE"}}};
}

std::vector<TraceFieldRow> accessFields(bool completed) {
    std::vector<TraceFieldRow> f = {channelNumber(), u32("address", "Address of transaction."),
                                    u8("width_in_bytes", "Width in bytes."),
                                    u8("acache", "The ACACHE value expanded to four bits."),
                                    u8("aprot", "The APROT value.")};
    if (completed) {
        f.push_back({"data", "The data.", 8, false, {}});
        f.push_back(flag("error", "The transaction produced an error."));
    }
    return f;
}

std::vector<TraceFieldRow> transferFields(const char* addressName, const char* addressDescription) {
    return {issuing(), u32(addressName, addressDescription), u8("transfer_size_in_bytes", "Transfer size in bytes."),
            u8("number_of_beats", "Number of beats to transfer."),
            flag("increment_addr", "Whether to increment the address or not.")};
}

std::vector<TraceSourceRow> build() {
    const char* const nsEventError =
        " in the Non-secure state attempted to execute either a DMAWFE to wait for a secure event or DMASEV to create "
        "a secure event or secure interrupt.";
    static const std::string channelError = std::string("Channel thread") + nsEventError;
    static const std::string managerError = std::string("Manager thread") + nsEventError;
    std::vector<TraceSourceRow> rows = {
        {"start_channel_read", "Start of a channel read.", accessFields(false)},
        {"channel_read", "A completed channel read.", accessFields(true)},
        {"start_channel_write", "Start of a channel write.", accessFields(false)},
        {"channel_write", "A completed channel write.", accessFields(true)},
        {"inst_dmamov",
         "DMAMOV instruction.",
         {issuing(),
          {"register",
           "Register being moved to.",
           1,
           false,
           {{0, "DSR"}, {1, "DPC"}, {2, "DCP"}, {3, "CSR"}, {4, "CPC"}, {5, "SAR"}, {6, "CCR"}, {7, "DAR"},
            {8, "LC0"}, {9, "LC1"}}},
          u32("data", "Data moved.")}},
        {"inst_dmanop", "DMANOP instruction executed by channel.", {issuing()}},
        {"inst_dmanop_manager", "DMANOP instruction executed by manager.", {}},
        {"inst_dmasev", "DMASEV instruction.", {issuing(), u8("irq_number", "IRQ number.")}},
        {"inst_dmasev_manager", "DMASEV instruction executed by manager.", {u8("irq_number", "IRQ number.")}},
        {"inst_dmawfe",
         "DMAWFE instruction.",
         {issuing(), u8("pending_event_found", "The DMAWFE doesn't wait as event is already signaled.")}},
        {"inst_dmawfe_manager", "DMAWFE instruction executed by manager.", {}},
        {"ch_evnt_err",
         channelError.c_str(),
         {u8("channel_number", "Channel attempting to execute the DMAWFE/DMASEV instruction."),
          u8("irq_number", "Event-interrupt number."), eventOpcode()}},
        {"ch_evnt_err_unimplemented_irq",
         "Channel thread attempted to execute either a DMAWFE or DMASEV, but specified an event number out of range "
         "of the configuration.",
         {u8("channel_number", "Channel attempting to execute the DMAWFE/DMASEV instruction."),
          u8("irq_number", "Event-interrupt number."), u8("p_max_irq", "Configured number of events."),
          eventOpcode()}},
        {"mgr_evnt_err", managerError.c_str(), {u8("irq_number", "Event-interrupt number."), eventOpcode()}},
        {"inst_dmald", "DMALD instruction.", transferFields("source_address", "Source address.")},
        {"inst_dmast", "DMAST instruction.", transferFields("destination_address", "Destination address.")},
        {"inst_dmago",
         "DMAGO instruction.",
         {issuing(), u32("pc", "Program counter."), flag("cns", "The thread in non-secure.")}},
        {"inst_dmago_no_go",
         "DMAGO instruction failed.",
         {issuing(),
          {"why",
           "Why failed",
           1,
           false,
           {{0, "Non-secure manager thread tried to launch thread as secure."},
            {1, "Channel number out of range."},
            {2, "Thread not stopped."}}}}},
        {"inst_dmaend", "DMAEND instruction executed by manager thread.", {}},
        {"inst_dmakill", "DMAKILL instruction executed by manager thread.", {}},
        {"inst_dmalp",
         "DMALP instruction executed by channel, loads 'iterations' into the loop counter.",
         {issuing(), u8("loop_counter", "Which loop counter."),
          u8("iterations", "The value to load into the loop counter.")}},
        {"inst_instruction_not_implemented",
         "Instruction is not implemented by the model.",
         {{"which", "Which instruction is not modelled.", 1, false, {{0, "DMAWFP"}, {1, "DMALDP"}}}}},
        {"exec_channel_instruction",
         "About to execute a channel instruction.",
         {u8("channel", "Channel about to execute instruction."),
          {"opcode",
           "Opcode about to be executed.",
           4,
           false,
           {{0, "DMAADDH"}, {1, "DMAADNH"}, {2, "DMAEND"}, {3, "DMAKILL"}, {4, "DMAFLUSHP"}, {6, "DMALD"},
            {7, "DMALDP"}, {8, "DMALP"}, {9, "DMALPEND"}, {10, "DMAMOV"}, {11, "DMANOP"}, {13, "DMARMB"},
            {14, "DMASEV"}, {15, "DMAST"}, {16, "DMASTP"}, {17, "DMASTZ"}, {18, "DMAWFE"}, {19, "DMAWFP"},
            {20, "DMAWMB"}, {21, "DMALPFE"}}}}},
        {"exec_manager_instruction",
         "About to execute a manager instruction.",
         {{"opcode",
           "Opcode about to be executed.",
           4,
           false,
           {{2, "DMAEND"}, {3, "DMAKILL"}, {11, "DMANOP"}, {5, "DMAGO"}, {14, "DMASEV"}, {18, "DMAWFE"}}}}},
        {"fetch_instruction_byte",
         "A byte was fetched for an instruction, this could include extra arguments fetched for multi-byte "
         "instructions.",
         {flag("ns", "NS state of access."), u32("address", "Address of access."), flag("ok", "Was the access OK?"),
          u8("data", "Data returned if OK.")}},
    };
    return rows;
}

} // namespace

const std::vector<TraceSourceRow>& traceSources() {
    static const std::vector<TraceSourceRow> rows = build();
    return rows;
}

} // namespace qz_dx630
