#include "Support/ProtectedNames.h"

namespace plenwick::ProtectedNames {

const QStringList& forbiddenComponents()
{
    static const QStringList names{
        QStringLiteral(".git"),      QStringLiteral(".ssh"),      QStringLiteral(".gnupg"),    QStringLiteral(".aws"),
        QStringLiteral(".kube"),     QStringLiteral(".config"),   QStringLiteral("Keychains"), QStringLiteral("Documents"),
        QStringLiteral("Desktop"),   QStringLiteral("Downloads"), QStringLiteral("Pictures"),  QStringLiteral("Movies"),
        QStringLiteral("Music"),
    };
    return names;
}

const QStringList& neverRemovable()
{
    static const QStringList names{
        QStringLiteral(".git"), QStringLiteral(".ssh"),  QStringLiteral(".gnupg"),
        QStringLiteral(".aws"), QStringLiteral(".kube"), QStringLiteral("Keychains"),
    };
    return names;
}

} // namespace plenwick::ProtectedNames
