#pragma once
// Runs one tool under a supervisor of ours, so that stopping the tool really ends everything it
// started. The supervisor is a small program of ours ("plenwick-tool-supervisor", built and
// installed beside this one, linking only the C library) started with posix_spawn: starting a
// tool never copies this program's address space, whose every page a fork would write-protect
// for all its threads. The supervisor declares itself a child subreaper
// (PR_SET_CHILD_SUBREAPER): a process the tool starts stays below it even after leaving the
// tool's process group or session, and is re-parented to the supervisor when its own parent
// exits. A stop signals the tool's group and every process re-parented to the supervisor, waits
// a grace period, kills what is left, and returns only when the whole tree is gone. A tool that
// exits by itself leaves whatever it started running, as any program would.
//
// One object per run, owned by the thread that started it; not for use from several threads at
// once. The supervisor's location is found once per process (see installedSupervisor).

#include <chrono>
#include <optional>

#include <QString>
#include <string>
#include <system_error>

#include <sys/types.h>

namespace plenwick {

class ToolSupervisor {
public:
    struct Spawn {
        const char* supervisor; // the supervisor program, absolute
        const char* path;       // the tool's executable, absolute
        char* const* argv;      // null-terminated
        char* const* envp;      // null-terminated
        // What the tool gets as its standard input, and the files that receive its standard
        // output and error (descriptors above 2).
        int standardInput;
        int standardOutput;
        int standardError;
        // The most bytes each file takes; what the tool writes beyond is dropped.
        long long keepBytes;
    };

    // The supervisor program: beside the running executable, else in the helper folder an install
    // puts beside its bin folder ("../libexec/plenwick"). Only a program the user can trust counts
    // (TrustedPath); nothing when neither place holds one. Found on first use, safely against
    // concurrent first use, and kept.
    static const std::optional<std::string>& installedSupervisor();
    // The same search for a program that runs from `programFolder`.
    static std::optional<std::string> supervisorFor(const std::string& programFolder);
    // Where the supervisor is looked for first: beside the running program.
    static QString expectedPath();
    // The one sentence that says the supervisor is missing or could not do its work, localised now.
    static QString missingSentence();

    // The category of the errors that say the supervisor itself is missing or could not do its
    // work (as opposed to the tool failing to start): its message tells the user so.
    static const std::error_category& category();

    // Starts the supervisor, which starts the tool in a process group of its own. Returns at once:
    // whether the tool started shows in running(). Throws std::system_error when the system
    // refuses a step, and in category() when the supervisor is missing or cannot be started.
    explicit ToolSupervisor(const Spawn& spawn);
    // A tool still running is stopped without grace.
    ~ToolSupervisor();
    ToolSupervisor(const ToolSupervisor&) = delete;
    ToolSupervisor& operator=(const ToolSupervisor&) = delete;

    // True while the tool is being started or runs. Once it has exited its wait status is kept
    // (waitStatus). Throws std::system_error when the tool could not be started (E2BIG, ENOEXEC,
    // … in the generic category), in category() when the supervisor broke off without starting
    // it, and when the exit status cannot be collected: read as success it could report a tool
    // that failed as one that worked. A supervisor that says nothing keeps this true: the
    // caller's time limit and cancellation end it through stop().
    bool running();
    int waitStatus() const { return m_waitStatus; }

    // Waits up to `interval` for the tool to exit, or to start (less when it does).
    void awaitExit(std::chrono::milliseconds interval) const;

    // Ends the tool and every process below it: asked to terminate, given `grace`, then killed.
    // Returns when nothing of the tree is left. A supervisor that never said the tool started is
    // killed once `grace` has passed.
    void stop(std::chrono::milliseconds grace);

private:
    void collectSupervisor(std::chrono::milliseconds patience);
    // Waits up to `interval` for the supervisor process to end.
    void awaitSupervisor(std::chrono::milliseconds interval) const;
    // Reads the supervisor's first record when it has come within `patience`: true once the tool
    // runs. Throws as running() does when the start failed.
    bool readStart(std::chrono::milliseconds patience);
    void closeAll();

    pid_t m_supervisor = -1;
    int m_control = -1; // our end of the control socket: a message (or its closing) asks for a stop
    int m_report = -1;  // read end: the supervisor's records
    int m_exitNotice = -1;
    bool m_started = false;
    bool m_finished = false;
    int m_waitStatus = 0;
};

} // namespace plenwick
