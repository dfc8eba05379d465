#pragma once
// Finds the software projects under the user's project roots and measures each one: its size,
// its generated folders and how each comes back, its kinds, its last use and its Git evidence.
// Holds no state between calls (its tables are built once and never change); one instance
// serves a whole scan, and its operations block the calling thread while they fan out.
// The generated-folder table is also read by the safety guard and the duplicate finder.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Model/Regeneration.h"
#include "Projects/Project.h"
#include "System/CancellationFlag.h"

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
    QList<Project> discover(const QString& home, const QStringList& roots, int maximumDepth,
                            ScanDiagnostics& diagnostics, HardlinkTracker& artifactHardlinks,
                            const CancellationTest& isCancelled = neverCancelled()) const;

    // Measures one project folder again, as discovery would; none when it yields no project.
    std::optional<Project> inspect(const QString& path, const CancellationTest& isCancelled = neverCancelled()) const;
};

} // namespace plenwick
