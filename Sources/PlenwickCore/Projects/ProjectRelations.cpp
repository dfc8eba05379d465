#include "Projects/ProjectRelations.h"

#include "Support/CoreStrings.h"

namespace plenwick {

int ProjectRelation::Basis::rank() const
{
    switch (kind) {
    case Kind::sharedRemote: return 0;
    case Kind::sameDeclaredName: return 1;
    case Kind::sameFolderName: return 2;
    case Kind::variantOf:
    case Kind::hasVariant: return 3;
    case Kind::sharedStem: return 4;
    }
    return 4;
}

QString ProjectRelation::headline() const
{
    return CoreStrings::localized(isProven() ? QStringLiteral("Same repository") : QStringLiteral("Possibly related"));
}

namespace ProjectRelations {

QHash<QString, QList<ProjectRelation>> related(const QList<Project>& projects)
{
    // The comparison arrives with the projects work; until then no project is related.
    Q_UNUSED(projects);
    return {};
}

} // namespace ProjectRelations
} // namespace plenwick
