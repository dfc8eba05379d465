/*
 * Reveals files by asking the file manager service over D-Bus. Only when the call fails or no bus
 * is connected does it open a checked parent folder, or the Trash URL, through the opener. Each
 * watcher deletes itself after its finished signal. The lambdas capture copies of the opener and
 * the first path, so an answer arriving after the revealer is gone still works.
 */
#include "Desktop/FileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace plenwick {

std::shared_ptr<FileRevealer> FileRevealer::standard()
{
    return std::make_shared<DesktopFileRevealer>();
}

DesktopFileRevealer::DesktopFileRevealer(const QDBusConnection& bus, OpenFolder openFolder)
    : m_bus(bus), m_openFolder(std::move(openFolder))
{
    // Filled in once here so every later call can invoke m_openFolder without checking it.
    if (!m_openFolder)
        m_openFolder = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QStringList DesktopFileRevealer::uris(const QStringList& paths)
{
    QStringList result;
    result.reserve(paths.size());
    for (const QString& path : paths)
        result.append(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
    return result;
}

std::optional<QString> DesktopFileRevealer::fallbackFolder(const QString& firstItem)
{
    // Relative paths are refused, since they would resolve against the working directory.
    if (firstItem.isEmpty() || !firstItem.startsWith(u'/'))
        return std::nullopt;
    const QFileInfo item(firstItem);
    // The parent folder: for "/home/u/x.txt" this is "/home/u".
    const QString parent = item.absolutePath();
    // The folder as it really is: a link to a folder is followed, anything else is refused.
    const QFileInfo folder(parent);
    if (!folder.exists() || !folder.isDir())
        return std::nullopt;
    // Links are resolved here; an unresolvable target gives an empty path, which is refused as
    // well.
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return std::nullopt;
    return canonical;
}

void DesktopFileRevealer::fallBack(const QString& firstItem) const
{
    if (const auto folder = fallbackFolder(firstItem))
        m_openFolder(QUrl::fromLocalFile(*folder));
}

void DesktopFileRevealer::reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    if (!m_bus.isConnected()) {
        fallBack(first);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The empty string is ShowItems' startup-id argument.
    call << uris(paths) << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMilliseconds));
    // Copied so the callback does not reach into this object when the answer arrives.
    const OpenFolder openFolder = m_openFolder;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, first, openFolder](QDBusPendingCallWatcher*) {
                         // Only an error reply leads to the fallback; a successful ShowItems opens
                         // nothing else.
                         if (watcher->isError()) {
                             if (const auto folder = fallbackFolder(first))
                                 openFolder(QUrl::fromLocalFile(*folder));
                         }
                         watcher->deleteLater();
                     });
}

void DesktopFileRevealer::showTrash(const QStringList& items)
{
    // value(0) gives an empty string for an empty list, and fallbackFolder refuses that, so only
    // the Trash URL is tried.
    const QString first = items.value(0);
    const OpenFolder openFolder = m_openFolder;
    const auto fallBackToOpener = [first, openFolder] {
        if (openFolder(trashUrl()))
            return;
        if (const auto folder = fallbackFolder(first))
            openFolder(QUrl::fromLocalFile(*folder));
    };
    if (!m_bus.isConnected()) {
        fallBackToOpener();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{trashUrl().toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallBackToOpener](QDBusPendingCallWatcher*) {
                         if (watcher->isError())
                             fallBackToOpener();
                         watcher->deleteLater();
                     });
}

} // namespace plenwick
