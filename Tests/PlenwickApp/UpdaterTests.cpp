/*
 * Checks that Updater builds an update controller through its factory only when the info lookup
 * gives a feed URL and a non-empty string public key and no snapshot arguments are passed, and
 * that without a controller every call does nothing. The fixture's make passes a fake lookup, the
 * arguments and a factory. The factory counts its calls in made and hands each FakeController a
 * pointer to the fixture's checks counter. A check forwarded to the fake bumps that counter and
 * stamps the last check from it, so a test can read both how many checks ran and the exact time.
 */
#include "Updater.h"

#include "Support/QtValues.h"
#include "Support/WidgetTestKit.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace plenwick {
namespace {

// Each check bumps the shared counter and sets the last check to a fixed second plus that count,
// so the first check gives 1'780'000'001, which the second test expects.
class FakeController final : public UpdateController {
public:
    explicit FakeController(int* checks) : m_checks(checks) {}
    void checkForUpdates() override
    {
        ++*m_checks;
        last = QDateTime::fromSecsSinceEpoch(1'780'000'000 + *m_checks, QTimeZone::utc());
    }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return last; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { automatic = enabled; }

    // Empty until the first check, so lastCheck reads nothing before one.
    std::optional<QDateTime> last;
    // True by default: a test that reads false from automaticChecks without a controller knows the
    // Updater answered by itself.
    bool automatic = true;

private:
    // Owned by the fixture, so the count stays readable after the controller is gone.
    int* m_checks;
};

// Stands in for the info lookup. An absent key gives nullopt, while a key present with an empty or
// non-string value still gives that value; the "feed without key" and "key of another type" cases
// rely on this.
struct Info {
    QHash<QString, QVariant> entries;
    std::optional<QVariant> operator()(const QString& key) const
    {
        return entries.contains(key) ? std::optional<QVariant>(entries.value(key)) : std::nullopt;
    }
};

class UpdaterTest : public testkit::WidgetTest {
protected:
    // The factory counts in made how often the Updater asked for a controller, so a case can tell
    // one from none.
    std::unique_ptr<Updater> make(const QHash<QString, QVariant>& entries, const QStringList& arguments = {})
    {
        return std::make_unique<Updater>(
            Info{entries}, arguments,
            [this] {
                ++made;
                return std::make_unique<FakeController>(&checks);
            },
            50);
    }
    const QString feed = QStringLiteral("https://updates.example.org/plenwick/feed.xml");
    int made = 0;
    int checks = 0;
};

// One configuration: its entries and arguments, then whether it counts as configured, whether a
// controller is made, and which feed host is read.
struct ConfigCase {
    const char* name;
    QHash<QString, QVariant> entries;
    QStringList arguments;
    bool configured;
    bool controller;
    // Empty where the feed is no URL or has no host.
    std::optional<QString> host;
};

TEST_F(UpdaterTest, AControllerExistsOnlyWithBothEntriesAndNeverInSnapshotMode)
{
    const QVariant key(QStringLiteral("c2lnbmluZyBrZXk="));
    const ConfigCase cases[] = {
        {"nothing declared (this build)", {}, {}, false, false, std::nullopt},
        {"feed without key",
         {{Updater::feedURLKey, feed}, {Updater::publicKeyKey, QString()}},
         {},
         false,
         false,
         QStringLiteral("updates.example.org")},
        {"key of another type",
         {{Updater::feedURLKey, feed}, {Updater::publicKeyKey, 42}},
         {},
         false,
         false,
         QStringLiteral("updates.example.org")},
        {"both",
         {{Updater::feedURLKey, feed}, {Updater::publicKeyKey, key}},
         {},
         true,
         true,
         QStringLiteral("updates.example.org")},
        {"both, snapshot mode",
         {{Updater::feedURLKey, feed}, {Updater::publicKeyKey, key}},
         {QStringLiteral("--snapshot"), QStringLiteral("out")},
         true,
         false,
         QStringLiteral("updates.example.org")},
        {"a feed that is no URL",
         {{Updater::feedURLKey, QStringLiteral("::not a url")}},
         {},
         false,
         false,
         std::nullopt},
        {"a URL without a host",
         {{Updater::feedURLKey, QStringLiteral("/var/feed.xml")}},
         {},
         false,
         false,
         std::nullopt},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by every case, so the count starts again for each one.
        made = 0;
        const auto updater = make(c.entries, c.arguments);
        EXPECT_EQ(updater->isConfigured(), c.configured);
        EXPECT_EQ(updater->hasController(), c.controller);
        EXPECT_EQ(made, c.controller ? 1 : 0);
        EXPECT_EQ(updater->feedHost(), c.host);
        // Without a controller each call must do nothing: no check starts, no last check appears,
        // and automatic checks read false.
        if (!c.controller) {
            updater->checkForUpdates();
            EXPECT_FALSE(updater->isCheckingNow());
            EXPECT_FALSE(updater->lastCheck().has_value());
            EXPECT_FALSE(updater->automaticChecks());
        }
    }
}

TEST_F(UpdaterTest, ACheckShowsAsRunningForItsWhileAndRefreshesTheLastCheck)
{
    const auto updater = make({{Updater::feedURLKey, feed}, {Updater::publicKeyKey, QStringLiteral("k")}});
    // Made before the check so that both the rise and the fall of isCheckingNow are counted, which
    // gives two signals.
    QSignalSpy checking(updater.get(), &Updater::isCheckingNowChanged);
    updater->checkForUpdates();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(updater->isCheckingNow());
    EXPECT_EQ(updater->lastCheck(), QDateTime::fromSecsSinceEpoch(1'780'000'001, QTimeZone::utc()));
    // The flag falls on its own after a while; qWaitFor keeps the event loop running for up to
    // 2000 ms until it does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->isCheckingNow(); }, 2000));
    EXPECT_EQ(checking.count(), 2);

    QSignalSpy automatic(updater.get(), &Updater::automaticChecksChanged);
    EXPECT_TRUE(updater->automaticChecks());
    updater->setAutomaticChecks(false);
    EXPECT_FALSE(updater->automaticChecks());
    EXPECT_EQ(automatic.count(), 1);
}

// The program's own info declares no feed, like the first case of the table above.
TEST_F(UpdaterTest, TheProgramsOwnUpdaterIsNotConfigured)
{
    EXPECT_FALSE(Updater::shared().isConfigured());
    EXPECT_FALSE(Updater::shared().hasController());
}

} // namespace
} // namespace plenwick
