/*
 * Turns disk, scan, clean and settings outcomes into desktop notifications sent through
 * DesktopNotifier; without a desktop, every post is a ready future. Two preference keys hold state
 * across runs: the date of the last low-disk alert, which rate-limits that alert, and the last
 * held-back sentence, which keeps it from being repeated. m_heldBackTold does the same within one
 * run. Every settings change goes through write(), which uses m_write when one is set and
 * otherwise changes the preferences directly.
 */
#include "Notifier.h"

#include "AppClock.h"
#include "Cleaning/HistoryStore.h"
#include "InterfaceText.h"
#include "Support/ByteFormat.h"

#include <QSet>
#include <algorithm>

namespace plenwick {

Notifier::Notifier(std::shared_ptr<DesktopNotifier> desktop, Preferences preferences)
    : m_desktop(std::move(desktop)), m_preferences(std::move(preferences))
{
}

QFuture<void> Notifier::requestPermissionIfNeeded() const
{
    // Only an undetermined authorization is asked about; granted or denied is left as it is.
    if (!m_desktop || m_desktop->authorization() != DesktopNotifier::Authorization::notDetermined)
        return QtFuture::makeReadyFuture();
    return m_desktop->requestAuthorization();
}

QFuture<void> Notifier::checkLowDisk(const std::optional<DiskInfo>& disk) const
{
    if (!m_preferences.lowDiskAlertsEnabled() || !disk)
        return QtFuture::makeReadyFuture();
    // Free space back at or above the threshold clears the stamp, so the next drop below it alerts
    // at once.
    if (disk->freeBytes >= m_preferences.lowDiskThreshold()) {
        if (m_preferences.defaults->object(lastLowDiskAlertKey))
            write([](const Preferences& preferences) { return preferences.defaults->remove(lastLowDiskAlertKey); });
        return QtFuture::makeReadyFuture();
    }
    if (recentAlert(AppClock::now()))
        return QtFuture::makeReadyFuture();
    // The time is taken before posting and stored only once the post's future completes.
    const QDateTime alerted = AppClock::now();
    return post(lowDiskTitle(disk->freeBytes), lowDiskBody())
        .then([writer = m_write, defaults = m_preferences.defaults, alerted] {
            // Stored whether or not the desktop showed it: posting never fails from our side.
            const SettingsWrite stamp = [alerted](const Preferences& preferences) {
                return preferences.defaults->setDate(lastLowDiskAlertKey, alerted);
            };
            // The continuation holds copies of m_write and the defaults made when the alert was
            // posted, not the Notifier itself.
            if (writer)
                writer(stamp);
            else
                defaults->setDate(lastLowDiskAlertKey, alerted);
        });
}

QFuture<void> Notifier::scanFinished(const Scheduler::Outcome& outcome) const
{
    // A clean that freed bytes is told as a clean; a receipt with zero bytes falls through to the
    // found-space message.
    if (outcome.receipt && outcome.receipt->bytesFreed() != 0) {
        return post(ByteFormat::short_(outcome.receipt->bytesFreed()) + QStringLiteral(" reclaimed"),
                    cleanedBody(*outcome.receipt, outcome.historySaveFailed));
    }
    const quint64 reclaimable = outcome.report.reclaimableBytes();
    // Below notifyThreshold nothing is posted; an amount equal to it is posted.
    if (reclaimable < m_preferences.notifyThreshold())
        return QtFuture::makeReadyFuture();
    return post(engineText(QStringLiteral("%@ of developer leftovers"), {ByteFormat::short_(reclaimable)}),
                foundBody(outcome.report));
}

QFuture<void> Notifier::automaticCleanHeldBack(const Scheduler::HeldBack& heldBack) const
{
    const QString body = heldBackBody(heldBack);
    const auto& defaults = m_preferences.defaults;
    // The same sentence already told in this run, or stored from an earlier one, is not posted
    // again.
    if (m_heldBackTold == body || defaults->text(heldBackAlertKey) == body)
        return QtFuture::makeReadyFuture();
    m_heldBackTold = body;
    // Settings someone else keeps locked would only keep this thread waiting for them.
    const bool settingsLocked =
        heldBack.cause == Scheduler::HeldBack::Cause::busy && heldBack.detail == defaults->location();
    if (!settingsLocked)
        write([body](const Preferences& preferences) { return preferences.defaults->setText(heldBackAlertKey, body); });
    return post(engineText(QStringLiteral("Automatic clean paused")), body);
}

void Notifier::automaticCleanRuns() const
{
    // Both the memory and the stored key are cleared, so a later hold-back is told again even when
    // it reads the same.
    m_heldBackTold.reset();
    if (m_preferences.defaults->object(heldBackAlertKey))
        write([](const Preferences& preferences) { return preferences.defaults->remove(heldBackAlertKey); });
}

QFuture<void> Notifier::settingsNotSaved(const QString& title, const QString& body) const
{
    return post(title, body);
}

void Notifier::write(SettingsWrite change) const
{
    if (m_write)
        m_write(std::move(change));
    else
        change(m_preferences);
}

QString Notifier::heldBackBody(const Scheduler::HeldBack& heldBack)
{
    // An explicit sentence wins; otherwise the text is chosen by cause, and any cause not listed
    // gets the last, generic sentence.
    if (!heldBack.sentence.isEmpty())
        return heldBack.sentence;
    if (heldBack.cause == Scheduler::HeldBack::Cause::settings)
        return heldBack.detail;
    // The application watches the lock, and the clean runs once it is free.
    if (heldBack.cause == Scheduler::HeldBack::Cause::busy)
        return engineText(QStringLiteral("Nothing was removed: another program keeps %@ locked. The automatic "
                                         "clean-up runs once it is free."),
                          {heldBack.detail});
    if (heldBack.cause == Scheduler::HeldBack::Cause::historyOfAnother)
        return HistoryStore::OwnerError::sentence(heldBack.detail);
    if (heldBack.cause == Scheduler::HeldBack::Cause::room)
        return engineText(QStringLiteral(
                              "Nothing was removed: the volume of the history %@ has no room for the receipt "
                              "of this clean. The automatic clean waits until it has."),
                          {heldBack.detail});
    return engineText(QStringLiteral("Nothing was removed: the history %@ cannot be read, or cannot record "
                                     "more. The automatic clean waits until it can."),
                      {heldBack.detail});
}

bool Notifier::recentAlert(const QDateTime& now) const
{
    const auto last = m_preferences.defaults->date(lastLowDiskAlertKey);
    if (!last)
        return false;
    // secsTo is negative when the stored time lies after now.
    const qint64 elapsed = last->secsTo(now);
    // A time a little ahead (the clock was set back) still holds the alert back; one more than
    // a day ahead can only be a broken value, and would silence every alert until that day came.
    if (elapsed < -alertIntervalSeconds)
        return false;
    return elapsed < alertIntervalSeconds;
}

QFuture<void> Notifier::post(const QString& title, const QString& body) const
{
    if (!m_desktop)
        return QtFuture::makeReadyFuture();
    return m_desktop->post(identifier(AppClock::now()), title, body);
}

QString Notifier::identifier(const QDateTime& now)
{
    // Built from whole seconds, so two posts within the same second share one identifier.
    return QStringLiteral("plenwick.scan.") + QString::number(now.toSecsSinceEpoch());
}

QString Notifier::lowDiskTitle(quint64 freeBytes)
{
    return engineText(QStringLiteral("Low disk space: %@ available"), {ByteFormat::short_(freeBytes)});
}

QString Notifier::lowDiskBody()
{
    return engineText(QStringLiteral("Open Plenwick to review storage. This alert does not remove anything."));
}

QString Notifier::cleanedBody(const Receipt& receipt, bool historySaveFailed)
{
    // Only the modules that gave something back: naming one whose every entry was refused or
    // failed would claim a clean-up that did not happen there.
    QSet<ModuleID> seen;
    QStringList names;
    for (const ReceiptEntry& entry : receipt.entries) {
        // Skips entries not counted as removed, entries of zero bytes, and modules already named.
        if (!countsAsRemoved(entry.method) || entry.bytes == 0 || seen.contains(entry.moduleID))
            continue;
        seen.insert(entry.moduleID);
        names.append(displayName(entry.moduleID));
    }
    // Plain order of the characters' code points, not the locale's collation.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Compares UCS-4 code points, so "Zed" sorts before "apple", because 'Z' (0x5A) is below
        // 'a' (0x61).
        return std::lexicographical_compare(a.toUcs4().cbegin(), a.toUcs4().cend(), b.toUcs4().cbegin(),
                                            b.toUcs4().cend());
    });
    const QString list = names.join(QStringLiteral(", "));
    return historySaveFailed
        ? engineText(QStringLiteral("Cleaned automatically from %@. It could not be recorded in the history."), {list})
        : engineText(QStringLiteral("Cleaned automatically from %@. Open Plenwick to see how to put any of it back."),
                     {list});
}

QString Notifier::foundBody(const ScanReport& report)
{
    QStringList names;
    // Follows the order of installedModules() and stops at the first two modules with reclaimable
    // bytes.
    for (const ModuleResult& module : report.installedModules()) {
        if (module.reclaimableBytes() == 0)
            continue;
        names.append(displayName(module.moduleID));
        if (names.size() == 2)
            break;
    }
    if (names.isEmpty())
        return engineText(QStringLiteral("Open Plenwick to see what it found."));
    if (names.size() == 1)
        return engineText(QStringLiteral("Mostly %@. Nothing has been removed."), {names.first()});
    return engineText(QStringLiteral("Mostly %@ and %@. Nothing has been removed."), {names.at(0), names.at(1)});
}

} // namespace plenwick
