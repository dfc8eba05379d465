/*
 * Tests how the program chooses a light or dark appearance and how views draw with it.
 * appearanceFor turns a colour-scheme value and a window colour into an Appearance.
 * SystemAppearance owns a ColorSchemeSource, follows its changed and answered signals and emits
 * its own changed. ViewEnvironment keeps process-wide settings (system appearance, application
 * appearance, snapshotting) and per-widget overrides that children inherit; the fixture's TearDown
 * resets the process-wide ones. Fake sources drive SystemAppearance directly, while the portal
 * tests start a private D-Bus daemon with a fake settings portal, or a portal that holds its
 * reply, to exercise PortalColorSchemeSource.
 */
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/Appearance.h"
#include "Support/BusService.h"
#include "Support/PrivateBus.h"
#include "Support/WidgetTestKit.h"

#include <functional>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QMutex>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace plenwick {

namespace {

using testkit::WidgetTest;

// A colour-scheme source whose asked answer comes only when the test gives it.
class SlowSource : public ColorSchemeSource {
public:
    // read gives an invalid QVariant, waitForAnswer always fails, and request only counts. An
    // answer reaches SystemAppearance only when the test calls answer(), which emits answered.
    QVariant read() override { return {}; }
    void request() override { ++requests; }
    bool waitForAnswer(int) override { return false; }
    void answer(const QVariant& value) { Q_EMIT answered(value); }
    void change(const QVariant& value) { Q_EMIT changed(value); }
    // The asking start must call request exactly once.
    int requests = 0;
};

// A portal that keeps the question and answers when the test says, as a portal that the bus is
// still starting does.
class HeldPortal : public QDBusVirtualObject {
public:
    // Stores the call and a copy of the connection instead of replying. Returning true tells
    // QtDBus the message is taken, so the caller's reply stays pending until answer() sends it.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The mutex orders handleMessage against the test's calls to asked and answer.
        QMutexLocker lock(&m_lock);
        m_question = message;
        m_connection = std::make_unique<QDBusConnection>(connection);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
    bool asked()
    {
        QMutexLocker lock(&m_lock);
        // The connection is stored only when a question arrives, so a non-null one means the
        // portal was asked.
        return m_connection != nullptr;
    }
    // Replies to the stored call with the value wrapped in QDBusVariant. This needs asked() to be
    // true first, since m_connection is null until a question comes.
    void answer(const QVariant& value)
    {
        QMutexLocker lock(&m_lock);
        m_connection->send(m_question.createReply(QVariant::fromValue(QDBusVariant(value))));
    }

private:
    QMutex m_lock;
    QDBusMessage m_question;
    std::unique_ptr<QDBusConnection> m_connection;
};

// A colour-scheme source the test sets by hand.
class FakeSource : public ColorSchemeSource {
public:
    // read returns whatever was last given.
    explicit FakeSource(QVariant value) : m_value(std::move(value)) {}
    QVariant read() override { return m_value; }
    void change(const QVariant& value)
    {
        // The value is stored before the signal, so a listener that reads during changed already
        // sees the new value.
        m_value = value;
        Q_EMIT changed(value);
    }

private:
    QVariant m_value;
};

// Window colours for the fallback: when the scheme value decides nothing, a light window means
// light and a dark one dark.
const QColor kLightWindow(0xEF, 0xEF, 0xEF);
const QColor kDarkWindow(0x2A, 0x2A, 0x2A);

QString rgb(const QColor& c)
{
    // Upper-case #RRGGBB without alpha, so comparisons with the literal strings ignore alpha and
    // letter case.
    return c.name(QColor::HexRgb).toUpper();
}

} // namespace

// A value as a source would deliver it, with the appearance expected in a light window and in a
// dark one.
struct PortalCase {
    const char* name;
    QVariant value;
    Appearance inLightWindow;
    Appearance inDarkWindow;
};

class PortalAnswers : public ::testing::TestWithParam<PortalCase> {};

