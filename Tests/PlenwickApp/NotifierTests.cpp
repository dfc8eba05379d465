/*
 * Tests how the Notifier decides on a low-disk alert and on the message after a scheduled run,
 * using a fake desktop that records each post and an application clock fixed by the test. The time
 * of the last alert lives in an in-memory defaults store under Notifier::lastLowDiskAlertKey, and
 * tests read it back to see whether a check kept it, cleared it or stamped it with now. The
 * Notifier's futures are expected to be finished on return, so no event loop runs between a call
 * and its checks. The last tests drive FreedesktopNotifier against a fake notification server on a
 * private D-Bus, and they skip where no dbus-daemon can be started.
 */
#include "Notifier.h"

#include "AppClock.h"
#include "Desktop/DesktopNotifier.h"
#include "Support/AppFixture.h"
#include "Support/PrivateBus.h"
#include "Support/QtValues.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QTest>

namespace plenwick {
namespace {

using testkit::diskWithFree;
using testkit::finding;
using testkit::reportOf;

// The fixed "now" for every test; its seconds value, 1780000000, shows up again in the alert
// identifier checked below.
const QDateTime start = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());

// Each test starts at `start` with low-disk alerts on, so a check posts unless a case turns them
// off.
class NotifierTest : public testkit::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Fixing the clock makes the notifier's "now" equal `start`, which the setToNow and
        // identifier checks compare against.
        AppClock::set(AppClock::fixed(start));
        preferences.setLowDiskAlertsEnabled(true);
    }
    // Clears the clock fixed in SetUp so it does not outlive this test.
    void TearDown() override { AppClock::set({}); }

    void at(const QDateTime& moment) { AppClock::set(AppClock::fixed(moment)); }
    // Runs one low-disk check against a disk that reports `freeBytes` free.
    void check(quint64 freeBytes) { EXPECT_TRUE(notifier.checkLowDisk(diskWithFree(freeBytes)).isFinished()); }
    // Empty when nothing is stored under the key.
    std::optional<QDateTime> lastAlert() const { return defaults->date(Notifier::lastLowDiskAlertKey); }

    // Members are built in declaration order: defaults must exist before preferences takes it, and
    // desktop and preferences before notifier is given both.
    std::shared_ptr<InMemoryDefaultsStore> defaults = std::make_shared<InMemoryDefaultsStore>();
    Preferences preferences{defaults, QStringLiteral("/home/nobody")};
    std::shared_ptr<testkit::FakeDesktop> desktop = std::make_shared<testkit::FakeDesktop>();
    Notifier notifier{desktop, preferences};
};

// --- Low-disk alert ----------------------------------------------------------------------------

struct LowDiskCase {
    const char* name;
    bool alertsOn;
    std::optional<quint64> freeBytes;
    std::optional<qint64> storedSecondsAgo; // the last alert, relative to now
    bool posts;
    // What the check must leave under the key: the value stored `before`, no value, or exactly
    // `start`.
    enum { unchanged, cleared, setToNow } stored;
};

