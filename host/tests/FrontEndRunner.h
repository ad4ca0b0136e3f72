#pragma once
// Runs the front end as a user does: a child process with its own output, optionally
// interrupted with Ctrl-C once a text has appeared, and killed if it does not end in time.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace host_test {

struct FrontEndResult {
    int status = -1;  // the exit status, 128 + the signal when one ended it, -1 when it hung
    std::string out;
    std::string err;
};

struct FrontEndRun {
    std::vector<std::string> arguments;
    // Ctrl-C once standard output holds this text; empty: never.
    std::string interruptAfter;
    double seconds = 30;
    std::string workingDirectory;
    std::vector<std::string> environment;  // NAME=VALUE added to the child's environment
    // The library around the stand-in top with its memory at address 0; else the real platform.
    bool testPlatform = true;
};

inline FrontEndResult runFrontEnd(const FrontEndRun& request);

inline FrontEndResult runFrontEnd(std::vector<std::string> arguments, std::string interruptAfter = "") {
    FrontEndRun request;
    request.arguments = std::move(arguments);
    request.interruptAfter = std::move(interruptAfter);
    return runFrontEnd(request);
}

inline FrontEndResult runFrontEnd(const FrontEndRun& request) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!request.workingDirectory.empty() && chdir(request.workingDirectory.c_str()) != 0)
            _exit(127);
        for (const std::string& setting : request.environment)
            putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> argv{const_cast<char*>(TOVO_HOST_PATH)};
        if (request.testPlatform) {
            argv.push_back(const_cast<char*>("--library"));
            argv.push_back(const_cast<char*>(TOVO_TEST_LIBRARY));
        }
        for (const std::string& argument : request.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    FrontEndResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(request.seconds);
    bool interrupted = false, killed = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            killed = true;
        }
        if (poll(fds, 2, 50) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            }
        }
        if (!interrupted && !request.interruptAfter.empty() &&
            result.out.find(request.interruptAfter) != std::string::npos) {
            kill(child, SIGINT);
            interrupted = true;
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (killed)
        result.status = -1;
    else if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

} // namespace host_test
