#pragma once
// Which limit of processes, if any, keeps this program or a tool of its from starting one more:
// the pids.max of the control group it runs in, or of a group above it. A desktop's user manager
// gives each application a group of its own, which the user may write to: a tool of the user's
// can lower its limit, and every later start then fails with EAGAIN, which says nothing of why; a
// container's runtime limits the group at its root. Asked once a start has failed so, and around
// a tool's run, whose own processes may find no room (a shell then says only "Cannot fork").
// Read from /proc/self/cgroup, /proc/self/mountinfo and the groups' own files, for cgroup v2 and
// for the "pids" hierarchy of cgroup v1, through whichever mount of the hierarchy shows each
// group (there may be several, each showing a part of it, some hidden by later mounts; inside a
// cgroup namespace the groups are named from the namespace's root, "/", which has a limit of its
// own). Plain functions, safe from any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace plenwick::ControlGroupLimit {

struct Reached {
    QString group; // as /proc/self/cgroup names it: its path in the hierarchy ("/user.slice/…")
    quint64 limit; // its pids.max

    bool operator==(const Reached&) const = default;
};

// The groups a process runs in, its own first, then each group above it up to the top its
// mounts show (a cgroup namespace's root, "/", included): each as /proc/<pid>/cgroup names it and
// the folder that holds its files.
struct Group {
    QByteArray name;
    QByteArray folder;

    bool operator==(const Group&) const = default;
};
using Chain = QList<Group>;

// The chain of a process whose /proc/<pid>/cgroup reads `groups` and whose mount table reads
// `mountInfo`: in cgroup v1's "pids" hierarchy where it is mounted, else in cgroup v2's. Empty
// where neither shows the process's own group.
Chain chainOf(const QByteArray& groups, const QByteArray& mountInfo);

// The group nearest the process (its own first, then the groups above it) whose pids.max is
// reached, or all but reached: a start that failed has left it, and a process or two may have
// ended since. Nothing where no such group is found.
std::optional<Reached> reached(const Chain& chain);
// The same for a process whose /proc/<pid>/cgroup reads `groups` and whose mount table reads
// `mountInfo`.
std::optional<Reached> reached(const QByteArray& groups, const QByteArray& mountInfo);
// The same for this program, read now.
std::optional<Reached> reached();

// How many starts each group of a chain has refused for want of room so far (pids.events'
// "max"), in the chain's order; nothing for a group that does not count them.
using Refusals = QList<std::optional<quint64>>;
Refusals refusals(const Chain& chain);

// Where the chain's groups have refused a start since `before` was counted: the group whose limit
// that was (a group that refused one and is at its limit, as its count or its peak shows; then the
// nearest at its limit; then the nearest that refused one and has a limit; then the nearest with a
// limit). Nothing where no start was refused since, or no group has a limit.
std::optional<Reached> ranOutSince(const Chain& chain, const Refusals& before);

// This program's own chain, read once: the groups every tool it starts runs in.
const Chain& programChain();

} // namespace plenwick::ControlGroupLimit
