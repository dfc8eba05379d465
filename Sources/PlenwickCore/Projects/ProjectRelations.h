#pragma once
// Which scanned projects are related to which, and why: the same repository (proven), or the
// same declared name, the same folder name, a variant name or a shared stem (possible). The
// projects screen and the scan report ask before the user deletes a project folder. Compares
// only values the scan already gathered (no file, no tool); pure functions, safe from any
// thread; the two word tables are built once, safely against concurrent first use.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

#include "Projects/Project.h"

namespace plenwick {

struct ProjectRelation {
    // Why two projects are related, strongest first.
    struct Basis {
        enum class Kind { sharedRemote, sameDeclaredName, sameFolderName, variantOf, hasVariant, sharedStem };
        Kind kind = Kind::sharedRemote;
        // The shared remote (canonical form), the declared or folder name, the other project's
        // name (variants) or the common stem (normal form).
        QString value;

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
    // One localised sentence naming the evidence.
    QString evidence() const;

    bool operator==(const ProjectRelation&) const = default;
};

namespace ProjectRelations {

// Words that name no particular project ("app", "test", …): 25 entries.
const QSet<QString>& generic();
// Words that mark a copy or a version ("copy", "old", "backup", …): 18 entries.
const QSet<QString>& variantWords();

// For each project path with at least one relation, its relations: by strength, then by the
// other project's name. Every unordered pair is compared once; each relation has its mirror.
QHash<QString, QList<ProjectRelation>> related(const QList<Project>& projects);

// The basis of `first` towards `second` and of `second` towards `first`, or none.
std::optional<std::pair<ProjectRelation::Basis, ProjectRelation::Basis>> bases(const Project& first,
                                                                               const Project& second);

// One form for the ways of writing one remote address (HTTPS and SSH alike, case, trailing
// "/" and ".git" ignored); credentials in the address never reach the result.
QString canonicalRemote(const QString& remote);

// Lower case, "_", space and em dash as "-", runs of "-" as one, none at either end.
QString normalForm(const QString& name);
// Specific enough to relate two projects by: at least 4 characters, a letter, not generic.
bool isDistinctive(const QString& name);
// A part of a name that marks a copy or version ("copy", "2", "v3", "backup-2").
bool isVariantToken(const QString& token);
// A name in normal form without its trailing variant tokens ("tool-old-2" → "tool").
QString strippingVariantSuffixes(const QString& name);

} // namespace ProjectRelations
} // namespace plenwick