// Only an unsigned 1 (dark) or 2 (light) decides alone. Zero, out-of-range numbers, no value, a
// signed int, text, and a value still wrapped in QDBusVariant all fall back to the window colour.
TEST_P(PortalAnswers, DecideTheAppearanceOrFallBackToTheWindowColour)
{
    const PortalCase& c = GetParam();
    EXPECT_EQ(appearanceFor(c.value, kLightWindow), c.inLightWindow);
    EXPECT_EQ(appearanceFor(c.value, kDarkWindow), c.inDarkWindow);
}

// Each case's name becomes the test's suffix, so a failure reads as, for example,
// Table/PortalAnswers.DecideTheAppearanceOrFallBackToTheWindowColour/signedNumber.
INSTANTIATE_TEST_SUITE_P(
    Table, PortalAnswers,
    ::testing::Values(PortalCase{"dark", QVariant(uint(1)), Appearance::dark, Appearance::dark},
                      PortalCase{"light", QVariant(uint(2)), Appearance::light, Appearance::light},
                      PortalCase{"noPreference", QVariant(uint(0)), Appearance::light, Appearance::dark},
                      PortalCase{"outOfRange", QVariant(uint(7)), Appearance::light, Appearance::dark},
                      PortalCase{"noPortal", QVariant(), Appearance::light, Appearance::dark},
                      PortalCase{"signedNumber", QVariant(int(1)), Appearance::light, Appearance::dark},
                      PortalCase{"text", QVariant(QStringLiteral("1")), Appearance::light, Appearance::dark},
                      PortalCase{"wrapped", QVariant::fromValue(QDBusVariant(uint(1))), Appearance::light,
                                 Appearance::dark}),
    [](const auto& info) { return std::string(info.param.name); });

class AppearanceFollowing : public WidgetTest {
protected:
    // Resets the three process-wide settings after each test, so nothing set in one test is in
    // force in the next. The system pointer must go too, since the SystemAppearance it points at
    // is a local of the test that just ended.
    void TearDown() override
    {
        ViewEnvironment::setSystemAppearance(nullptr);
        ViewEnvironment::setApplicationAppearance(std::nullopt);
        ViewEnvironment::setApplicationSnapshotting(false);
    }
};

TEST_F(AppearanceFollowing, TheSystemAppearanceFollowsItsSourceAndViewsRedraw)
{
    auto source = std::make_unique<FakeSource>(QVariant(uint(2)));
    FakeSource* fake = source.get();
    // The source moves into system; fake is kept only to drive it.
    SystemAppearance system(std::move(source));
    ViewEnvironment::setSystemAppearance(&system);
    QSignalSpy changes(&system, &SystemAppearance::changed);

    CardSurface card(13);
    card.resize(60, 40);
    card.show();
    EXPECT_EQ(ViewEnvironment::appearance(&card), Appearance::light);
    // The centre pixel (30, 20) of the 60 x 40 card samples its fill.
    EXPECT_EQ(rgb(testkit::pixel(testkit::picture(card), 30, 20)), QStringLiteral("#FFFFFF"));

    fake->change(QVariant(uint(1)));
    // One change of the source gives exactly one changed signal.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(system.current(), Appearance::dark);
    EXPECT_EQ(rgb(testkit::pixel(testkit::picture(card), 30, 20)), QStringLiteral("#14171C"));

    // A value of another type falls back to the palette, which is light here.
    fake->change(QVariant(QStringLiteral("dark")));
    EXPECT_EQ(system.current(), Appearance::light);
}

