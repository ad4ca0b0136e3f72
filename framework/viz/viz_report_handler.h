#pragma once
// Every diagnostic of the export layer goes through one report handler, which formats the
// text and hands it to SystemC's report handler; SystemC's actions decide what follows.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#ifndef SC_INCLUDE_DYNAMIC_PROCESSES
#define SC_INCLUDE_DYNAMIC_PROCESSES
#endif
#include <systemc>

#define VIZ_PRINTF(fmtIndex) __attribute__((format(printf, fmtIndex, fmtIndex + 1)))

namespace viz {

extern const char VIZ_ID_QZ_DEPRECATION[];

class viz_report_handler_if {
public:
    virtual int set_verbosity_level(int level) = 0;
    virtual int get_verbosity_level() = 0;
    // Shown from verbosity level 200 on; nothing is formatted below it.
    virtual void report_info(const char* id, const char* file, int line, const char* fmt, ...) VIZ_PRINTF(5) = 0;
    virtual void report_info_verb(int verbosity, const char* id, const char* file, int line, const char* fmt, ...)
        VIZ_PRINTF(6) = 0;
    virtual void report_warning(const char* id, const char* file, int line, const char* fmt, ...) VIZ_PRINTF(5) = 0;
    virtual void report_error(const char* id, const char* file, int line, const char* fmt, ...) VIZ_PRINTF(5) = 0;
    virtual void report_fatal(const char* id, const char* file, int line, const char* fmt, ...) VIZ_PRINTF(5) = 0;
    virtual ~viz_report_handler_if();
};

class viz_report_handler : public viz_report_handler_if {
public:
    // Applies the reporting settings of the environment; starts the asynchronous printer
    // when asked for.
    viz_report_handler();
    ~viz_report_handler() override;
    viz_report_handler(const viz_report_handler&) = delete;
    viz_report_handler& operator=(const viz_report_handler&) = delete;

    int set_verbosity_level(int level) override;
    int get_verbosity_level() override;
    void report_info(const char* id, const char* file, int line, const char* fmt, ...) override VIZ_PRINTF(5);
    void report_info_verb(int verbosity, const char* id, const char* file, int line, const char* fmt, ...) override
        VIZ_PRINTF(6);
    void report_warning(const char* id, const char* file, int line, const char* fmt, ...) override VIZ_PRINTF(5);
    void report_error(const char* id, const char* file, int line, const char* fmt, ...) override VIZ_PRINTF(5);
    void report_fatal(const char* id, const char* file, int line, const char* fmt, ...) override VIZ_PRINTF(5);

    struct report_t {
        std::unique_ptr<sc_core::sc_report> report; // null: stop marker
        sc_core::sc_actions actions;
    };
    class AsyncPrinter;

private:
    std::unique_ptr<AsyncPrinter> printer_;
};

// The process's one handler, configured on first use.
viz_report_handler_if* viz_get_default_report_handler();

// Prints every SystemC report that passes the filters on a thread of its own; throw, stop and
// abort still act at once in the reporting thread.
class viz_report_handler::AsyncPrinter {
public:
    explicit AsyncPrinter(size_t capacity);
    ~AsyncPrinter();
    void enqueue(const sc_core::sc_report& report, const sc_core::sc_actions& actions);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::deque<report_t> queue_;
    size_t capacity_;
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace viz
