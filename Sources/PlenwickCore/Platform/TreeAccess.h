#pragma once
// The few file-system operations a check of a whole directory tree makes (open a folder below an
// open one, list it, tell which mount an entry is on), behind one small interface. The system's
// own operations serve the program; tests put a version in its place that fails one of them on
// demand: a listing cut short by an I/O error or a mount table that cannot be read cannot be
// staged on a real disk by a process that reads everything. Implementations are immutable and
// safe from any thread.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class TreeAccess {
public:
    virtual ~TreeAccess() = default;

    // The folder `name` inside the open folder `parent` (AT_FDCWD: `name` is a path), opened for
    // listing without following a link; -1 with errno on failure.
    virtual int openDirectory(int parent, const char* name) const;
    // Calls visit(name) for every entry of the open folder but "." and "..", until it answers
    // false. False when the listing failed, also part-way.
    virtual bool list(int folder, const std::function<bool(const char* name)>& visit) const;
    // The mount that `name` inside `folder` belongs to ("" for the folder itself; AT_FDCWD with a
    // path); none when the system cannot tell.
    virtual std::optional<quint64> mountId(int folder, const char* name) const;

    // The system's operations.
    static std::shared_ptr<const TreeAccess> system();
};

} // namespace plenwick
