#pragma once
// What the runner and its tool supervisor (the small "plenwick-tool-supervisor" program) agree
// on: how the supervisor is started, how a tool is asked of it and the records it sends back.
// Read by both sides, so it holds plain constants and plain records, and includes nothing but
// <cstdint>: the supervisor links nothing but the C library.
//
// The runner starts the supervisor once, with
//   argv: the supervisor's path and `token`;
//   envp: empty (each tool gets its own environment with its request);
//   descriptors: 0, 1 and 2 on the null device; `requestFd`, one end of a SOCK_SEQPACKET socket
//         pair on which the runner asks for tools; nothing else.
// The supervisor serves until the runner closes its end, then exits; tools that still run are
// not its concern then: each run's keeper answers to its own control socket.
//
// One request is one message: a `Request` with the descriptors of `RequestDescriptor` attached
// (SCM_RIGHTS), in that order. For each request the supervisor makes a keeper, a process that
// runs that one tool and holds
//   0 as the tool's standard input; 1 and 2 as the files that receive the tool's standard output
//         and error (the tool itself writes into pipes the keeper empties into them, so nothing
//         the tool leaves behind can keep writing there once the keeper has gone); `controlFd`,
//         one end of a stream socket on which the runner asks for a stop (a 32-bit grace period
//         in milliseconds) or simply goes away; `reportFd`, the write end of a pipe that carries
//         the records below to the runner; nothing else.

#include <cstdint>

namespace plenwick::toolsupervisor {

// The supervisor's only argument: a program that does not expect this protocol (or an older
// supervisor that speaks another) refuses to start rather than misread it.
inline constexpr char token[] = "--plenwick-tool-supervisor-protocol=5";

// The supervisor's end of the request socket.
inline constexpr int requestFd = 3;

// What a keeper holds, besides the tool's three streams.
inline constexpr int controlFd = 3;
inline constexpr int reportFd = 4;

// The descriptors a request carries, in order. `payload` is a file (a memfd) holding the tool's
// absolute path, its argv (argv[0] first) and its environment, each text followed by a NUL.
// `workingFolder`, present when the request's flags say so, is the folder the tool starts in.
enum RequestDescriptor : int {
    toolInput,
    toolOutput,
    toolError,
    control,
    report,
    payload,
    workingFolder,
};
inline constexpr int requestDescriptorsMax = workingFolder + 1;

inline constexpr std::uint32_t hasWorkingFolder = 1;
inline constexpr std::uint32_t hasFileModeMask = 2;
inline constexpr std::uint32_t hasOpenFileLimit = 4;

// What the tool starts with is what the runner's thread had when it asked, as a program it
// started itself would inherit, not what the runner had when the supervisor started.
struct Request {
    std::uint32_t argumentCount; // argv entries in the payload
    std::uint32_t variableCount; // environment entries in the payload
    std::uint64_t payloadBytes;  // the payload's size
    std::int64_t keepBytes;      // the most bytes the output and error files take each
    std::int32_t nice;           // the nice value the tool runs at (or lower, where it may not rise)
    std::uint32_t flags;
    std::uint32_t fileModeMask; // the tool's umask, when the flags say so
    std::uint32_t unused;
    std::uint64_t openFilesSoft; // the tool's limit of open files (RLIMIT_NOFILE), when the flags
    std::uint64_t openFilesHard; //   say so; a limit it may not raise is kept as low as it is
};

// The most a payload may hold: more than any system lets a program's arguments and environment
// be, so that the system, not the supervisor, refuses a request that is too large.
inline constexpr std::uint64_t payloadBytesMax = std::uint64_t(1) << 30;

// What a keeper tells the runner, in fixed-size records on the report pipe. `accepted` comes
// first and carries the keeper's process id; then `started` with the tool's process id, or
// `launchFailed` with the errno of the failed start; then `exited` with the tool's wait status,
// once everything the tool wrote before it exited is in the files, or `stopped` once a stop has
// ended the tool's whole tree. The supervisor itself sends `launchFailed` when it cannot make a
// keeper, and `ending` when it ends rather than serve the request (it was changed from outside):
// a fresh supervisor is to be asked. A pipe that closes before `started` or `launchFailed` means
// the supervisor could not do its work, or has gone; one that closes before `exited` or
// `stopped`, that the keeper was ended from outside.
enum RecordKind : std::int32_t { started = 1, launchFailed = 2, exited = 3, stopped = 4, accepted = 5, ending = 6 };

struct Record {
    std::int32_t kind;
    std::int32_t value;
};

// The supervisor's exit status when it refuses its start (wrong token, missing descriptors).
inline constexpr int refusedStatus = 125;

} // namespace plenwick::toolsupervisor
