#include "framework/viz/viz_report_handler.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/OSServices.h"
#include "framework/viz/VizHost.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace viz {

const char VIZ_ID_QZ_DEPRECATION[] = "/VYX/Zararad/deprecated";

namespace {

using namespace sc_core;

constexpr size_t kBufferSize = 1024;
constexpr size_t kLargeBufferSize = 0x110000;

viz_report_handler::AsyncPrinter* g_printer = nullptr;

void asyncHook(const sc_report& report, const sc_actions& actions) {
    g_printer->enqueue(report, actions);
}

// A text that fills the first buffer may be cut: it is formatted again into a large one.
void deliver(sc_severity severity, int verbosity, const char* id, const char* file, int line, const char* fmt,
             va_list args) {
    char buffer[kBufferSize] = {};
    std::vector<char> large;
    const char* text = buffer;
    if (fmt && *fmt) {
        va_list again;
        va_copy(again, args);
        std::vsnprintf(buffer, kBufferSize, fmt, args);
        buffer[kBufferSize - 1] = '\0';
        if (std::char_traits<char>::length(buffer) == kBufferSize - 1) {
            large.assign(kLargeBufferSize, '\0');
            std::vsnprintf(large.data(), kLargeBufferSize, fmt, again);
            large[kLargeBufferSize - 1] = '\0';
            text = large.data();
        }
        va_end(again);
    }
    if (!file)
        file = "(unknown)";
    if (severity == SC_INFO)
        sc_report_handler::report(SC_INFO, id, text, verbosity, file, line);
    else
        sc_report_handler::report(severity, id, text, file, line);
}

} // namespace

viz_report_handler_if::~viz_report_handler_if() {}

viz_report_handler::viz_report_handler() {
    if (envInt("QZ_VIZ_DEPRECATION_WARNINGS", 1) <= 0)
        sc_report_handler::set_actions(VIZ_ID_QZ_DEPRECATION, SC_DO_NOTHING);
    std::string value;
    if (QZEnvironmentVariables::try_get_env("QZ_VIZ_VERBOSITY_LEVEL", value))
        sc_report_handler::set_verbosity_level(envInt("QZ_VIZ_VERBOSITY_LEVEL", 0));
    if (QZEnvironmentVariables::is_env_present("QZ_VIZ_ENABLE_ASYNC_REPORT")) {
        int capacity = envInt("QZ_VIZ_ASYNC_REPORT_MAX_SIZE", 4096);
        printer_ = std::make_unique<AsyncPrinter>(capacity >= 2 ? capacity : 1);
        g_printer = printer_.get();
        sc_report_handler::set_handler(asyncHook);
    }
}

viz_report_handler::~viz_report_handler() {
    sc_report_handler::set_handler(sc_report_handler::default_handler);
    g_printer = nullptr;
    printer_.reset();
    if (sc_report_handler::get_count(VIZ_ID_QZ_DEPRECATION) > 0)
        sc_report_handler::report(
            SC_INFO, VIZ_ID_QZ_DEPRECATION,
            "You can turn off warnings about\n              Zararad deprecated features by placing this method call\n"
            "              as the first statement in your sc_main() function:\n\n"
            "  sc_core::sc_report_handler::set_actions(viz::VIZ_ID_QZ_DEPRECATION, sc_core::SC_DO_NOTHING);\n",
            "gen/viz_report_handler", __LINE__);
}

int viz_report_handler::set_verbosity_level(int level) { return sc_report_handler::set_verbosity_level(level); }

int viz_report_handler::get_verbosity_level() { return sc_report_handler::get_verbosity_level(); }

#define VIZ_DELIVER(severity, verbosity)                                  \
    do {                                                                  \
        va_list args;                                                     \
        va_start(args, fmt);                                              \
        deliver(severity, verbosity, id, file, line, fmt, args);          \
        va_end(args);                                                     \
    } while (0)

void viz_report_handler::report_info(const char* id, const char* file, int line, const char* fmt, ...) {
    if (sc_report_handler::get_verbosity_level() >= SC_MEDIUM)
        VIZ_DELIVER(SC_INFO, SC_MEDIUM);
}

void viz_report_handler::report_info_verb(int verbosity, const char* id, const char* file, int line,
                                          const char* fmt, ...) {
    if (sc_report_handler::get_verbosity_level() >= verbosity)
        VIZ_DELIVER(SC_INFO, verbosity);
}

void viz_report_handler::report_warning(const char* id, const char* file, int line, const char* fmt, ...) {
    VIZ_DELIVER(SC_WARNING, 0);
}

void viz_report_handler::report_error(const char* id, const char* file, int line, const char* fmt, ...) {
    VIZ_DELIVER(SC_ERROR, 0);
}

void viz_report_handler::report_fatal(const char* id, const char* file, int line, const char* fmt, ...) {
    VIZ_DELIVER(SC_FATAL, 0);
}

viz_report_handler_if* viz_get_default_report_handler() {
    static viz_report_handler handler;
    return &handler;
}

viz_report_handler::AsyncPrinter::AsyncPrinter(size_t capacity) : capacity_(capacity) {
    thread_ = std::thread([this] { run(); });
}

viz_report_handler::AsyncPrinter::~AsyncPrinter() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
        notFull_.wait(lock, [this] { return queue_.size() < capacity_ || ended_; });
        if (!ended_)
            queue_.push_back(report_t{nullptr, SC_STOP});
    }
    notEmpty_.notify_one();
    thread_.join();
}

void viz_report_handler::AsyncPrinter::enqueue(const sc_report& report, const sc_actions& actions) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        notFull_.wait(lock, [this] { return queue_.size() < capacity_ || ended_; });
        if (ended_) {
            // Nobody prints any more; waiting for room would block for ever.
            lock.unlock();
            sc_report_handler::default_handler(report, actions);
            return;
        }
        queue_.push_back(report_t{std::make_unique<sc_report>(report), actions});
    }
    notEmpty_.notify_one();
    sc_actions rest = actions & ~(SC_DISPLAY | SC_LOG);
    if (rest)
        sc_report_handler::default_handler(report, rest);
}

void viz_report_handler::AsyncPrinter::run() {
    setThreadName("QZ ActiveObject");
    for (bool last = false; !last;) {
        report_t element;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            notEmpty_.wait(lock, [this] { return !queue_.empty(); });
            element = std::move(queue_.front());
            queue_.pop_front();
        }
        notFull_.notify_one();
        last = (element.actions & (SC_THROW | SC_STOP | SC_ABORT)) != 0;
        if (element.report)
            sc_report_handler::default_handler(*element.report, element.actions & (SC_DISPLAY | SC_LOG));
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) {
            // Unloading: what is still queued is dropped.
            ended_ = true;
            queue_.clear();
            return;
        }
        if (last)
            ended_ = true;
    }
    notFull_.notify_all();
    // Reports queued behind the last one would otherwise never be printed: reporters now
    // print in place, and these go out here.
    std::deque<report_t> rest;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rest.swap(queue_);
    }
    for (report_t& element : rest)
        if (element.report)
            sc_report_handler::default_handler(*element.report, element.actions & (SC_DISPLAY | SC_LOG));
}

} // namespace viz
