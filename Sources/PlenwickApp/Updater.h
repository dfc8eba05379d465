#pragma once
// Software updates, behind one observable object. Updates are configured only when the
// program's information list declares both an update feed address and the feed's public
// signing key; only then, and never in snapshot mode, is an update controller made. This build
// declares no feed, so it has no controller, no "Check for Updates…" item and no network code;
// `UpdateController` is the seam a packaged build with a feed would fill (tests fill it with a
// fake). GUI thread only.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

// What the updater needs of an update framework's standard controller.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    virtual void checkForUpdates() = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
};

class Updater : public QObject {
    Q_OBJECT
public:
    // The information-list entries read here.
    static inline const QString feedURLKey = QStringLiteral("PlenwickUpdateFeedURL");
    static inline const QString publicKeyKey = QStringLiteral("PlenwickUpdatePublicKey");

    using InfoLookup = std::function<std::optional<QVariant>(const QString&)>;
    using ControllerFactory = std::function<std::unique_ptr<UpdateController>()>;

    // Reads the two entries through `info`; makes a controller with `makeController` when both
    // are non-empty texts and no argument is exactly "--snapshot". `checkingMilliseconds` is how
    // long `isCheckingNow` stays true after a check is started.
    Updater(InfoLookup info, const QStringList& arguments, ControllerFactory makeController,
            int checkingMilliseconds = 2000, QObject* parent = nullptr);
    ~Updater() override;

    // The program's one updater, over its own information list; made on first use.
    static Updater& shared();

    bool isConfigured() const { return m_isConfigured; }
    bool hasController() const { return m_controller != nullptr; }
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }
    bool isCheckingNow() const { return m_isCheckingNow; }
    bool automaticChecks() const;
    void setAutomaticChecks(bool enabled);
    // Starts a check the user asked for; nothing without a controller.
    void checkForUpdates();
    // The host of the declared feed address, with or without a key; none when it is missing,
    // not text, not a URL or has no host.
    std::optional<QString> feedHost() const;

Q_SIGNALS:
    void lastCheckChanged();
    void isCheckingNowChanged();
    void automaticChecksChanged();

private:
    void setLastCheck(const std::optional<QDateTime>& when);
    void setCheckingNow(bool checking);

    InfoLookup m_info;
    std::unique_ptr<UpdateController> m_controller;
    bool m_isConfigured = false;
    std::optional<QDateTime> m_lastCheck;
    bool m_isCheckingNow = false;
    int m_checkingMilliseconds;
};

} // namespace plenwick
