#pragma once
// Asking the user for one folder, in the desktop's own dialog where the desktop offers one. The
// program's chooser asks the desktop portal's file chooser (org.freedesktop.portal.FileChooser
// on the session bus, version 3 or later, which can choose folders): whatever Qt platform theme
// the program runs under, that is the dialog the desktop itself shows. Without a portal that
// answers, Qt's file dialog, which is the platform theme's native one where the theme has one
// and Qt's own widget dialog otherwise. Every form shows and accepts folders only, starts where
// the caller says, carries the caller's title and accept label, and gives the path exactly as
// chosen (links are not resolved, so the screen shows what the user picked); the portal's answer
// is taken only as a local folder's absolute path. The path is spelled as the engine spells what
// the file system names (PathCodec): a name that is not UTF-8 keeps its bytes, so the folder
// stored is the folder the guard and the scan meet, not one Qt's lossy decoding (U+FFFD for each
// such byte) made up. Where those bytes cannot be told (Qt's dialog gave a name two folders
// share once decoded), chooseFolder throws FolderChoiceError, which says why. Screens hold a
// FolderChooser and tests put one of their own in its place; GUI thread only.
//
//     try {
//         const auto folder = chooser.chooseFolder(this, {text("Choose a folder"),
//                                                         text("Compare"), home});
//         if (folder) compare(*folder);
//     } catch (const FolderChoiceError& error) { show(error.sentence()); }

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace plenwick {

// The folder the user picked cannot be had as the file system names it: carries the sentence
// that says so.
class FolderChoiceError : public std::exception {
public:
    explicit FolderChoiceError(QString sentence) : m_sentence(std::move(sentence)), m_bytes(m_sentence.toUtf8()) {}
    const QString& sentence() const { return m_sentence; }
    const char* what() const noexcept override { return m_bytes.constData(); }
    // The sentence of a name whose bytes cannot be told, localised.
    static FolderChoiceError undecodableName();

private:
    QString m_sentence;
    QByteArray m_bytes;
};

class FolderChooser {
public:
    struct Request {
        QString title;       // the window's title, localised
        QString acceptLabel; // the accept button's text, localised; empty: the dialog's own
        QString startFolder; // where it opens; empty: the home folder
    };

    virtual ~FolderChooser() = default;
    // The chosen folder's absolute path in the engine's spelling, or none when the user
    // cancelled. Blocks until the dialog closes (the event loop runs meanwhile). Throws
    // FolderChoiceError when the folder picked cannot be had as the file system names it.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const Request& request) = 0;

    // The program's own chooser.
    static std::shared_ptr<FolderChooser> standard();
};

// Qt's modal file dialog: the platform theme's native one when `native` and the theme has one,
// else Qt's widget dialog (which offscreen runs and tests can drive).
class DialogFolderChooser final : public FolderChooser {
public:
    explicit DialogFolderChooser(bool native = false) : m_native(native) {}
    std::optional<QString> chooseFolder(QWidget* parent, const Request& request) override;

    // The dialog as chooseFolder configures it (objectName "folderChooser"), not yet shown.
    static QFileDialog* makeDialog(QWidget* parent, const Request& request, bool native = false);

    // The folder a path the dialog gave names, in the engine's spelling: Qt decodes names as
    // QFile::decodeName does, each byte that is not UTF-8 as U+FFFD, so every part that holds one
    // is looked up among the entries of the folder above it, as the one whose name decodes so.
    // None when no entry, or more than one, does (or the folder above cannot be listed).
    static std::optional<QString> engineSpelling(const QString& chosen);

private:
    bool m_native;
};

// The desktop portal's chooser on `bus`, falling back to DialogFolderChooser(native).
class DesktopFolderChooser final : public FolderChooser {
public:
    // How long the portal may take to say it is there and to take the request (not the user's
    // time in its dialog, which is theirs).
    static constexpr int kCallTimeoutMilliseconds = 5000;

    explicit DesktopFolderChooser(const QDBusConnection& bus = QDBusConnection::sessionBus());
    std::optional<QString> chooseFolder(QWidget* parent, const Request& request) override;

    // What the portal answered: a folder, the user's cancel (or a dialog that ended otherwise,
    // or an answer that is no local folder), or no portal to ask.
    struct PortalAnswer {
        enum class Kind { chosen, cancelled, unavailable };
        Kind kind = Kind::unavailable;
        QString folder;
    };
    PortalAnswer askPortal(QWidget* parent, const Request& request) const;

    // The folder a portal's "uris" answer names: the first one's local path, absolute and
    // without a trailing "/", from the bytes the URI spells (a byte that is not UTF-8 comes
    // percent-encoded, which QUrl::toLocalFile would turn into U+FFFD); none for anything else.
    static std::optional<QString> folderOf(const QStringList& uris);

private:
    QDBusConnection m_bus;
};

} // namespace plenwick
