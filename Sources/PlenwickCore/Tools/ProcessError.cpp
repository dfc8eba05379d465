#include "Tools/ProcessError.h"

#include "Support/CoreStrings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>

namespace plenwick {

ProcessError::ProcessError(Kind kind, QString text, qint32 status, qint64 limit, QString folder)
    : m_kind(kind), m_text(std::move(text)), m_status(status), m_limit(limit), m_folder(std::move(folder))
{
    m_what = description().toUtf8();
}

ProcessError ProcessError::notFound(const QString& executable)
{
    return ProcessError(Kind::notFound, executable, 0, 0);
}

ProcessError ProcessError::failed(qint32 status, const QString& stderrText)
{
    return ProcessError(Kind::failed, maskCredentials(stderrText), status, 0);
}

ProcessError ProcessError::waiting(const QString& line)
{
    return ProcessError(Kind::waiting, maskCredentials(line), 0, 0);
}

ProcessError ProcessError::timedOut()
{
    return ProcessError(Kind::timedOut, {}, 0, 0);
}

ProcessError ProcessError::cancelled()
{
    return ProcessError(Kind::cancelled, {}, 0, 0);
}

ProcessError ProcessError::outputTooLarge(qint64 limitBytes)
{
    return ProcessError(Kind::outputTooLarge, {}, 0, limitBytes);
}

ProcessError ProcessError::untrusted(const QString& executable, const QString& folder)
{
    return ProcessError(Kind::untrusted, executable, 0, 0, folder);
}

ProcessError ProcessError::notStarted()
{
    return ProcessError(Kind::notStarted, {}, 0, 0);
}

ProcessError ProcessError::processLimit(const QString& group, quint64 limit)
{
    return ProcessError(Kind::processLimit, group, 0, qint64(std::min<quint64>(limit, quint64(INT64_MAX))));
}

ProcessError ProcessError::endNotSeen()
{
    return ProcessError(Kind::endNotSeen, {}, 0, 0);
}

ProcessError ProcessError::groupFull(const QString& group, quint64 limit)
{
    return ProcessError(Kind::groupFull, group, 0, qint64(std::min<quint64>(limit, quint64(INT64_MAX))));
}

QString ProcessError::description() const
{
    switch (m_kind) {
    case Kind::notFound:
        return CoreStrings::localizedf(QStringLiteral("Could not find %@ on this Mac."), m_text);
    case Kind::failed:
        if (!m_text.isEmpty())
            return m_text;
        return CoreStrings::localizedf(QStringLiteral("The command exited with status %@."), QString::number(m_status));
    case Kind::waiting:
        return m_text;
    case Kind::timedOut:
        return CoreStrings::localized(QStringLiteral("The command did not finish in time and was stopped."));
    case Kind::cancelled:
        return CoreStrings::localized(QStringLiteral("The command was cancelled."));
    case Kind::outputTooLarge:
        return CoreStrings::localized(
            QStringLiteral("The command wrote more output than Plenwick can read and was stopped."));
    case Kind::untrusted:
        return CoreStrings::localizedf(QStringLiteral("Plenwick did not run %@ from %@: an account other than yours or "
                                                      "the system's can change what is there."),
                                       m_text, m_folder);
    case Kind::notStarted:
        return CoreStrings::localized(QStringLiteral("The command did not run: Plenwick's helper for running tools "
                                                     "(plenwick-tool-supervisor) did not take it in time."));
    case Kind::processLimit:
        return CoreStrings::localizedf(QStringLiteral("The command did not run: the control group Plenwick runs in "
                                                      "(%@) allows no more processes; its pids.max is %@."),
                                       m_text, QString::number(m_limit));
    case Kind::endNotSeen:
        return CoreStrings::localized(QStringLiteral("Plenwick could not see whether the command finished: its "
                                                     "helper for running tools (plenwick-tool-supervisor) stopped "
                                                     "answering."));
    case Kind::groupFull:
        return CoreStrings::localizedf(QStringLiteral("The command failed: the control group Plenwick runs in (%@) ran "
                                                      "out of room for its processes; its pids.max is %@."),
                                       m_text, QString::number(m_limit));
    }
    return {};
}

QString ProcessError::maskCredentials(const QString& text)
{
    // The authority ends at "/", "?", "#" or white space; the secret runs up to the last "@"
    // before that end, so a password holding an unescaped "@" is masked whole. The user part
    // may hold an "@" too (a mail address as user name).
    static const QRegularExpression credentials(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s/?#:]*):[^\s/?#]*@)"));
    QString masked = text;
    masked.replace(credentials, QStringLiteral("\\1:***@"));
    return masked;
}

} // namespace plenwick
