#pragma once
// Which limit of processes, if any, keeps this program from starting one more: the pids.max of
// the control group it runs in, or of a group above it, once that group holds as many as its
// limit allows. A desktop's user manager gives each application a group of its own, which the
// user may write to: a tool of the user's can lower its limit, and every later start then fails
// with EAGAIN, which says nothing of why. Asked once a start has failed so. Read from
// /proc/self/cgroup, /proc/self/mountinfo and the groups' own files, for cgroup v2 and for the
// "pids" hierarchy of cgroup v1. Plain functions, safe from any thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace plenwick::ControlGroupLimit {

struct Reached {
    QString group; // as /proc/self/cgroup names it: its path in the hierarchy ("/user.slice/…")
    quint64 limit; // its pids.max

    bool operator==(const Reached&) const = default;
};

// The group nearest this program (its own first, then the groups above it) whose pids.max is
// reached, or all but reached: a start that failed has left it, and a process or two may have
// ended since. Nothing where no such group is found.
std::optional<Reached> reached();

// The same, for a process whose /proc/<pid>/cgroup reads `groups` and whose mount table reads
// `mountInfo`.
std::optional<Reached> reached(const QByteArray& groups, const QByteArray& mountInfo);

} // namespace plenwick::ControlGroupLimit
