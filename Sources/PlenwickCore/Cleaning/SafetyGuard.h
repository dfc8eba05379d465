#pragma once
// The single authority on whether something may be removed: a finding, a path to delete or
// move to the Trash, a command to run, or a whole directory tree. It decides from fixed tables
// (the places under the home folder that may be cleaned, names never removed, the exact command
// lines that may run), the user's protected paths and what the last scan vouched for, and reads
// the file system (lstat, link resolution, a physical walk) without ever changing it.
// One guard is built per clean-up (or scheduled run) by its caller and kept for that run; it is
// an immutable value and may be asked from any thread at the same time. Answers depend on the
// disk at the moment of asking: ask again right before each removal.

#include "Model/SafetyVerdict.h"
#include "Platform/HomeLocations.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace plenwick {

struct CleanupItem;
struct PinnedCommand;
class TreeAccess;
class TreeCensus;

class SafetyGuard {
public:
    // `home`: the user's home folder, absolute, without a trailing "/". A guard whose home is
    // empty, "/" or relative refuses every deletion. `protectedPaths`: the user's protected
    // paths as stored (a relative one is read under the home folder; each also protects the
    // place it leads to through links). `projectArtifacts`: generated folders of projects the last scan vouched
    // for. `appLeftovers`: paths the application-leftovers module reported in the last scan.
    // `locations`: where this system's tools keep what the tables name (the process's own for
    // `home` when none is given); each mapped place a finding deletes is allowed exactly as its
    // literal place is, and `HomeLocations::literal` allows the literal places only.
    SafetyGuard(QString home, QSet<QString> protectedPaths = {}, QSet<QString> projectArtifacts = {},
                QSet<QString> appLeftovers = {}, std::optional<HomeLocations> locations = std::nullopt);

    QString home;
    QSet<QString> protectedPaths;
    QSet<QString> projectArtifacts;
    QSet<QString> appLeftovers;
    HomeLocations locations;
    // How the tree check reads the file system; the system's own when empty (tests put one here
    // that fails on demand).
    std::shared_ptr<const TreeAccess> treeAccess;

    // Deepest folder level the tree check walks to; a deeper tree is not validated.
    static constexpr size_t treeDepthLimit = 256;

    // May this finding be removed?
    SafetyVerdict verdict(const CleanupItem& item) const;
    // May this path be deleted or moved to the Trash?
    SafetyVerdict verdictForDeleting(const QString& path) const;
    // May this command line run? (`executable` a bare name or an absolute path.)
    SafetyVerdict verdictForRunning(const QString& executable, const QStringList& arguments) const;
    // May this pinned removal command run? Its tool's own arguments must be an approved
    // invocation, and the place it is held to one of that tool's own places the guard vouches
    // for (pinPlaces, or the Cellar of a Homebrew inside the home folder), not a protected path,
    // nor holding one.
    SafetyVerdict verdictForPinned(const PinnedCommand& pinned) const;
    // The pinned command as it may run now, or the refusal verdictForPinned() gives: for docker,
    // connecting to the engine's socket as checked, every link already followed, and for the
    // build cache's prune only where nothing in the client's or its builder plugin's files can
    // send it to another builder (DockerBuilder).
    std::variant<PinnedCommand, SafetyVerdict> approvedForm(const PinnedCommand& pinned) const;
    // The places a removal command of `tool` with the `approved` arguments may be held to: its
    // cache, store or module folder (where this system's map puts it, and the literal place), its
    // daemon's socket, its Cellar. Empty for a tool Plenwick cannot hold to a place.
    QStringList pinPlaces(const QString& tool, const QStringList& approved) const;
    // Whether the absolute `path` is one of the user's protected paths, lies inside one or holds
    // one, as every deletion asks it: "~" and relative entries read under the home folder, and
    // both compared where their links lead as well. For removals the guard is not otherwise asked
    // about (the duplicates trash).
    bool isProtected(const QString& path) const;
    // The protected entry (as the user reads it) that makes isProtected() answer true.
    std::optional<QString> protectedEntryHolding(const QString& path) const;
    // May the whole tree below `path` go? Walks it physically, never entering another volume or
    // mount, and stops at the first refusal. A path with "..", a zero byte or no leading "/"
    // is refused unwalked; so is a tree any folder of which cannot be listed to its end, or whose
    // mounts cannot be told, or whose walk fails of itself (out of descriptors, too deep).
    // `census`, when given, keeps what the walk saw of every entry for the removal that follows
    // an allowed verdict (after a refusal it holds only part of the tree).
    SafetyVerdict treeVerdict(const QString& path, TreeCensus* census = nullptr) const;

    // Places under the home folder where deletion may happen, in order.
    static const QStringList& allowedRoots();
    // Names that may not appear as any component of an ordinary deletion path.
    static const QStringList& forbiddenComponents(); // ProtectedNames' list
    // Names never removed anywhere (shown on the settings screen), in order; on Linux also the
    // user's key and password stores ("keyrings", ".password-store").
    static const QStringList& neverRemovable(); // ProtectedNames' list
    // Tool name to the exact argument lists it may run with.
    static const QHash<QString, QList<QStringList>>& allowedCommands();

private:
    bool hasUsableHome() const;
    QString standardized(const QString& path) const;
    std::optional<SafetyVerdict> protectedVerdict(const QString& path) const;
    std::optional<QString> protectedEntry(const QString& standardPath) const;
    // A path that is a link, or whose folders lead elsewhere through one, is refused. The removal
    // holds the same rule again on its own (openVerifiedEntry in Platform/BeneathHome.h reaches
    // the path through no link at all), against a folder swapped for a link after this answer:
    // change the two together.
    std::optional<SafetyVerdict> symlinkVerdict(const QString& path) const;
    bool isInsideVendoredPackage(const QString& path) const;
    // The refusal a tree entry earns by its name alone (protected data, unless an environment
    // file or a repository inside a vendored package), by the entry's encoded path.
    std::optional<SafetyVerdict> protectedNameVerdict(const QByteArray& entryPath) const;
    QStringList toolLocations(const QString& tool) const;
    // The places the map adds to the allowed roots, themselves and below.
    QStringList mappedRoots() const;
    // The mapped roots inside the configuration base, whose own components are not judged.
    QStringList configRoots() const;
};

} // namespace plenwick
