#pragma once
// Showing files in the desktop's file manager, selected. The program's revealer asks the file
// manager service (org.freedesktop.FileManager1.ShowItems on the session bus) without waiting
// for its answer; when no service answers or the call fails, it opens the folder that holds the
// first item, after checking that it is a folder, through the desktop's URL opener. An item
// itself is never opened, run or handed to an opener: the paths may come from a history file
// someone changed. Screens hold a FileRevealer and tests put one of their own in its place.
// GUI thread only.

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

    // The program's own revealer, on the session bus.
    static std::shared_ptr<FileRevealer> standard();
};

class DesktopFileRevealer final : public FileRevealer {
public:
    // Opens a folder URL with the desktop's opener; true when it was handed over.
    using OpenFolder = std::function<bool(const QUrl&)>;

    static constexpr int kCallTimeoutMilliseconds = 5000;

    // `openFolder` empty: QDesktopServices::openUrl.
    explicit DesktopFileRevealer(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                 OpenFolder openFolder = {});

    void reveal(const QStringList& paths) override;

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
