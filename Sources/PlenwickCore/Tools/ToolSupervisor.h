#pragma once
// The tool supervisor: a small program of ours ("plenwick-tool-supervisor", built and installed
// beside this one, linking only the C library) under which every tool runs, so that stopping a
// tool really ends everything it started. One supervisor process serves a tool runner and its
// copies: started with posix_spawn (never a fork of this program, whose every page a fork would
// write-protect for all its threads) at their first run, it takes each run over a socket and
// hands it to a keeper of its own, which costs no new program and no new address space (see the
// supervisor's main.cpp). It starts at the program's own priority whichever thread runs first
// (ThreadPriority::atProgramPriority), and each tool starts as one this program started itself
// would: with the nice value of the thread that runs it, and with the program's umask, open-file
// limit and working folder of the moment it is asked for. The supervisor program is checked
// again at every start, not only when it was found.
//
// The keeper is a child subreaper (PR_SET_CHILD_SUBREAPER): a process the tool starts stays below
// it even after leaving the tool's process group or session, and is re-parented to the keeper
// when its own parent exits. A stop signals the tool's group and every process re-parented to the
// keeper, waits a grace period, kills what is left, and returns only when the whole tree is gone.
// A tool that exits by itself leaves whatever it started running, as any program would.
//
// A supervisor that dies is started anew at the next run, and runs it had not yet taken are
// asked again; so is one that a tool changed from outside (its nice value, scheduling and
// utilisation clamp, processors, I/O priority, limits, OOM score, core-dump filter, control
// group or scheduling group: a tool may renice or prlimit its keeper's parent, or set the nice
// value of its own autogroup, which is the supervisor's), which ends before making its next
// keeper rather than pass the change on to every later run, and says so to the run it leaves.
// The supervisor leads a session of its own, so that no tool shares the program's autogroup. It
// is undumpable, so no tool can attach to it or write its /proc files. One that does not take a
// run within two seconds (stopped, say) is ended, and the run goes to a fresh one; one that does
// not take it within the run's time limit or by its cancellation is ended too. The supervisor
// exits once the last runner holding it is gone; a keeper that still runs a tool then (this
// program ended without stopping it) stops the tool's tree when its run's control socket closes.
//
// A ToolSupervisor is shared by the runners that hold it and may be used from any thread; each
// Run belongs to the thread that started it and is not for use from several threads at once. The
// installed supervisor's location is found once per process (see installedSupervisor); whether
// the user can trust it is asked at every start.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QString>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <sys/types.h>

namespace plenwick {

class ToolSupervisor : public std::enable_shared_from_this<ToolSupervisor> {
public:
    struct Spawn {
        const char* path;  // the tool's executable, absolute
        char* const* argv; // null-terminated
        char* const* envp; // null-terminated
        // What the tool gets as its standard input, and the files that receive its standard
        // output and error.
        int standardInput;
        int standardOutput;
        int standardError;
        // The most bytes each file takes; what the tool writes beyond is dropped.
        long long keepBytes;
    };

    // One tool run: started by start(), ended by the tool's exit or by stop().
    class Run {
    public:
        // A tool still running is stopped without grace.
        ~Run();
        Run(Run&& other) noexcept;
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        Run& operator=(Run&&) = delete;

        // True while the tool is being started or runs. Once it has exited its wait status is
        // kept (waitStatus). Throws std::system_error when the tool could not be started (E2BIG,
        // ENOEXEC, … in the generic category), in category() when the supervisor broke off
        // without starting it, and when the exit status cannot be collected: read as success it
        // could report a tool that failed as one that worked. A supervisor that says nothing
        // keeps this true: the caller's time limit and cancellation end it through stop().
        bool running();
        int waitStatus() const { return m_waitStatus; }

        // Waits up to `interval` for the run's next step: the tool's start or its exit.
        void awaitExit(std::chrono::milliseconds interval) const;

        // Ends the tool and every process below it: asked to terminate, given `grace`, then
        // killed. Returns when nothing of the tree is left. A supervisor that has not taken the
        // run once `grace` has passed is ended, so that the next run gets one that answers.
        void stop(std::chrono::milliseconds grace);

        // Once the run is over: whether no supervisor ever took it, so that nothing of it was
        // started.
        bool neverTaken() const { return !m_accepted; }
        // Once stopped: whether its keeper, taken from outside, could not have seen how the tool
        // ended (it was found stopped, or did not answer the stop and was killed), so that
        // whether the tool had finished is not known.
        bool endUnseen() const { return m_endUnseen; }

