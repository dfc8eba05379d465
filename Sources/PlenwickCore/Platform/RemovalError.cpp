/*
 * Builds each kind of RemovalError and words it for the user: a fixed sentence for replaced, the
 * Trash reason for noTrash, and the system's message for system, with paths shown relative to the
 * given home.
 */
#include "Platform/RemovalError.h"

#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <cstring>
#include <system_error>

namespace plenwick {

RemovalError::RemovalError(Kind kind, int errorNumber, QString path, QString where)
    : m_kind(kind), m_errno(errorNumber), m_path(std::move(path)), m_where(std::move(where))
{
}

RemovalError RemovalError::replaced(const QString& path)
{
    // The path doubles as where, and description adds no location for this kind.
    return RemovalError(Kind::replaced, 0, path, path);
}

RemovalError RemovalError::system(int errorNumber, const QString& path, const QString& where)
{
    return RemovalError(Kind::system, errorNumber, path, where);
}

RemovalError RemovalError::noTrash(const QString& path, const QString& reason, const QString& folder)
{
    // The reason is stored in m_where, and description reads it back as text rather than as an
    // entry.
    RemovalError error(Kind::noTrash, 0, path, reason);
    error.m_folder = folder;
    return error;
}

QString RemovalError::description() const
{
    return description(HomePath::processHome());
}

QString RemovalError::description(const QString& home) const
{
    switch (m_kind) {
    case Kind::replaced:
        return CoreStrings::localized(QStringLiteral("It changed since it was checked, so it was left alone."));
    case Kind::noTrash:
        return CoreStrings::localizedf(QStringLiteral("It cannot be moved to the Trash: %@"),
                                       m_folder.isEmpty()
                                           ? CoreStrings::localized(m_where)
                                           : CoreStrings::localizedf(m_where,
                                                                     PathCodec::displayable(
                                                                         HomePath::display(m_folder, home))));
    case Kind::system:
        break;
    }
    // The C library words the error in the user's language.
    const QString reason = QString::fromStdString(std::generic_category().message(m_errno));
    // Example: removing ~/a fails at ~/a/b with EACCES, so the sentence is the permission message
    // followed by (at ~/a/b).
    if (m_where.isEmpty() || m_where == m_path)
        return reason;
    return CoreStrings::localizedf(QStringLiteral("%@ (at %@)"), reason,
                                   PathCodec::displayable(HomePath::display(m_where, home)));
}

} // namespace plenwick
