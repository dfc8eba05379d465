/*
 * Wraps an optional update controller behind observable state. The constructor decides once
 * whether the program is configured and whether a controller exists. Every action checks for a
 * controller first and does nothing without one. Last check time and checking state change only
 * through private setters, which emit their signal only when the value actually changes.
 */
#include "Updater.h"

#include "ProgramFacts.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

namespace plenwick {

namespace {

bool isNonEmptyText(const std::optional<QVariant>& value)
{
    // Only a string variant counts; a number or other type that would convert to text does not.
    return value && value->typeId() == QMetaType::QString && !value->toString().isEmpty();
}

} // namespace

Updater::Updater(InfoLookup info, const QStringList& arguments, ControllerFactory makeController,
                 int checkingMilliseconds, QObject* parent)
    : QObject(parent), m_info(std::move(info)), m_checkingMilliseconds(checkingMilliseconds)
{
    // Both keys must hold non-empty strings for the program to count as configured.
    m_isConfigured = isNonEmptyText(m_info(feedURLKey)) && isNonEmptyText(m_info(publicKeyKey));
    if (m_isConfigured && !arguments.contains(QStringLiteral("--snapshot")) && makeController) {
        // The factory may still return null, and then the updater acts as if no controller was
        // made.
        m_controller = makeController();
        if (m_controller)
            m_lastCheck = m_controller->lastUpdateCheckDate();
    }
}

Updater::~Updater() = default;

Updater& Updater::shared()
{
    // No build of ours declares a feed, so no controller is ever asked for.
    static Updater* updater = new Updater(&ProgramFacts::infoValue, QCoreApplication::arguments(), ControllerFactory());
    // The updater is allocated on first use and never deleted.
    return *updater;
}

bool Updater::automaticChecks() const
{
    // Without a controller this is always false.
    return m_controller && m_controller->automaticallyChecksForUpdates();
}

void Updater::setAutomaticChecks(bool enabled)
{
    if (m_controller)
        m_controller->setAutomaticallyChecksForUpdates(enabled);
    // The signal is emitted even without a controller, so observers re-read a value that stays
    // false.
    Q_EMIT automaticChecksChanged();
}

void Updater::checkForUpdates()
{
    if (!m_controller)
        return;
    // The date is read right after starting the check and read again when the timer fires, so a
    // date the controller updates later is still picked up.
    setCheckingNow(true);
    m_controller->checkForUpdates();
    setLastCheck(m_controller->lastUpdateCheckDate());
    // Using `this` as the timer's context drops the callback if the updater is destroyed first;
    // otherwise checking stays true for m_checkingMilliseconds (2000 by default).
    QTimer::singleShot(m_checkingMilliseconds, this, [this] {
        setCheckingNow(false);
        setLastCheck(m_controller->lastUpdateCheckDate());
    });
}

std::optional<QString> Updater::feedHost() const
{
    const auto value = m_info(feedURLKey);
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    // In strict mode a malformed address is invalid, and text that parses without a host, such as
    // a bare path, also gives none.
    const QUrl url(value->toString(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.host();
}

void Updater::setLastCheck(const std::optional<QDateTime>& when)
{
    if (m_lastCheck == when)
        return;
    m_lastCheck = when;
    Q_EMIT lastCheckChanged();
}

void Updater::setCheckingNow(bool checking)
{
    if (m_isCheckingNow == checking)
        return;
    m_isCheckingNow = checking;
    Q_EMIT isCheckingNowChanged();
}

} // namespace plenwick