    private:
        friend class ToolSupervisor;
        Run(std::shared_ptr<ToolSupervisor> supervisor, const Spawn& spawn);

        // Hands the request to the supervisor when it can take it; false when it cannot yet.
        bool trySend();
        // Reads what the keeper has said; false once the run is over.
        bool readRecords();
        void closeRun();
        void closeRequest();
        // Sends `signal` to the keeper while it is there.
        void signalKeeper(int signal);

        std::shared_ptr<ToolSupervisor> m_supervisor;
        // What the request carries besides the pipe and socket made for each sending of it.
        int m_input = -1;
        int m_output = -1;
        int m_error = -1;
        int m_payload = -1; // owned until the keeper has it
        int m_folder = -1;  // owned until the keeper has it
        std::uint32_t m_argumentCount = 0;
        std::uint32_t m_variableCount = 0;
        std::uint64_t m_payloadBytes = 0;
        long long m_keepBytes = 0;
        int m_nice = 0;
        std::optional<std::uint32_t> m_fileModeMask;
        std::optional<rlimit> m_openFiles;

        int m_control = -1;    // our end of the control socket: a message (or its closing) asks for a stop
        int m_report = -1;     // read end: the keeper's records
        int m_keeperExit = -1; // the keeper's pidfd, once it has said who it is
        pid_t m_keeper = -1;
        std::uint64_t m_sentTo = 0; // the supervisor (by its generation) that has the request
        std::chrono::steady_clock::time_point m_sentAt;
        int m_sendings = 0;
        bool m_sent = false;
        bool m_accepted = false;
        bool m_started = false;
        bool m_endedUnanswering = false; // the supervisor that has the request was ended for not taking it
        bool m_finished = false;
        bool m_endUnseen = false;
        int m_waitStatus = 0;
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

    // A supervisor of `program` (absolute; used only while the user can trust it), or of the
    // installed one when `program` is empty. Starts nothing until the first run.
    explicit ToolSupervisor(QString program = {});
    // Lets the supervisor process go; it exits as soon as it sees that.
    ~ToolSupervisor();
    ToolSupervisor(const ToolSupervisor&) = delete;
    ToolSupervisor& operator=(const ToolSupervisor&) = delete;

    // Whether the supervisor program is there to be started: found, and one the user can trust.
    bool available() const;

    // Asks for `spawn` to run, starting the supervisor process first when none serves. Returns
    // at once: whether the tool started shows in the run's running(). Throws std::system_error
    // when the system refuses a step, and in category() when the supervisor is missing or cannot
    // be started. The descriptors of `spawn` must stay open while the run lasts.
    Run start(const Spawn& spawn);

private:
    // How a request that the supervisor dropped unanswered fares.
    enum class Lost { askAgain, refused };

    // Sends one request over the request socket, starting the supervisor first when none
    // serves (or the one that did has gone). The generation of the supervisor that has it, or
    // nothing while its queue is full. Throws as start() does.
    std::optional<std::uint64_t> send(const void* request, std::size_t size, const int* fds, int fdCount);
    // A request `generation` had was dropped unanswered, or with word that it ends
    // (`saidItEnds`): it may be asked again when that supervisor is going, has gone or was
    // replaced, not when it is there and refused it.
    Lost dropped(std::uint64_t generation, bool saidItEnds);
    // `generation` did not take a run in time: it is ended, if it still serves.
    void endUnanswering(std::uint64_t generation);
    // The supervisor program, encoded, when the user can trust it now; empty otherwise.
    QByteArray trustedProgram() const;
    // Starts the supervisor process. Call with the lock held.
    void launch();
    // Lets the supervisor process go and collects it: closing its socket makes it exit, `kill`
    // ends it at once. Call with the lock held.
    void retire(bool kill);
    // Whether the supervisor process has exited (then collected). Call with the lock held.
    bool hasExited();

    QString m_program; // empty: the installed one
    std::mutex m_lock;
    pid_t m_process = -1;
    pid_t m_owner = -1;     // the process that started it: a fork's child starts its own
    int m_socket = -1;      // our end of the request socket
    int m_processExit = -1; // the supervisor's pidfd
    std::uint64_t m_generation = 0;
};

} // namespace plenwick
