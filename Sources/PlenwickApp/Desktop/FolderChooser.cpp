#include "Desktop/FolderChooser.h"

#include "InterfaceText.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWidget>

#include <dirent.h>

namespace plenwick {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// The first version whose OpenFile can choose folders.
constexpr uint kFolderVersion = 3;

// Keeps the user's input away from the program's windows while the portal's dialog, which is
// another program's window, stands in for a modal one of ours.
class InputBlocker : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

// The handle of the parent window as portals name it ("x11:1c00007"); empty where the windowing
// system has no such handle (Wayland without an exported one, offscreen).
QString parentWindowHandle(QWidget* parent)
{
    if (!parent || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const QWidget* window = parent->window();
    return window->internalWinId() ? QStringLiteral("x11:") + QString::number(window->internalWinId(), 16) : QString();
}

} // namespace

// Receives the portal's one Response to a request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    std::optional<uint> code;
    QVariantMap results;
    QEventLoop loop;

public Q_SLOTS:
    void response(uint answer, const QVariantMap& values)
    {
        if (code)
            return;
        code = answer;
        results = values;
        loop.quit();
    }
};

FolderChoiceError FolderChoiceError::undecodableName()
{
    return FolderChoiceError(text("Plenwick cannot tell which folder you chose: its name is not valid UTF-8, and the "
                                  "chooser gave it back in a form that names no single folder. Rename the folder and "
                                  "choose it again."));
}

std::shared_ptr<FolderChooser> FolderChooser::standard()
{
    static const std::shared_ptr<FolderChooser> chooser = std::make_shared<DesktopFolderChooser>();
    return chooser;
}

