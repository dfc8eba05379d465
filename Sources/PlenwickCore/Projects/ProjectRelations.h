#pragma once
// Which scanned projects are related to which, and why: the same repository (proven), or the
// same declared name, the same folder name, a variant name or a shared stem (possible). Compares
// only values the scan already gathered; pure functions, safe from any thread.

#include <QHash>
#include <QList>
#include <QString>

#include "Projects/Project.h"

namespace plenwick {

struct ProjectRelation {
    // Why two projects are related, strongest first.
    struct Basis {
        enum class Kind { sharedRemote, sameDeclaredName, sameFolderName, variantOf, hasVariant, sharedStem };
        Kind kind = Kind::sharedRemote;
        QString value; // the remote, the name or the stem the relation rests on

        // 0 for a shared remote up to 4 for a shared stem; the two variant cases share 3.
        int rank() const;
        bool operator==(const Basis&) const = default;
    };

    QString otherPath;
    QString otherName;
    Basis basis;

    QString id() const { return otherPath; }
    bool isProven() const { return basis.kind == Basis::Kind::sharedRemote; }
    // "Same repository" or "Possibly related", localised.
    QString headline() const;

    bool operator==(const ProjectRelation&) const = default;
};

namespace ProjectRelations {

// For each project path with at least one relation, its relations, strongest first.
QHash<QString, QList<ProjectRelation>> related(const QList<Project>& projects);

} // namespace ProjectRelations
} // namespace plenwick
