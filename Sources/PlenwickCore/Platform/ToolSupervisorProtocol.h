#pragma once
// What the runner and its tool supervisor (the small "plenwick-tool-supervisor" program) agree
// on: how the supervisor is started and the records it sends back. Read by both sides, so it
// holds plain constants and one record type, and includes nothing but <cstdint>: the supervisor
// links nothing but the C library.
//
// The runner starts the supervisor with
//   argv: the supervisor's path, `token`, the most bytes to keep of each output stream (decimal),
//         the tool's absolute path, then the tool's own argv (its argv[0] first);
//   envp: the tool's environment, handed on unchanged;
//   descriptors: 0 as the tool's standard input; 1 and 2 as the files that receive the tool's
//         standard output and error (the tool itself writes into pipes the supervisor empties
//         into them, so nothing the tool leaves behind can keep writing there once the
//         supervisor has gone); `controlFd`, one end of a stream socket on which the runner asks
//         for a stop (a 32-bit grace period in milliseconds) or simply goes away; `reportFd`,
//         the write end of a pipe that carries the records below; nothing else.

#include <cstdint>

namespace plenwick::toolsupervisor {

// The supervisor's first argument: a program that does not expect this protocol (or an older
// supervisor that speaks another) refuses to start rather than misread it.
inline constexpr char token[] = "--plenwick-tool-supervisor-protocol=2";

inline constexpr int controlFd = 3;
inline constexpr int reportFd = 4;

// What the supervisor tells the runner, in fixed-size records on the report pipe. `started`
// carries the tool's process id, `launchFailed` the errno of the failed start, `exited` the
// tool's wait status, `stopped` nothing. Every run sends `started` or `launchFailed` first; a
// pipe that closes before that means the supervisor itself could not do its work. `exited` comes
// once everything the tool wrote before it exited is in the files.
enum RecordKind : std::int32_t { started = 1, launchFailed = 2, exited = 3, stopped = 4 };

struct Record {
    std::int32_t kind;
    std::int32_t value;
};

// The supervisor's exit status when it refuses its start (wrong token, missing descriptors).
inline constexpr int refusedStatus = 125;

} // namespace plenwick::toolsupervisor
