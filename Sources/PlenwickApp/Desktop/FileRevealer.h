#pragma once
// Showing files in the desktop's file manager, selected, and showing the Trash. The program's
// revealer asks the file manager service (org.freedesktop.FileManager1 on the session bus:
// ShowItems for files, ShowFolders with "trash:///" for the Trash, where the user restores what
// a clean-up put there) without waiting for its answer; when no service answers or the call
// fails, it opens the folder that holds the first item, after checking that it is a folder, or
// hands "trash:///" to the desktop's URL opener (and, when that has no handler for it, opens
// the folder that holds the first Trash item). An item itself is never opened, run or handed to
// an opener: the paths may come from a history file someone changed. Screens hold a
// FileRevealer and tests put one of their own in its place. GUI thread only.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Shows `paths` selected; returns at once.
    virtual void reveal(const QStringList& paths) = 0;
    // Shows the Trash as the file manager presents it; `items` (places inside the Trash) only
    // lead the last resort. Returns at once.
    virtual void showTrash(const QStringList& items) = 0;

    // The program's own revealer, on the session bus.
    static std::shared_ptr<FileRevealer> standard();
};

class DesktopFileRevealer final : public FileRevealer {
public:
    // Opens a folder URL (or "trash:///") with the desktop's opener; true when it was handed over.
    using OpenFolder = std::function<bool(const QUrl&)>;

    static constexpr int kCallTimeoutMilliseconds = 5000;

    // `openFolder` empty: QDesktopServices::openUrl.
    explicit DesktopFileRevealer(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                 OpenFolder openFolder = {});

    void reveal(const QStringList& paths) override;
    void showTrash(const QStringList& items) override;

    // The Trash as file managers show it, all volumes' Trash folders together.
    static QUrl trashUrl() { return QUrl(QStringLiteral("trash:///")); }

    // The file URIs ShowItems takes, in order ("file:///home/a%20b").
    static QStringList uris(const QStringList& paths);
    // The folder the fallback opens for `firstItem`: its parent, only when that is a folder.
    static std::optional<QString> fallbackFolder(const QString& firstItem);

private:
    void fallBack(const QString& firstItem) const;

    QDBusConnection m_bus;
    OpenFolder m_openFolder;
};

} // namespace plenwick
