#include "Support/ProtectedNames.h"

namespace plenwick::ProtectedNames {

const QStringList& forbiddenComponents()
{
    static const QStringList names{
        QStringLiteral(".git"),      QStringLiteral(".ssh"),      QStringLiteral(".gnupg"),
        QStringLiteral(".aws"),      QStringLiteral(".kube"),     QStringLiteral(".config"),
        QStringLiteral("Keychains"), QStringLiteral("Documents"), QStringLiteral("Desktop"),
        QStringLiteral("Downloads"), QStringLiteral("Pictures"),  QStringLiteral("Movies"),
        QStringLiteral("Music"),
    };
    return names;
}

const QStringList& neverRemovable()
{
    static const QStringList names{
        QStringLiteral(".git"),
        QStringLiteral(".ssh"),
        QStringLiteral(".gnupg"),
        QStringLiteral(".aws"),
        QStringLiteral(".kube"),
        QStringLiteral("Keychains"),
#ifdef Q_OS_LINUX
        // Where Linux keeps the user's keys and passwords: the desktop keyring's folder
        // ("~/.local/share/keyrings", wherever the data base lies) and pass's store. Only ever
        // more refusals: a name here is never removed, nor anything holding it.
        QStringLiteral("keyrings"),
        QStringLiteral(".password-store"),
#endif
    };
    return names;
}

} // namespace plenwick::ProtectedNames