TEST_F(AppearanceFollowing, AViewForcedDarkInsideALightWindowDrawsDarkValues)
{
    // The application is forced light, so the window does not depend on the desktop the test runs
    // on.
    ViewEnvironment::setApplicationAppearance(Appearance::light);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* light = new CardSurface(0);
    auto* dark = new CardSurface(0);
    layout->addWidget(light);
    layout->addWidget(dark);
    window.resize(80, 100);
    window.show();
    ViewEnvironment::setAppearance(dark, Appearance::dark);

    const QImage lightPicture = testkit::picture(*light);
    const QImage darkPicture = testkit::picture(*dark);
    EXPECT_EQ(rgb(testkit::pixel(darkPicture, 40, 20)), QStringLiteral("#14171C"));
    // Pixels at x = 0 and on the bottom row sample the card's edge. #262B33 is the dark hairline
    // (38, 43, 51, as checked in ResolveEachChannelExactly), while (40, 20) samples the fill.
    EXPECT_EQ(rgb(testkit::pixel(darkPicture, 0, 20)), QStringLiteral("#262B33"));
    EXPECT_EQ(rgb(testkit::pixel(darkPicture, 40, dark->height() - 1)), QStringLiteral("#262B33"));
    EXPECT_EQ(rgb(testkit::pixel(lightPicture, 40, 20)), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(rgb(testkit::pixel(lightPicture, 0, 20)), QStringLiteral("#E2E6EC"));

    // Children inherit the forced appearance; clearing it inherits again.
    auto* child = new QWidget(dark);
    EXPECT_EQ(ViewEnvironment::appearance(child), Appearance::dark);
    // Passing nullopt removes the override, so the child again takes the light appearance forced
    // on the application.
    ViewEnvironment::setAppearance(dark, std::nullopt);
    EXPECT_EQ(ViewEnvironment::appearance(child), Appearance::light);
}

// Qt's own widgets (menus, dialogs, tooltips) draw with the application palette: it follows the
// desktop at start and when it switches, and the program's own choice for its windows over it.
TEST_F(AppearanceFollowing, TheApplicationPaletteFollowsTheAppearanceSoQtsOwnWidgetsMatch)
{
    // The source says dark from the start, before it is installed by the first step.
    auto source = std::make_unique<FakeSource>(QVariant(uint(1)));
    FakeSource* fake = source.get();
    SystemAppearance system(std::move(source));
    QMenu menu;
    menu.addAction(QStringLiteral("Scan again"));
    // The appearance a menu is drawn in, by the lightness of its ground beside its item.
    const auto menuDrawn = [&menu] {
        const QImage image = menu.grab().toImage();
        // Samples 3 pixels from the right edge at mid height. Below lightness 64 reads as dark,
        // above 192 as light, and anything between as no answer, which can never equal an expected
        // appearance.
        const int lightness = image.pixelColor(image.width() - 3, image.height() / 2).lightness();
        return lightness < 64 ? std::optional(Appearance::dark)
            : lightness > 192 ? std::optional(Appearance::light)
                              : std::nullopt;
    };
    // Each application palette role must equal exactly the named Palette colour resolved for the
    // appearance. The tooltip colours are read from QToolTip's own palette.
    const auto inPalette = [](Appearance appearance) {
        const QPalette palette = QApplication::palette();
        const QPalette tips = QToolTip::palette();
        return palette.color(QPalette::Window) == Palette::canvas.resolved(appearance)
            && palette.color(QPalette::WindowText) == Palette::primary.resolved(appearance)
            && palette.color(QPalette::Base) == Palette::surface.resolved(appearance)
            && palette.color(QPalette::Text) == Palette::primary.resolved(appearance)
            && palette.color(QPalette::Disabled, QPalette::Text) == Palette::tertiary.resolved(appearance)
            && palette.color(QPalette::Highlight) == Palette::accentFill.resolved(appearance)
            && palette.color(QPalette::HighlightedText) == Palette::onAccent.resolved(appearance)
            && tips.color(QPalette::ToolTipBase) == Palette::elevated.resolved(appearance)
            && tips.color(QPalette::ToolTipText) == Palette::primary.resolved(appearance);
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        Appearance expected;
    };
    // The steps share state and each builds on the ones before, so their order cannot change.
    const Step steps[] = {
        {"the desktop prefers dark at start", [&] { ViewEnvironment::setSystemAppearance(&system); }, Appearance::dark},
        {"the desktop switches to light", [&] { fake->change(QVariant(uint(2))); }, Appearance::light},
        {"and back to dark", [&] { fake->change(QVariant(uint(1))); }, Appearance::dark},
        {"the program's choice of light wins", [] { ViewEnvironment::setApplicationAppearance(Appearance::light); },
         Appearance::light},
        {"the program's choice of dark", [] { ViewEnvironment::setApplicationAppearance(Appearance::dark); },
         Appearance::dark},
        {"no choice follows the desktop again", [] { ViewEnvironment::setApplicationAppearance(std::nullopt); },
         Appearance::dark},
        // Without an answer the platform's palette decides, not the one the program put in its
        // place: light here, though the program's palette was dark a moment ago.
        {"the desktop gives no answer", [&] { fake->change(QVariant()); }, Appearance::light},
        {"no desktop at all", [] { ViewEnvironment::setSystemAppearance(nullptr); }, Appearance::light},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // appearance(nullptr) gives the application-wide result, with no widget override involved.
        EXPECT_EQ(ViewEnvironment::appearance(nullptr), step.expected);
        EXPECT_TRUE(inPalette(step.expected));
        EXPECT_EQ(menuDrawn(), step.expected);
    }
}

TEST_F(AppearanceFollowing, SnapshottingIsFalseUnlessSetAndIsInherited)
{
    QWidget parent;
    auto* child = new QWidget(&parent);
    EXPECT_FALSE(ViewEnvironment::isSnapshotting(child));
    // Set on the parent, the flag reaches the child; the child's own false then wins over it.
    ViewEnvironment::setSnapshotting(&parent, true);
    EXPECT_TRUE(ViewEnvironment::isSnapshotting(child));
    ViewEnvironment::setSnapshotting(child, false);
    EXPECT_FALSE(ViewEnvironment::isSnapshotting(child));
    ViewEnvironment::setSnapshotting(child, std::nullopt);
    ViewEnvironment::setSnapshotting(&parent, std::nullopt);
    // With both overrides removed, the application-wide flag decides for the child.
    ViewEnvironment::setApplicationSnapshotting(true);
    EXPECT_TRUE(ViewEnvironment::isSnapshotting(child));
}

TEST(PaletteColours, ResolveEachChannelExactly)
{
    const QColor c = Palette::hairline.resolved(Appearance::dark);
    EXPECT_EQ(c.red(), 38);
    EXPECT_EQ(c.green(), 43);
    EXPECT_EQ(c.blue(), 51);
    // The float channels must equal the integers over 255, so the colour reads the same through
    // either accessor.
    EXPECT_FLOAT_EQ(c.redF(), float(38.0 / 255.0));
    EXPECT_FLOAT_EQ(c.greenF(), float(43.0 / 255.0));
    EXPECT_FLOAT_EQ(c.blueF(), float(51.0 / 255.0));
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(rgb(Palette::canvas.resolved(Appearance::light)), QStringLiteral("#F3F5F8"));
    EXPECT_EQ(rgb(Palette::primary.resolved(Appearance::dark)), QStringLiteral("#F2F5F8"));
    // withOpacity changes only alpha: 0.6 resolves to an alphaF of exactly 0.6.
    EXPECT_EQ(Palette::accent.withOpacity(0.6).resolved(Appearance::light).alphaF(), 0.6f);
}

TEST(PaletteColours, ClassificationTextsAndCategoriesFollowTheTables)
{
    // Protected items use the secondary text colour unchanged.
    EXPECT_EQ(Palette::classificationText(Classification::protected_), Palette::secondary);
    EXPECT_EQ(rgb(Palette::classificationText(Classification::safe).resolved(Appearance::light)),
              QStringLiteral("#0A774A"));
    EXPECT_EQ(rgb(Palette::classificationText(Classification::safe).resolved(Appearance::dark)),
              QStringLiteral("#3DDC97"));
    EXPECT_EQ(rgb(Palette::classificationText(Classification::review).resolved(Appearance::light)),
              QStringLiteral("#8A5800"));
    EXPECT_EQ(rgb(Palette::classificationText(Classification::review).resolved(Appearance::dark)),
              QStringLiteral("#FFB224"));
    QSet<QString> distinct;
    // Every module's category colour is the same in light and dark and fully opaque. The set of
    // their colours must hold exactly 14 different values.
    for (const ModuleID id : allCases<ModuleID>()) {
        const DynamicColor colour = Palette::category(id);
        EXPECT_EQ(colour.resolved(Appearance::light), colour.resolved(Appearance::dark)) << qPrintable(rawValue(id));
        EXPECT_EQ(colour.opacity(), 1.0);
        distinct.insert(rgb(colour.resolved(Appearance::light)));
    }
    EXPECT_EQ(distinct.size(), 14);
    EXPECT_EQ(rgb(Palette::category(ModuleID::xcode).resolved(Appearance::light)), QStringLiteral("#5B93FF"));
    EXPECT_EQ(rgb(Palette::category(ModuleID::ai).resolved(Appearance::dark)), QStringLiteral("#D2694A"));
}

using testkit::PrivateBus;

TEST_F(AppearanceFollowing, ThePortalSourceReadsAndFollowsTheDesktopPortal)
{
    PrivateBus bus;
    // An empty address means no daemon could be started, and the test is skipped rather than
    // failed.
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";

    testkit::FakeSettingsPortal portal;
    const QString nameSpace = QStringLiteral("org.freedesktop.appearance");
    const QString key = QStringLiteral("color-scheme");
    // The value is set before the service starts serving, so the very first read already finds
    // dark.
    portal.setValue(nameSpace, key, uint(1));
    testkit::BusService served(bus.address(), testkit::FakeSettingsPortal::service, testkit::FakeSettingsPortal::path,
                               portal);
    ASSERT_TRUE(served.isServing());

    {
        // The connection has a name so it can be closed by that name before client leaves the
        // block.
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("program"));
        ASSERT_TRUE(client.isConnected());
        auto source = std::make_unique<PortalColorSchemeSource>(client);
        EXPECT_EQ(source->read(), QVariant(uint(1)));
        SystemAppearance system(std::move(source));
        EXPECT_EQ(system.current(), Appearance::dark);

        QSignalSpy changes(&system, &SystemAppearance::changed);
        // Emits SettingChanged from the service's own connection with namespace, key and a
        // QDBusVariant value, the shape PortalColorSchemeSource follows.
        auto signal = [&](const QVariant& value) {
            QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                              QStringLiteral("org.freedesktop.portal.Settings"),
                                                              QStringLiteral("SettingChanged"));
            message << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                    << QVariant::fromValue(QDBusVariant(value));
            served.connection().send(message);
        };
        signal(uint(2));
        // Signal delivery goes through the event loop, which the spy's wait runs for up to five
        // seconds.
        ASSERT_TRUE(changes.wait(5000));
        EXPECT_EQ(system.current(), Appearance::light);

        // An answer of another type reaches the source as it is, and the palette decides.
        portal.setValue(nameSpace, key, QStringLiteral("dark"));
        EXPECT_EQ(PortalColorSchemeSource(client).read(), QVariant(QStringLiteral("dark")));
        // A new SystemAppearance over a fresh source reads the text, falls back to the palette and
        // gives light.
        EXPECT_EQ(SystemAppearance(std::make_unique<PortalColorSchemeSource>(client)).current(), Appearance::light);
        // The signal still reaches the first system, whose own source is still connected.
        signal(uint(1));
        ASSERT_TRUE(changes.wait(5000));
        EXPECT_EQ(system.current(), Appearance::dark);
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }
}