QFileDialog* DialogFolderChooser::makeDialog(QWidget* parent, const Request& request, bool native)
{
    auto* dialog = new QFileDialog(parent, request.title,
                                   request.startFolder.isEmpty() ? HomePath::processHome() : request.startFolder);
    dialog->setObjectName(QStringLiteral("folderChooser"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    if (!native)
        options |= QFileDialog::DontUseNativeDialog;
    dialog->setOptions(options);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    return dialog;
}

std::optional<QString> DialogFolderChooser::chooseFolder(QWidget* parent, const Request& request)
{
    QPointer<QFileDialog> dialog = makeDialog(parent, request, m_native);
    // Taken as the dialog accepts: once closed, a dialog that may be native need not say again.
    QStringList chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [&chosen](const QStringList& files) { chosen = files; });
    const int answer = dialog->exec();
    // A path typed and Return while the completer's list was open ends the dialog from that list:
    // Qt then gives the keyboard back to no window, and the one below takes no key until clicked.
    // The list stays open a moment longer, and while it does Qt takes no note of the window
    // manager making the window below the active one again: it goes first, and a window the
    // desktop has made active meanwhile is taken as such, once the caller has put the keyboard
    // where its next step is (a reader is then told of that alone).
    for (int popups = 0; popups < 8 && QApplication::activePopupWidget(); ++popups)
        QApplication::activePopupWidget()->close();
    if (QWidget* window = parent ? parent->window() : nullptr; window && window->isVisible()) {
        const QWidget* active = QApplication::activeWindow();
        if (!active || (dialog && active == dialog.data()))
            window->activateWindow();
        QTimer::singleShot(0, window, [window] {
            const QWindow* handle = window->windowHandle();
            if (window->isVisible() && QApplication::activeWindow() != window && handle
                && QGuiApplication::focusWindow() == handle)
                QApplication::setActiveWindow(window);
        });
    }
    if (!dialog)
        return std::nullopt;
    delete dialog;
    if (answer != QDialog::Accepted || chosen.isEmpty())
        return std::nullopt;
    const std::optional<QString> folder = engineSpelling(chosen.first());
    if (!folder)
        throw FolderChoiceError::undecodableName();
    return folder;
}

std::optional<QString> DialogFolderChooser::engineSpelling(const QString& chosen)
{
    // Without a replacement character Qt decoded nothing away: the text is the names' UTF-8.
    constexpr QChar replacement(0xFFFD);
    if (!chosen.contains(replacement))
        return chosen;
    if (!chosen.startsWith(u'/'))
        return std::nullopt;
    QString spelled;
    for (const QString& part : chosen.split(u'/', Qt::SkipEmptyParts)) {
        if (!part.contains(replacement)) {
            spelled += u'/' + part;
            continue;
        }
        const QByteArray above = PathCodec::encode(spelled.isEmpty() ? QStringLiteral("/") : spelled);
        DIR* folder = ::opendir(above.constData());
        if (!folder)
            return std::nullopt;
        std::optional<QByteArray> match;
        int matches = 0;
        while (const dirent* entry = ::readdir(folder)) {
            const QByteArray name(entry->d_name);
            if (QFile::decodeName(name) == part) {
                match = name;
                ++matches;
            }
        }
        ::closedir(folder);
        // Two names the dialog shows alike: which one was picked cannot be told.
        if (matches != 1)
            return std::nullopt;
        spelled += u'/' + PathCodec::decode(*match);
    }
    return spelled.isEmpty() ? QStringLiteral("/") : spelled;
}

DesktopFolderChooser::DesktopFolderChooser(const QDBusConnection& bus) : m_bus(bus) {}

std::optional<QString> DesktopFolderChooser::chooseFolder(QWidget* parent, const Request& request)
{
    const PortalAnswer answer = askPortal(parent, request);
    switch (answer.kind) {
    case PortalAnswer::Kind::chosen:
        return answer.folder;
    case PortalAnswer::Kind::cancelled:
        return std::nullopt;
    case PortalAnswer::Kind::unavailable:
        break;
    }
    return DialogFolderChooser(true).chooseFolder(parent, request);
}

std::optional<QString> DesktopFolderChooser::folderOf(const QStringList& uris)
{
    if (uris.isEmpty())
        return std::nullopt;
    const QUrl url(uris.first(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    // The path's bytes as the URI spells them: fully encoded, every byte beyond ASCII is a
    // percent escape of its own.
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty() || !bytes.startsWith('/') || bytes.contains('\0'))
        return std::nullopt;
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return PathCodec::decode(bytes);
}

DesktopFolderChooser::PortalAnswer DesktopFolderChooser::askPortal(QWidget* parent, const Request& request) const
{
    const PortalAnswer unavailable{PortalAnswer::Kind::unavailable, {}};
    QDBusConnection bus = m_bus;
    if (!bus.isConnected())
        return unavailable;

    // Is there a chooser that can choose folders?
    QDBusMessage versionCall =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"));
    versionCall << kFileChooser << QStringLiteral("version");
    const QDBusMessage version = bus.call(versionCall, QDBus::Block, kCallTimeoutMilliseconds);
    if (version.type() != QDBusMessage::ReplyMessage || version.arguments().isEmpty())
        return unavailable;
    const QVariant versionValue = version.arguments().constFirst().value<QDBusVariant>().variant();
    bool isNumber = false;
    if (versionValue.toUInt(&isNumber) < kFolderVersion || !isNumber)
        return unavailable;

    // The answer comes as a signal on a request object whose path the handle token fixes: listen
    // there before asking, or a quick answer could be missed.
    const QString token = QStringLiteral("plenwick%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    const QString expectedPath = kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
    PortalResponse response;
    if (!bus.connect(kPortalService, expectedPath, kRequest, QStringLiteral("Response"), &response,
                     SLOT(response(uint, QVariantMap))))
        return unavailable;

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("directory"), true);
    if (!request.acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    const QString start = request.startFolder.isEmpty() ? HomePath::processHome() : request.startFolder;
    if (!start.isEmpty())
        options.insert(QStringLiteral("current_folder"), QFile::encodeName(start) + '\0');
    QDBusMessage open =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser, QStringLiteral("OpenFile"));
    open << parentWindowHandle(parent) << request.title << options;
    const QDBusMessage handle = bus.call(open, QDBus::Block, kCallTimeoutMilliseconds);
    if (handle.type() != QDBusMessage::ReplyMessage || handle.arguments().isEmpty()) {
        bus.disconnect(kPortalService, expectedPath, kRequest, QStringLiteral("Response"), &response,
                       SLOT(response(uint, QVariantMap)));
        return unavailable;
    }
    // An older portal ignores the token and names its own request object.
    const QString path = handle.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!path.isEmpty() && path != expectedPath) {
        bus.disconnect(kPortalService, expectedPath, kRequest, QStringLiteral("Response"), &response,
                       SLOT(response(uint, QVariantMap)));
        bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), &response,
                    SLOT(response(uint, QVariantMap)));
    }

    if (!response.code) {
        // A portal that goes away mid-dialog answers nothing: that ends the wait as a cancel.
        QDBusServiceWatcher watcher(kPortalService, bus, QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &response.loop, &QEventLoop::quit);
        const InputBlocker blocker;
        response.loop.exec();
    }
    bus.disconnect(kPortalService, path.isEmpty() ? expectedPath : path, kRequest, QStringLiteral("Response"),
                   &response, SLOT(response(uint, QVariantMap)));
    if (response.code != 0u)
        return {PortalAnswer::Kind::cancelled, {}};
    const auto folder = folderOf(response.results.value(QStringLiteral("uris")).toStringList());
    if (!folder)
        return {PortalAnswer::Kind::cancelled, {}};
    return {PortalAnswer::Kind::chosen, *folder};
}

} // namespace plenwick

#include "FolderChooser.moc"