TEST_F(NotifierTest, LowDiskAlertTable)
{
    // Free space at or above this counts as enough: the "exactly the threshold" case neither posts
    // nor keeps the stored alert.
    constexpr quint64 threshold = Preferences::defaultThreshold;
    // The repeat interval is a full day, inclusive: 86'400 s ago posts and 86'399 s doesn't. A
    // stored time up to a day ahead still holds back the alert (-3600), but one more than a day
    // ahead (-86'401) counts as never alerted.
    const LowDiskCase cases[] = {
        {"below, never alerted", true, threshold - 1, std::nullopt, true, LowDiskCase::setToNow},
        {"exactly the threshold", true, threshold, 600, false, LowDiskCase::cleared},
        {"above the threshold", true, threshold + 1, 600, false, LowDiskCase::cleared},
        {"below, alerted ten minutes ago", true, 1, 600, false, LowDiskCase::unchanged},
        {"below, alerted a day ago", true, 1, 86'400, true, LowDiskCase::setToNow},
        {"below, alerted just under a day ago", true, 1, 86'399, false, LowDiskCase::unchanged},
        {"clock set back an hour", true, 1, -3600, false, LowDiskCase::unchanged},
        {"a time more than a day ahead is no time", true, 1, -86'401, true, LowDiskCase::setToNow},
        {"alerts off", false, 1, 600, false, LowDiskCase::unchanged},
        {"no disk figures", true, std::nullopt, 600, false, LowDiskCase::unchanged},
    };
    for (const LowDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing posts and the key each round keeps one case's result from leaking into the
        // next.
        desktop->posts.clear();
        defaults->remove(Notifier::lastLowDiskAlertKey);
        preferences.setLowDiskAlertsEnabled(c.alertsOn);
        std::optional<QDateTime> before;
        if (c.storedSecondsAgo) {
            // A negative age gives a time after `start`, which is how the clock-set-back cases are
            // built.
            before = start.addSecs(-*c.storedSecondsAgo);
            defaults->setDate(Notifier::lastLowDiskAlertKey, *before);
        }
        // No disk figures: the check must neither post nor touch the stored alert.
        const auto disk = c.freeBytes ? std::optional<DiskInfo>(diskWithFree(*c.freeBytes)) : std::nullopt;
        EXPECT_TRUE(notifier.checkLowDisk(disk).isFinished());
        EXPECT_EQ(desktop->posts.size(), c.posts ? 1 : 0);
        switch (c.stored) {
        case LowDiskCase::unchanged:
            EXPECT_EQ(lastAlert(), before);
            break;
        case LowDiskCase::cleared:
            EXPECT_FALSE(lastAlert().has_value());
            break;
        case LowDiskCase::setToNow:
            EXPECT_EQ(lastAlert(), start);
            break;
        }
    }
}

TEST_F(NotifierTest, TheAlertNamesTheFreeSpaceAndComesBackAfterADayOrAfterARise)
{
    // 12'300'000'000 bytes is shown as "12.3 GB", so sizes use units of 1000, not 1024.
    check(12'300'000'000ULL);
    ASSERT_EQ(desktop->posts.size(), 1);
    EXPECT_EQ(desktop->posts[0].title, QStringLiteral("Low disk space: 12.3 GB available"));
    EXPECT_EQ(desktop->posts[0].body,
              QStringLiteral("Open Plenwick to review storage. This alert does not remove anything."));
    // The identifier ends with the seconds of now.
    EXPECT_EQ(desktop->posts[0].identifier, QStringLiteral("plenwick.scan.1780000000"));

    // Ten minutes on, a second drop is held back; a day after the first alert it posts again.
    at(start.addSecs(600));
    check(1);
    EXPECT_EQ(desktop->posts.size(), 1);
    at(start.addSecs(86'400));
    check(1);
    EXPECT_EQ(desktop->posts.size(), 2);

    // A rise above the threshold forgets the alert, so the next drop alerts at once.
    at(start.addSecs(86'400 + 600));
    // Exactly the threshold counts as a rise: it clears the stored alert.
    check(Preferences::defaultThreshold);
    // Only 600 s after the rise, well within a day of the last alert, the drop still posts because
    // the stored time was forgotten.
    at(start.addSecs(86'400 + 1200));
    check(1);
    EXPECT_EQ(desktop->posts.size(), 3);
}

TEST_F(NotifierTest, AStoredValueOfAnotherTypeCountsAsNoAlert)
{
    // Text under the date key reads as no stored alert, so the check posts.
    defaults->setText(Notifier::lastLowDiskAlertKey, QStringLiteral("yesterday"));
    check(1);
    EXPECT_EQ(desktop->posts.size(), 1);
}

// --- Scheduled-run result ------------------------------------------------------------------------

ReceiptEntry entry(ModuleID module, RemovalMethod method, quint64 bytes)
{
    ReceiptEntry e;
    // Built from module, method and size so each entry in a case gets its own itemID.
    e.itemID = rawValue(module) + QStringLiteral(".") + rawValue(method) + QString::number(bytes);
    e.moduleID = module;
    e.method = method;
    e.bytes = bytes;
    return e;
}

struct OutcomeCase {
    const char* name;
    // Byte counts here are summed for the "reclaimed" title; only entries that freed something
    // name their module.
    QList<ReceiptEntry> entries; // none: no automatic clean
    bool withReceipt;
    bool historySaveFailed;
    // The notify threshold, in bytes, that reclaimable leftovers must reach before a scan without
    // a clean is told.
    quint64 threshold;
    QString title; // empty: nothing posted
    QString body;
};

TEST_F(NotifierTest, ScheduledRunResultTable)
{
    // Reclaimable here is safe plus review: 600 + 300 + 100 = 1000 B, shown as "1.0 KB". The
    // protected 5000 B from Go is left out, so a threshold of 1000 posts and 1001 doesn't. Node
    // (600) and Docker (300) are the two largest, hence "Mostly Node and Docker".
    const ScanReport report =
        reportOf({finding(QStringLiteral("node.a"), ModuleID::node, Classification::safe, 600),
                  finding(QStringLiteral("go.b"), ModuleID::go, Classification::protected_, 5000),
                  finding(QStringLiteral("docker.c"), ModuleID::docker, Classification::review, 300),
                  finding(QStringLiteral("rust.d"), ModuleID::rust, Classification::safe, 100)});
    // A receipt that freed bytes is told whatever the threshold: 1 + 2 + 3 = "6 B", naming Docker,
    // Node, Rust whatever the entries' order. A receipt where everything was refused falls back to
    // the scan message.
    const OutcomeCase cases[] = {
        {"reclaimed, whatever the threshold",
         {entry(ModuleID::rust, RemovalMethod::deleted, 1), entry(ModuleID::docker, RemovalMethod::command, 2),
          entry(ModuleID::node, RemovalMethod::trashed, 3)},
         true,
         false,
         1'000'000'000'000ULL,
         QStringLiteral("6 B reclaimed"),
         QStringLiteral(
             "Cleaned automatically from Docker, Node, Rust. Open Plenwick to see how to put any of it back.")},
        {"only modules that freed something are named",
         {entry(ModuleID::rust, RemovalMethod::deleted, 1), entry(ModuleID::docker, RemovalMethod::refused, 0),
          entry(ModuleID::go, RemovalMethod::failed, 0)},
         true,
         false,
         1,
         QStringLiteral("1 B reclaimed"),
         QStringLiteral("Cleaned automatically from Rust. Open Plenwick to see how to put any of it back.")},
        {"a receipt the history could not keep",
         {entry(ModuleID::node, RemovalMethod::deleted, 1000)},
         true,
         true,
         1,
         QStringLiteral("1.0 KB reclaimed"),
         QStringLiteral("Cleaned automatically from Node. It could not be recorded in the history.")},
        {"everything refused: treated as a scan",
         {entry(ModuleID::node, RemovalMethod::refused, 0)},
         true,
         false,
         1000,
         QStringLiteral("1.0 KB of developer leftovers"),
         QStringLiteral("Mostly Node and Docker. Nothing has been removed.")},
        {"no clean, under the threshold", {}, false, false, 1001, QString(), QString()},
        {"no clean, exactly the threshold",
         {},
         false,
         false,
         1000,
         QStringLiteral("1.0 KB of developer leftovers"),
         QStringLiteral("Mostly Node and Docker. Nothing has been removed.")},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->posts.clear();
        preferences.setNotifyThreshold(c.threshold);
        Scheduler::Outcome outcome;
        outcome.report = report;
        outcome.historySaveFailed = c.historySaveFailed;
        if (c.withReceipt)
            outcome.receipt = Receipt{QUuid::createUuid(), start, c.entries, false};
        EXPECT_TRUE(notifier.scanFinished(outcome).isFinished());
        // An empty title marks the cases where nothing may be posted.
        if (c.title.isEmpty()) {
            EXPECT_TRUE(desktop->posts.isEmpty());
            continue;
        }
        ASSERT_EQ(desktop->posts.size(), 1);
        EXPECT_EQ(desktop->posts[0].title, c.title);
        EXPECT_EQ(desktop->posts[0].body, c.body);
    }
}

TEST_F(NotifierTest, FoundBodyNamesTheFirstTwoModulesWithSomethingToReclaim)
{
    const ScanReport onlyProtected =
        reportOf({finding(QStringLiteral("go.b"), ModuleID::go, Classification::protected_, 5000)});
    // Only protected findings: the body names no module.
    EXPECT_EQ(Notifier::foundBody(onlyProtected), QStringLiteral("Open Plenwick to see what it found."));
    const ScanReport one = reportOf({finding(QStringLiteral("go.b"), ModuleID::go, Classification::protected_, 5000),
                                     finding(QStringLiteral("ai.c"), ModuleID::ai, Classification::safe, 1)});
    // The single safe finding from AI is named even though the protected Go finding is larger.
    EXPECT_EQ(Notifier::foundBody(one), QStringLiteral("Mostly AI coding tools. Nothing has been removed."));
}

TEST_F(NotifierTest, PermissionIsAskedOnlyWhileUndetermined)
{
    // The fake desktop's starting status leads to one request; once it reports denied, no further
    // request is made.
    EXPECT_TRUE(notifier.requestPermissionIfNeeded().isFinished());
    EXPECT_EQ(desktop->requests, 1);
    desktop->status = DesktopNotifier::Authorization::denied;
    notifier.requestPermissionIfNeeded();
    EXPECT_EQ(desktop->requests, 1);
}

// --- The desktop's service -----------------------------------------------------------------------

// org.freedesktop.Notifications as a desktop provides it, on the test's private bus.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    // No introspection data is served; callers here invoke Notify directly.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications")
            || message.member() != QStringLiteral("Notify"))
            return false;
        {
            // The lock guards m_calls between the thread that delivers messages and the test
            // reading calls().
            QMutexLocker locker(&m_lock);
            m_calls.append(message.arguments());
        }
        // A reply lets the caller's pending call complete instead of waiting for a timeout.
        connection.send(message.createReply(QVariant::fromValue(uint(7))));
        return true;
    }
    QList<QVariantList> calls() const
    {
        QMutexLocker locker(&m_lock);
        return m_calls;
    }

private:
    mutable QMutex m_lock;
    QList<QVariantList> m_calls;
};

TEST_F(NotifierTest, PostsReachTheNotificationServiceOnTheBus)
{
    testkit::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    FakeNotificationServer server;
    {
        // Named connections, so each can be disconnected by name once its copies are gone at the
        // end of the block.
        QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
        ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(serverConnection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server));
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("program"));
        FreedesktopNotifier service(client);
        // Two posts in the same second both show: neither replaces the other.
        const QFuture<void> first =
            service.post(QStringLiteral("plenwick.scan.1"), QStringLiteral("T1"), QStringLiteral("B1"));
        const QFuture<void> second =
            service.post(QStringLiteral("plenwick.scan.1"), QStringLiteral("T2"), QStringLiteral("B2"));
        // Waits up to five seconds while processing events, which lets both replies arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished() && second.isFinished(); }, 5000));
        const QList<QVariantList> calls = server.calls();
        ASSERT_EQ(calls.size(), 2);
        const QVariantList& call = calls[0];
        // Notify takes eight arguments under the freedesktop notification spec: app name, replaces
        // id, icon, summary, body, actions, hints and timeout.
        ASSERT_EQ(call.size(), 8);
        EXPECT_EQ(call[0].toString(), QStringLiteral("Plenwick"));
        // A replaces id of 0 asks for a new notification; both posts send 0 although they share an
        // identifier.
        EXPECT_EQ(call[1].toUInt(), 0u);
        EXPECT_EQ(call[3].toString(), QStringLiteral("T1"));
        EXPECT_EQ(call[4].toString(), QStringLiteral("B1"));
        EXPECT_EQ(calls[1][1].toUInt(), 0u);
        // Unregistered before the connection is dropped, so the bus no longer routes calls to
        // `server`.
        serverConnection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
}

TEST_F(NotifierTest, WithoutAServiceAPostIsDroppedAndStillFinishes)
{
    testkit::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("alone"));
        FreedesktopNotifier service(client);
        const QFuture<void> posted =
            service.post(QStringLiteral("plenwick.scan.1"), QStringLiteral("T"), QStringLiteral("B"));
        // With no service on the bus, the call gets an error back and the future still finishes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return posted.isFinished(); }, 3000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("alone"));
    // No bus at all.
    FreedesktopNotifier unconnected(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_TRUE(unconnected.post(QString(), QString(), QString()).isFinished());
}

} // namespace
} // namespace plenwick