TEST_F(AppearanceFollowing, NoPortalOnTheBusFallsBackWithoutWaitingLong)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("lonely"));
    ASSERT_TRUE(client.isConnected());
    PortalColorSchemeSource source(client);
    // With no settings service on the bus, read gives an invalid QVariant.
    EXPECT_FALSE(source.read().isValid());
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
}

} // namespace plenwick

namespace plenwick {

TEST_F(AppearanceFollowing, AnAskingStartTakesTheLateAnswerUnlessTheDesktopSwitchedMeanwhile)
{
    auto source = std::make_unique<SlowSource>();
    SlowSource* slow = source.get();
    // Start::asking calls request once in the constructor and does not block. current stays at the
    // palette's value until answered fires.
    SystemAppearance system(std::move(source), SystemAppearance::Start::asking);
    QSignalSpy changes(&system, &SystemAppearance::changed);
    EXPECT_EQ(slow->requests, 1);
    EXPECT_EQ(system.current(), Appearance::light); // the palette's, until the answer comes
    // Settling reports false while no answer has come.
    EXPECT_FALSE(system.settle(0));
    slow->answer(QVariant(uint(1)));
    EXPECT_EQ(system.current(), Appearance::dark);
    EXPECT_EQ(changes.count(), 1);

    // A switch on the desktop while the question is out is newer than its answer.
    auto second = std::make_unique<SlowSource>();
    SlowSource* late = second.get();
    SystemAppearance switched(std::move(second), SystemAppearance::Start::asking);
    late->change(QVariant(uint(1)));
    late->answer(QVariant(uint(2)));
    // The change to 1 arrived first, so the older answer of 2 is ignored and dark stays.
    EXPECT_EQ(switched.current(), Appearance::dark);
}

// hasReadOne says whether the fake portal offers ReadOne. calls lists, in order, the methods the
// portal should see for one read: ReadOne alone, or ReadOne then Read.
struct PortalVersion {
    const char* name;
    bool hasReadOne;
    QStringList calls;
};

class PortalVersions : public AppearanceFollowing, public ::testing::WithParamInterface<PortalVersion> {};

TEST_P(PortalVersions, AreAskedWithReadOneAndTheOlderWithReadWaitingOrNot)
{
    const PortalVersion& version = GetParam();
    PrivateBus bus;
    // Unlike the earlier portal tests, a missing daemon fails this one instead of skipping it.
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is needed for a private bus";
    testkit::FakeSettingsPortal portal(version.hasReadOne);
    portal.setValue(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(1));
    testkit::BusService served(bus.address(), testkit::FakeSettingsPortal::service, testkit::FakeSettingsPortal::path,
                               portal);
    ASSERT_TRUE(served.isServing());
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("versions"));
        ASSERT_TRUE(client.isConnected());
        EXPECT_EQ(PortalColorSchemeSource(client).read(), QVariant(uint(1)));
        EXPECT_EQ(portal.calls(), version.calls);

