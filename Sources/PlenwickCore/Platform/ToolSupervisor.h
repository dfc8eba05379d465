#pragma once
// Runs one tool under a supervisor of ours, so that stopping the tool really ends everything it
// started. The supervisor is a forked copy of this program that declares itself a child subreaper
// (PR_SET_CHILD_SUBREAPER): a process the tool starts stays below it even after leaving the
// tool's process group or session, and is re-parented to the supervisor when its own parent
// exits. A stop signals the tool's group and every process re-parented to the supervisor, waits a
// grace period, kills what is left, and returns only when the whole tree is gone. A tool that
// exits by itself leaves whatever it started running, as any program would.
//
// The supervisor runs no code of this program's libraries after the fork: only system calls, so
// forking from a program with many threads is safe. One object per run, owned by the thread that
// started it; not for use from several threads at once.

#include <chrono>

#include <sys/types.h>

namespace plenwick {

class ToolSupervisor {
public:
    struct Spawn {
        const char* path;  // the executable, absolute
        char* const* argv; // null-terminated
        char* const* envp; // null-terminated
        // What the tool gets as its standard input, output and error (descriptors above 2).
        int standardInput;
        int standardOutput;
        int standardError;
    };

    // Starts the supervisor and, under it, the tool, in a process group of its own. Returns once
    // the tool runs. Throws std::system_error when the system refuses a step, including the start
    // of the tool itself (E2BIG, ENOEXEC, …).
    explicit ToolSupervisor(const Spawn& spawn);
    // A tool still running is stopped without grace.
    ~ToolSupervisor();
    ToolSupervisor(const ToolSupervisor&) = delete;
    ToolSupervisor& operator=(const ToolSupervisor&) = delete;

    // True while the tool runs. Once it has exited its wait status is kept (waitStatus). Throws
    // std::system_error when that status cannot be collected: read as success it could report a
    // tool that failed as one that worked.
    bool running();
    int waitStatus() const { return m_waitStatus; }

    // Waits up to `interval` for the tool to exit (less when it does).
    void awaitExit(std::chrono::milliseconds interval) const;

    // Ends the tool and every process below it: asked to terminate, given `grace`, then killed.
    // Returns when nothing of the tree is left.
    void stop(std::chrono::milliseconds grace);

private:
    void collectSupervisor(std::chrono::milliseconds patience);

    pid_t m_supervisor = -1;
    int m_control = -1; // our end of the control socket: a message (or its closing) asks for a stop
    int m_report = -1;  // read end: the supervisor's records
    int m_exitNotice = -1;
    bool m_finished = false;
    int m_waitStatus = 0;
};

} // namespace plenwick
