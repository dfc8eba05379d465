#pragma once
// Finds the software projects under the user's project roots and measures each one: its size,
// its generated folders and how each comes back, its kinds, its last use and its Git evidence.
// Holds no state between calls (its tables are built once and never change); one instance
// serves a whole scan from any thread. Its operations block the calling thread: discovery
// measures a bounded number of projects at once on plain threads (Git inspection waits on
// processes), and each measurement fans out through the engine's task group.
// The generated-folder table is also read by the safety guard and the duplicate finder.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "Model/Regeneration.h"
#include "Platform/LastUsedDates.h"
#include "Projects/GitInspector.h"
#include "Projects/OwnRemovals.h"
#include "Projects/Project.h"
#include "Sizing/DirectorySizer.h"
#include "Support/CalendarClock.h"
#include "Support/CancellationFlag.h"

namespace plenwick {

class HardlinkTracker;
class ScanDiagnostics;

class ProjectDetector {
public:
    // What the table knows of one generated-folder name.
    struct ArtifactRule {
        ArtifactCategory category;
        Regeneration regeneration;
    };

    // One generated folder found by the search: its path and the table name it matched.
    struct LocatedArtifact {
        QString path;
        QString name;
        bool operator==(const LocatedArtifact&) const = default;
    };

    // How deep below a project the generated-folder search still looks (5 levels of folders).
    static constexpr int artifactSearchDepth = 4;

    DirectorySizer sizer;
    GitInspector git;
    // Where last-use dates of a metadata search service come from; tests put a fake here.
    std::shared_ptr<const LastUsedDates> lastUsedDates = LastUsedDates::system();
    // What the safety audit judges recent writes against: a scan hands over its own clock.
    CalendarClock clock;
    // Plenwick's own removals, which a project's last use leaves out; none: every time counts.
    std::shared_ptr<const OwnRemovals> ownRemovals;

    ProjectDetector() = default;

    // The 18 generated-folder names (exact, case-sensitive) with their category and default
    // way back. Built once, on first use, safely against concurrent first use.
    static const QHash<QString, ArtifactRule>& artifactNames();
    // True when `name` is one of the table's keys.
    static bool isArtifactName(const QString& name);

    // The project roots used when none are stored, relative to the home folder, in order.
    static const QStringList& defaultRoots();

    // Every project under `roots` (absolute when beginning with "/", else under `home`),
    // largest first; folders not entered are recorded in `diagnostics`. Generated folders are
    // measured with `artifactHardlinks`. Blocks; never fails.
    // With an `artifactClaimRank`, generated folders claim shared hard-linked files ranked (see
    // HardlinkTracker), so a scan credits them the same way every time.
    QList<Project> discover(const QString& home, const QStringList& roots, int maximumDepth,
                            ScanDiagnostics& diagnostics, HardlinkTracker& artifactHardlinks,
                            const CancellationTest& isCancelled = neverCancelled(),
                            std::optional<int> artifactClaimRank = std::nullopt) const;

    // Projects as discovery hands them out: largest first, projects of one size by path, so
    // that the order does not follow which measurement happened to finish first.
    static void order(QList<Project>& projects);

    // Measures one project folder again, as discovery would; none when it yields no project.
    std::optional<Project> inspect(const QString& path, const CancellationTest& isCancelled = neverCancelled()) const;

    // One project folder measured with its generated folders (counted with `artifactHardlinks`),
    // kinds, last use, declared name, Git evidence and safety audit; none when the folder cannot
    // be listed, measures 0 bytes or the measurement starts cancelled. Blocks; any thread.
    std::optional<Project> measure(const QString& path, HardlinkTracker& artifactHardlinks,
                                   const CancellationTest& isCancelled = neverCancelled(),
                                   std::optional<int> artifactClaimRank = std::nullopt) const;

    // Appends the generated folders under `folder` to `into`, in reading order, without
    // entering them, down to `maximumDepth` levels below the start.
    static void locateArtifacts(const QString& folder, int depth, int maximumDepth, QList<LocatedArtifact>& into,
                                const CancellationTest& isCancelled = neverCancelled());

    // The kinds whose markers are among a folder's top-level `entries`, in declaration order.
    static QList<ProjectKind> kinds(const QStringList& entries);

    // The latest sign of use of the project at `path` whose top-level names are `entries`. The
    // folder's own modification time counts unless one of `ownRemovals` explains it.
    std::optional<QDateTime> lastUsed(const QString& path, const QStringList& entries) const;

    // Generated-folder name → (lockfile, install command) pairs, in order of preference.
    static const QHash<QString, QList<std::pair<QString, QString>>>& installers();

    // The install command of the nearest lockfile between the generated folder at `path` and
    // `projectRoot`; none when the name has no installers or no lockfile is found.
    static std::optional<Regeneration> regeneration(const QString& name, const QString& path,
                                                    const QString& projectRoot);

    // How many projects are measured and inspected at once: enough to overlap git and disk
    // waits, few enough that a home with hundreds of projects does not start hundreds of
    // threads and git processes.
    static int measuringConcurrency();

private:
    void collect(const QString& folder, int depth, int maximumDepth, QStringList& into,
                 const CancellationTest& isCancelled, ScanDiagnostics& diagnostics) const;
};

} // namespace plenwick