        // Asked without waiting, then settled without running the event loop.
        SystemAppearance system(std::make_unique<PortalColorSchemeSource>(client), SystemAppearance::Start::asking);
        // settle blocks up to ten seconds and is true once the reply is in.
        EXPECT_TRUE(system.settle(10000));
        EXPECT_EQ(system.current(), Appearance::dark);
        // The asking start makes the same calls again, so the log holds the sequence twice.
        EXPECT_EQ(portal.calls(), version.calls + version.calls);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("versions"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortalVersions,
    ::testing::Values(PortalVersion{"current", true, {QStringLiteral("ReadOne")}},
                      PortalVersion{"older", false, {QStringLiteral("ReadOne"), QStringLiteral("Read")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppearanceFollowing, APortalThatAnswersLateDoesNotHoldTheStartAndIsFollowedWhenItAnswers)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is needed for a private bus";
    HeldPortal portal;
    // The held portal is served at the fake settings portal's service and path, so the source asks
    // it as it would any portal.
    testkit::BusService served(bus.address(), testkit::FakeSettingsPortal::service, testkit::FakeSettingsPortal::path,
                               portal);
    ASSERT_TRUE(served.isServing());
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("held"));
        ASSERT_TRUE(client.isConnected());
        SystemAppearance system(std::make_unique<PortalColorSchemeSource>(client), SystemAppearance::Start::asking);
        QSignalSpy changes(&system, &SystemAppearance::changed);
        // No reply within 50 ms: settle gives up and current stays the palette's light.
        EXPECT_FALSE(system.settle(50));
        EXPECT_EQ(system.current(), Appearance::light);
        // The reply can only be sent once the question has reached the portal, since answer needs
        // the stored connection.
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.asked(); }, 5000));
        portal.answer(QVariant(uint(1)));
        // The late reply is delivered through the event loop that changes.wait runs, and it still
        // switches the appearance.
        ASSERT_TRUE(changes.wait(5000));
        EXPECT_EQ(system.current(), Appearance::dark);
    }
    // Closed after the block, once the SystemAppearance that used the connection has gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("held"));
}

} // namespace plenwick
