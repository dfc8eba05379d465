/*
 * Widget tests for the design-system components, run under Google Test on the Qt application that
 * the WidgetTest fixture provides. Each test builds a component, drives it through QTest input,
 * Qt's accessibility interfaces or its owner's Observable binding, and then checks its state, its
 * children found by object name, or pixels of a rendered picture. The fixture forces the light
 * appearance for every test and clears it, together with snapshotting, afterwards. String
 * catalogues and the interface language are set by scoped helpers, so each override lasts only as
 * long as the object that made it.
 */
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/BigNumber.h"
#include "DesignSystem/Binding.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/Ribbon.h"
#include "DesignSystem/SafetyEvidence.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SwitchToggle.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/WhyDisclosure.h"
#include "InterfaceStrings.h"
#include "Screens/SelectableText.h"
#include "Support/HomePath.h"
#include "Support/LanguageOverride.h"
#include "Support/ScopedOverride.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <limits>

namespace plenwick {

namespace {

using testkit::picture;
using testkit::pixel;

// Renders a colour as upper-case #RRGGBB with alpha dropped. Pixel checks can then compare against
// fixed literals such as those below, whatever the letter case or transparency of the sampled
// pixel.
QString rgb(const QColor& c)
{
    return c.name(QColor::HexRgb).toUpper();
}

using InterfaceLanguage =
    testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>;

// German application catalogues in a temporary folder, registered for one test.
class GermanCatalogues {
public:
    // Writes de.json into the temporary folder and then registers that folder. The folder is
    // registered even when the file cannot be opened; the German expectations of the tests that
    // use it would then fail rather than crash.
    GermanCatalogues()
    {
        QFile file(m_dir.filePath(QStringLiteral("de.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"Search caches and projects": "Caches und Projekte durchsuchen",
                          "Search": "Suchen", "Clear search": "Suche leeren", "derived": "abgeleitet",
                          "Why is this safe?": "Warum ist das sicher?", "Largest items": "Größte Objekte",
                          "On": "Ein", "Off": "Aus",
                          "Open the project and build it again.": "Öffne das Projekt und baue es neu."})");
        file.close();
        CoreStrings::setApplicationCatalogues(m_dir.path());
    }
    // Clears the registration with the same empty-path call the first test uses, so later tests
    // see no German table.
    ~GermanCatalogues() { CoreStrings::setApplicationCatalogues(QString()); }

private:
    // Declared as a member, the folder is created before the constructor body runs and removed
    // only after the destructor body has unregistered it. It therefore exists for as long as it is
    // registered.
    QTemporaryDir m_dir;
};

// Fixture for every test below: the expected hex colours assume the light appearance unless a test
// sets another one on its own widget.
class Components : public testkit::WidgetTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the appearance is set on the application the base
        // prepares.
        WidgetTest::SetUp();
        ViewEnvironment::setApplicationAppearance(Appearance::light);
    }
    void TearDown() override
    {
        // Both the appearance override and application-wide snapshotting are reset, so a test that
        // turns either on cannot colour or reshape the next one.
        ViewEnvironment::setApplicationAppearance(std::nullopt);
        ViewEnvironment::setApplicationSnapshotting(false);
    }
};

} // namespace

TEST_F(Components, InterfaceStringsLookUpTheApplicationCataloguesInTheInterfaceLanguage)
{
    // First with the real catalogue folder: an English table exists, and an English key looks up
    // as itself.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    EXPECT_TRUE(CoreStrings::applicationBundle().localisations().contains(QStringLiteral("en")));
    EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Clear search")), QStringLiteral("Clear search"));
    // The real folder is unregistered before the temporary German one takes its place.
    CoreStrings::setApplicationCatalogues(QString());

    const GermanCatalogues german;
    // Registering German alone changes nothing: the interface language has not been set to it yet.
    EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Clear search")), QStringLiteral("Clear search"));
    {
        // The scoped override sets the interface language to "de" and puts back the previous
        // setting when this block ends.
        const InterfaceLanguage language(QStringLiteral("de"));
        EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Clear search")), QStringLiteral("Suche leeren"));
        // A key missing from the table comes back unchanged, and an empty key comes back empty.
        EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Not in any table")), QStringLiteral("Not in any table"));
        EXPECT_EQ(InterfaceStrings::localized(QString()), QString());
        // The engine's override is another setting: it does not turn the interface's keys.
        const testkit::LanguageOverride engine(QStringLiteral("en"));
        EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Search")), QStringLiteral("Suchen"));
    }
}

TEST_F(Components, ASwitchClickFlipsTheBindingAndAnOwnersChangeRedraws)
{
    Observable<bool> state(false);
    // The switch writes through the binding, so the test reads the result from `state`, never from
    // the widget.
    SwitchToggle toggle(state.binding());
    toggle.show();
    // The switch keeps a fixed 34 by 20 size, which the pixel coordinates below rely on.
    EXPECT_EQ(toggle.size(), QSize(34, 20));
    // Off: hover track, an outline that stands at 3:1 on the card, knob at the leading end.
    QImage off = picture(toggle);
    EXPECT_EQ(rgb(pixel(off, 26, 10)), QStringLiteral("#EEF1F5"));
    EXPECT_EQ(rgb(pixel(off, 17, 0)), QStringLiteral("#606874"));
    EXPECT_EQ(rgb(pixel(off, 10, 10)), QStringLiteral("#FFFFFF"));

    // A click anywhere on the control flips it; (5,5) is simply a point inside it.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(state.value());
    QImage on = picture(toggle);
    // Sampled on: the knob has moved to the trailing end, so (7,10) now shows track fill and
    // (24,10) shows the knob.
    EXPECT_EQ(rgb(pixel(on, 7, 10)), QStringLiteral("#0B774B"));
    EXPECT_EQ(rgb(pixel(on, 17, 0)), QStringLiteral("#0B774B"));
    EXPECT_EQ(rgb(pixel(on, 24, 10)), QStringLiteral("#FFFFFF"));

    // An owner-made change must cause a fresh render, so the count has to rise past the value
    // taken here.
    const int renders = toggle.renderCount();
    state.setValue(false);
    EXPECT_EQ(rgb(pixel(picture(toggle), 26, 10)), QStringLiteral("#EEF1F5"));
    EXPECT_GT(toggle.renderCount(), renders);

    // The owner tells of a change elsewhere (a screen's one notice for all its controls): the
    // switch shows what it showed, without drawing it again.
    picture(toggle);
    const int drawn = toggle.renderCount();
    // The notice is emitted without any change of value, as an owner does when it reports a change
    // elsewhere.
    Q_EMIT state.notifier()->changed();
    EXPECT_EQ(rgb(pixel(picture(toggle), 26, 10)), QStringLiteral("#EEF1F5"));
    EXPECT_EQ(toggle.renderCount(), drawn);

    // Space toggles like a click and writes through the binding as well.
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_TRUE(state.value());
    EXPECT_EQ(rgb(pixel(picture(toggle), 7, 10)), QStringLiteral("#0B774B"));
}

TEST_F(Components, TheSwitchIsACheckableControlReadingOnOrOffInTheChosenLanguage)
{
    Observable<bool> state(true);
    SwitchToggle toggle(state.binding());
    toggle.setAccessibleName(QStringLiteral("Docker"));
    // The switch must present itself as a checkable check box whose value is spoken as On or Off.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Docker"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("On"));

    const GermanCatalogues german;
    // With the German catalogues and the engine language set to "de", the value the reader hears
    // follows the German table.
    const testkit::LanguageOverride language(QStringLiteral("de"));
    // The reader's toggle action flips the binding just as a click does, and the checked state
    // follows it.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(state.value());
    EXPECT_FALSE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Aus"));
    // The accessible name is the one set by the owner and is not looked up in the table.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Docker"));
}

TEST_F(Components, TheClearButtonAppearsWithTextAndEmptiesTheBinding)
{
    Observable<QString> text;
    // The arguments are the placeholder, the binding and the accessible name of the text entry, in
    // that order.
    SearchField field(QStringLiteral("Search caches and projects"), text.binding(), QStringLiteral("Search"));
    field.resize(240, field.sizeHint().height());
    field.show();
    // The inner widgets are found by object name, so renaming them breaks these tests.
    auto* entry = field.findChild<QLineEdit*>(QStringLiteral("searchText"));
    auto* clear = field.findChild<QAbstractButton*>(QStringLiteral("clearSearchButton"));
    ASSERT_TRUE(entry && clear);
    // The clear button is hidden while the field is empty.
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(entry->placeholderText(), QStringLiteral("Search caches and projects"));
    EXPECT_EQ(entry->accessibleName(), QStringLiteral("Search"));
    EXPECT_EQ(clear->accessibleName(), QStringLiteral("Clear search"));

    // Each keystroke reaches the binding at once; nothing waits for Return or for a loss of focus.
    QTest::keyClicks(entry, QStringLiteral("d"));
    EXPECT_EQ(text.value(), QStringLiteral("d"));
    EXPECT_TRUE(clear->isVisible());
    QTest::keyClicks(entry, QStringLiteral("erived"));
    EXPECT_EQ(text.value(), QStringLiteral("derived"));

    // One click empties both the binding and the entry and hides the button again.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(text.value(), QString());
    EXPECT_EQ(entry->text(), QString());
    EXPECT_FALSE(clear->isVisible());

    // The owner's changes show at once.
    text.setValue(QStringLiteral("node"));
    EXPECT_EQ(entry->text(), QStringLiteral("node"));
    EXPECT_TRUE(clear->isVisible());
}

// By keyboard as search fields go: Escape empties a field with text and goes on from an empty one
// (where it closes a sheet); Tab reaches the clear button after the text, where Space empties the
// field and the keyboard goes back into it; a click on the button leaves the keyboard in the text.
TEST_F(Components, EscapeAndTheClearButtonEmptyTheSearchFieldByKeyboard)
{
    Observable<QString> text;
    // A second line edit, named "after", follows the field so that Tab has a target beyond the
    // clear button.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field =
        new SearchField(QStringLiteral("Search caches and projects"), text.binding(), QStringLiteral("Search"));
    column->addWidget(field);
    auto* after = new QLineEdit;
    after->setObjectName(QStringLiteral("after"));
    column->addWidget(after);
    window.show();
    window.activateWindow();
    // Focus checks only hold in an active window, hence the wait before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* entry = field->findChild<QLineEdit*>(QStringLiteral("searchText"));
    auto* clear = field->findChild<QAbstractButton*>(QStringLiteral("clearSearchButton"));
    ASSERT_TRUE(entry && clear);

    field->setFocus();
    QTest::keyClicks(entry, QStringLiteral("npm"));
    // The event is sent by hand rather than through QTest so the test can read afterwards whether
    // the field accepted it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(entry, &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_EQ(text.value(), QString());
    EXPECT_TRUE(entry->hasFocus());
    // A fresh event for the second Escape; on an empty field it must stay unaccepted so that it
    // passes on to the enclosing widget.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(entry, &again);
    EXPECT_FALSE(again.isAccepted()) << "an empty field keeps Escape from what stands around it";

    QTest::keyClicks(entry, QStringLiteral("go"));
    // This is an ASSERT because the steps that follow press Space on the button and need the focus
    // to be there.
    QTest::keyClick(entry, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), clear) << "Tab passes the clear button by";
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_EQ(text.value(), QString());
    EXPECT_EQ(QApplication::focusWidget(), entry) << "the keyboard went with the button";
    // Once the field is empty the clear button is hidden, so Tab goes straight to the "after"
    // edit.
    QTest::keyClick(entry, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "with no text, no clear button to stop on";

    // The keys go to the entry directly; setFocus then puts the keyboard back in it before the
    // mouse click, which must leave it there.
    QTest::keyClicks(entry, QStringLiteral("uv"));
    entry->setFocus();
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(text.value(), QString());
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

TEST_F(Components, WhileSnapshottingTheSearchFieldShowsStaticTextVerbatim)
{
    // Both the catalogues and the interface language are German, so the static text can show a
    // translated placeholder.
    const GermanCatalogues german;
    const InterfaceLanguage language(QStringLiteral("de"));
    Observable<QString> text;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* field =
        new SearchField(QStringLiteral("Search caches and projects"), text.binding(), QStringLiteral("Search"));
    layout->addWidget(field);
    // Snapshotting is set on the host before it is shown, so the field first appears in its
    // snapshot form.
    ViewEnvironment::setSnapshotting(&host, true);
    host.show();
    auto* entry = field->findChild<QLineEdit*>(QStringLiteral("searchText"));
    auto* shown = field->findChild<StyledLabel*>(QStringLiteral("searchStaticText"));
    auto* clear = field->findChild<QAbstractButton*>(QStringLiteral("clearSearchButton"));
    ASSERT_TRUE(entry && shown && clear);
    // While snapshotting, the editable entry is hidden and a static label stands in for it. The
    // label shows the translated placeholder in the tertiary colour, and the clear button stays
    // hidden while the field is empty.
    EXPECT_FALSE(entry->isVisible());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), QStringLiteral("Caches und Projekte durchsuchen"));
    EXPECT_EQ(shown->color(), Palette::tertiary);
    EXPECT_FALSE(clear->isVisible());

    // "derived" is a key of the table, but what the user typed is never translated.
    text.setValue(QStringLiteral("derived"));
    EXPECT_EQ(shown->text(), QStringLiteral("derived"));
    // Typed text is shown in the primary colour, and with text present the clear button shows even
    // while snapshotting.
    EXPECT_EQ(shown->color(), Palette::primary);
    EXPECT_TRUE(clear->isVisible());

    // Passing nullopt removes the host's own setting; the live entry returns and its placeholder
    // is the translated one.
    ViewEnvironment::setSnapshotting(&host, std::nullopt);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(entry->placeholderText(), QStringLiteral("Caches und Projekte durchsuchen"));
}

TEST_F(Components, ScrollIfNeededLimitsTheHeightUnlessSnapshotting)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    // The content needs 1000 pixels of height, far beyond the 300-pixel limit given to
    // ScrollIfNeeded.
    content->setMinimumHeight(1000);
    auto* scroll = new ScrollIfNeeded(content, 300);
    layout->addWidget(scroll);
    // The stretch takes up the host's spare height, so the layout never gives the scroll view more
    // than it asks for.
    layout->addStretch(1);
    host.resize(200, 1200);
    host.show();
    // Layout runs from posted events, so they are processed before any height is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(scroll->isScrolling());
    auto* area = scroll->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(area, nullptr);
    // Limited, the view is at most 300 pixels tall. The content keeps its full 1000 inside a
    // scroll area named "scrollArea", and the scroll bar has a non-zero range.
    EXPECT_LE(scroll->height(), 300);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(content->height(), 1000);

    // In a snapshot the scroll area is removed and the content is re-parented straight onto the
    // view, which grows to the full 1000 pixels.
    ViewEnvironment::setSnapshotting(&host, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroll->isScrolling());
    EXPECT_EQ(scroll->findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(content->parentWidget(), scroll);
    EXPECT_EQ(scroll->height(), 1000);

    // After snapshotting is cleared and the limit removed, the view still reports scrolling, but
    // its maximum height is Qt's unbounded QWIDGETSIZE_MAX.
    ViewEnvironment::setSnapshotting(&host, std::nullopt);
    scroll->setMaxHeight(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroll->isScrolling());
    EXPECT_EQ(scroll->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(Components, TheDisclosureTitleFlipsItsBindingAndOpensWithAShortAnimation)
{
    const GermanCatalogues german;
    const InterfaceLanguage language(QStringLiteral("de"));
    Observable<bool> open(false);
    WhyDisclosure disclosure(QStringLiteral("Why is this safe?"), open.binding());
    // The content is added through addContent and starts hidden because the binding is false.
    auto* detail = new StyledLabel(QStringLiteral("Every commit is on a remote branch"), Type::bodySmall);
    disclosure.addContent(detail);
    disclosure.resize(300, 200);
    disclosure.show();
    auto* title = disclosure.findChild<QAbstractButton*>(QStringLiteral("disclosureTitle"));
    ASSERT_NE(title, nullptr);
    // The title is looked up in the German table.
    EXPECT_EQ(title->text(), QStringLiteral("Warum ist das sicher?"));
    EXPECT_FALSE(detail->isVisible());

    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(open.value());
    // A click flips the binding and starts a 150 ms animation. QTRY polls while running the event
    // loop and gives up after 2000 ms.
    EXPECT_TRUE(disclosure.isAnimating());
    EXPECT_EQ(WhyDisclosure::kDurationMilliseconds, 150);
    QTRY_VERIFY_WITH_TIMEOUT(!disclosure.isAnimating(), 2000);
    EXPECT_TRUE(detail->isVisible());

    // Closing animates too, and the content is hidden only once the animation has finished.
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_FALSE(open.value());
    QTRY_VERIFY_WITH_TIMEOUT(!disclosure.isAnimating(), 2000);
    EXPECT_FALSE(detail->isVisible());

    // The owner's change shows at once.
    open.setValue(true);
    EXPECT_FALSE(disclosure.isAnimating());
    EXPECT_TRUE(detail->isVisible());
}

// A reader hears a disclosure's title as a button that is expanded or collapsed, where it heard
// a plain button, neither expanded nor collapsed; whoever opens it, a click or its owner.
TEST_F(Components, TheDisclosureTitleTellsAReaderWhetherItIsExpanded)
{
    Observable<bool> open(false);
    WhyDisclosure disclosure(QStringLiteral("Why?"), open.binding());
    disclosure.addContent(new StyledLabel(QStringLiteral("Rebuilt by its tool"), Type::bodySmall));
    disclosure.show();
    auto* title = disclosure.findChild<QAbstractButton*>(QStringLiteral("disclosureTitle"));
    ASSERT_NE(title, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(title);
    ASSERT_NE(read, nullptr);
    // Each read checks that the title is expandable and that exactly one of expanded and collapsed
    // is set, then returns the expanded flag.
    const auto expanded = [&] {
        const QAccessible::State state = read->state();
        EXPECT_TRUE(state.expandable);
        EXPECT_NE(state.expanded, state.collapsed);
        return state.expanded;
    };
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Why?"));
    EXPECT_FALSE(expanded());

    QTest::mouseClick(title, Qt::LeftButton);
    // Expanded is reported as soon as the click lands, while the animation is still running.
    EXPECT_TRUE(expanded());
    QTRY_VERIFY_WITH_TIMEOUT(!disclosure.isAnimating(), 2000);
    // An owner-made change updates what the reader hears, with no click involved.
    open.setValue(false);
    EXPECT_FALSE(expanded());
    // The reader's press action opens the disclosure exactly as a click does.
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(open.value());
    EXPECT_TRUE(expanded());
}

TEST_F(Components, AClickJustOutsideAButtonsRoundedCornerTriggersIt)
{
    // The style argument is the same flag that the next test loops over as `prominent`.
    AccentButton button(QStringLiteral("Clean"), AccentButtonStyle{true});
    button.resize(button.sizeHint());
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The corner pixel lies outside the rounded shape: nothing is drawn there, yet it clicks.
    EXPECT_EQ(pixel(picture(button), 0, 0).alpha(), 0);
    // (0,0) and the opposite corner both lie outside the rounded shape, so together they show that
    // hits count over the whole rectangle and not just the drawn shape.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() - 1, button.height() - 1));
    EXPECT_EQ(clicks, 2);
    // The height is one label line plus 9 pixels above and 9 below, as this expectation states.
    EXPECT_EQ(button.height(), 9 + 9 + int(Type::lineHeight(Type::label)));
}

TEST_F(Components, APressedButtonShowsAtThreeQuarterOpacity)
{
    // Both styles are checked: the fill at x = 8, half-way down, is opaque while up.
    for (const bool prominent : {true, false}) {
        AccentButton button(QStringLiteral("Clean"), AccentButtonStyle{prominent});
        button.resize(button.sizeHint());
        const QPoint fill(8, button.height() / 2);
        EXPECT_EQ(pixel(picture(button), fill.x(), fill.y()).alpha(), 255);
        button.setDown(true);
        // 255 × 0.75 = 191.25, so a pressed alpha of 190, 191 or 192 passes.
        EXPECT_NEAR(pixel(picture(button), fill.x(), fill.y()).alpha(), 191, 1);
        button.setDown(false);
        EXPECT_EQ(pixel(picture(button), fill.x(), fill.y()).alpha(), 255);
    }
    // The quiet button in the dark appearance: hover fill, hairline border.
    AccentButton quiet(QStringLiteral("Cancel"), AccentButtonStyle{false});
    quiet.resize(quiet.sizeHint());
    // The dark appearance is set on this one widget, not on the whole application. x = 6 samples
    // the fill and x = 0 the border.
    ViewEnvironment::setAppearance(&quiet, Appearance::dark);
    const QImage image = picture(quiet);
    EXPECT_EQ(rgb(pixel(image, 6, quiet.height() / 2)), QStringLiteral("#21262E"));
    EXPECT_EQ(rgb(pixel(image, 0, quiet.height() / 2)), QStringLiteral("#262B33"));
}

namespace {

// A painted button whose whole picture is one colour for the state it was drawn in.
class StateSwatch : public PaintedButton {
public:
    StateSwatch()
    {
        // Checkable so the checked state can be drawn, strong focus so Tab can reach it, and a
        // fixed size that tests may override.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(20, 20);
    }

protected:
    void draw(QPainter& painter, Appearance) override
    {
        const QColor colour = !isEnabled() ? Qt::gray
            : isDown()                     ? Qt::red
            : isChecked()                  ? Qt::green
            : FocusRing::shows(this)       ? Qt::blue
            : underMouse()                 ? Qt::yellow
                                           : Qt::white;
        painter.fillRect(rect(), colour);
    }
};

} // namespace

// A painted view asked to paint a region of several rectangles (what overlapping siblings and
// partial updates leave) copies its picture into each of them and nowhere else.
TEST_F(Components, APaintedViewPaintsEveryRectangleOfARegionAndNothingBeside)
{
    StateSwatch swatch;
    swatch.setFixedSize(120, 120);
    // The region has three rectangles: (0,0) 30×30, (50,10) 20×100 and (90,90) 30×30.
    const QRegion region = QRegion(0, 0, 30, 30) + QRegion(50, 10, 20, 100) + QRegion(90, 90, 30, 30);
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "plain");
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        // The image starts black, so any pixel outside the region that is still black shows that
        // nothing was painted there.
        image.fill(Qt::black);
        swatch.setDown(pressed);
        // Empty render flags draw neither a background nor children, so only the widget's own
        // picture lands in the region.
        swatch.render(&image, QPoint(), region, QWidget::RenderFlags());
        // Sampled every 5 pixels. For example, (55,5) lies just above the second rectangle and
        // must stay black, while (55,10) lies inside it and must be white, or red when pressed.
        for (int y = 0; y < 120; y += 5) {
            for (int x = 0; x < 120; x += 5) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const QColor expected = !region.contains(QPoint(x, y)) ? Qt::black : pressed ? Qt::red : Qt::white;
                EXPECT_EQ(pixel(image, x, y), expected);
            }
        }
    }
}

// A check box whose state is its owner's asks the owner at every change, however it is made (a
// click, Space, a reader's Toggle as Qt's bridge performs it, setChecked() or toggle() from
// anywhere), and shows only the owner's answer: an answer refused is put back, and no change
// is asked twice.
TEST_F(Components, ACheckBoxWhoseStateIsItsOwnersShowsOnlyTheOwnersAnswer)
{
    StateSwatch box;
    // From here on the box's checked state belongs to the owner: every change is asked through
    // checkAsked, and the owner answers with showChecked.
    box.takeCheckedFromOwner();
    box.show();
    bool held = false;    // the owner's fact
    bool refuses = false; // the owner keeps its fact whatever is asked
    QList<bool> asked;
    QObject::connect(&box, &PaintedButton::checkAsked, [&](bool checked) {
        asked.append(checked);
        if (!refuses)
            held = checked;
        box.showChecked(held);
    });
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(reader, nullptr);
    // Whatever action the reader offers first is used; the test does not assume which name it has.
    const QString readersFirst = reader->actionInterface()->actionNames().value(0);
    const struct {
        const char* how;
        std::function<void()> ask;
    } ways[] = {
        {"a click", [&] { QTest::mouseClick(&box, Qt::LeftButton); }},
        {"Space", [&] { QTest::keyClick(&box, Qt::Key_Space); }},
        {"a reader's first action", [&] { reader->actionInterface()->doAction(readersFirst); }},
        {"setChecked()", [&] { box.setChecked(!box.isChecked()); }},
        {"toggle()", [&] { box.toggle(); }},
    };
    // Worked through: held starts false. In the accepting pass the five ways ask true, false,
    // true, false, true, leaving held true. In the refusing pass each way asks false and held
    // stays true. Each way must ask exactly once, with the opposite of held.
    for (const bool refusing : {false, true}) {
        refuses = refusing;
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << way.how << (refusing ? ", refused" : ""));
            const bool before = held;
            asked.clear();
            way.ask();
            EXPECT_EQ(asked, QList<bool>{!before});
            EXPECT_EQ(held, refusing ? before : !before);
            // The widget and the reader must both show the owner's answer, even a refused one.
            EXPECT_EQ(box.isChecked(), held);
            EXPECT_EQ(bool(reader->state().checked), held);
        }
    }
    // An owner that does not answer at all leaves the box as it was.
    QObject::disconnect(&box, &PaintedButton::checkAsked, nullptr, nullptr);
    const bool before = box.isChecked();
    reader->actionInterface()->doAction(readersFirst);
    box.click();
    EXPECT_EQ(box.isChecked(), before);
    // The owner's own word shows without being asked back.
    asked.clear();
    // showChecked sets the box directly and does not emit checkAsked.
    box.showChecked(!before);
    EXPECT_EQ(box.isChecked(), !before);
    EXPECT_TRUE(asked.isEmpty());
}

// A switch or a check box switched off refuses a reader as it refuses a click: it offers no
// action, and one asked of it anyway changes nothing and reads the same.
TEST_F(Components, WhatRefusesAClickRefusesAReadersAction)
{
    Observable<bool> state(false);
    SwitchToggle toggle(state.binding());
    StateSwatch radio;
    // The swatch stands in for a radio button by taking that accessible role.
    radio.setAccessibleRole(QAccessible::RadioButton);
    for (QAbstractButton* control : {static_cast<QAbstractButton*>(&toggle), static_cast<QAbstractButton*>(&radio)}) {
        SCOPED_TRACE(control == &toggle ? "a switch" : "a radio button");
        // Each control is disabled before its interface is asked. It must then offer neither a
        // toggle nor a press, and actions forced on it must change neither the binding nor the
        // swatch.
        control->setEnabled(false);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(reader, nullptr);
        const QStringList offered = reader->actionInterface()->actionNames();
        EXPECT_FALSE(offered.contains(QAccessibleActionInterface::toggleAction())) << offered.join(u',').toStdString();
        EXPECT_FALSE(offered.contains(QAccessibleActionInterface::pressAction())) << offered.join(u',').toStdString();
        reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_FALSE(state.value());
        EXPECT_FALSE(radio.isChecked());
        EXPECT_FALSE(reader->state().checked);
        control->setEnabled(true);
        // Once enabled again, at least one action is offered, so the earlier refusal came from
        // being disabled.
        EXPECT_FALSE(reader->actionInterface()->actionNames().isEmpty());
    }
}

TEST_F(Components, APaintedButtonDrawsAgainWhenAStateItsPictureReadsChanges)
{
    struct Case {
        const char* state;
        std::function<void(StateSwatch&)> change;
        QColor drawn;
    };
    const Case cases[] = {
        // Set without a signal, as a model's route sets a sidebar row.
        {"checked",
         [](StateSwatch& b) {
             // The blocker stops the toggled signal, so the redraw cannot depend on that signal.
             const QSignalBlocker quiet(b);
             b.setChecked(true);
         },
         Qt::green},
        {"pressed", [](StateSwatch& b) { QTest::mousePress(&b, Qt::LeftButton); }, Qt::red},
        {"disabled", [](StateSwatch& b) { b.setEnabled(false); }, Qt::gray},
        // Reached by Tab, it wears the ring.
        {"focused",
         [](StateSwatch& b) {
             // The line edit holds focus at first, so this one Tab moves the focus to the swatch
             // by keyboard, which makes the ring show.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             ASSERT_TRUE(b.hasFocus());
         },
         Qt::blue},
        {"hovered",
         [](StateSwatch& b) {
             // Hover is set by attribute rather than by moving a real pointer, and update() asks
             // for the repaint.
             b.setAttribute(Qt::WA_UnderMouse);
             b.update();
         },
         Qt::yellow},
    };
    // Each case gets a new window, so no state is left over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        QWidget window;
        auto* field = new QLineEdit(&window); // holds the focus first
        auto* button = new StateSwatch;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        // Before the change the swatch must read white, meaning it is neither focused, hovered,
        // pressed nor checked.
        EXPECT_EQ(pixel(button->grab().toImage(), 10, 10), QColor(Qt::white));
        c.change(*button);
        EXPECT_EQ(pixel(button->grab().toImage(), 10, 10), c.drawn);
    }
}

TEST_F(Components, TheCommandOfAWayBackIsSelectableWithoutItsPrompt)
{
    const GermanCatalogues german;
    // German is active, and "Search" is a key of its table, yet the command below must not be
    // translated.
    const testkit::LanguageOverride language(QStringLiteral("de"));
    RegenerationView command(Regeneration::command(QStringLiteral("Search")));
    auto* label = command.findChild<QLabel*>(QStringLiteral("regenerationCommand"));
    ASSERT_NE(label, nullptr);
    // A command is shown exactly as stored, even when it matches a translated key.
    EXPECT_EQ(label->text(), QStringLiteral("Search"));
    EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // Plain-text format keeps a command from being read as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    auto* prompt = command.findChild<StyledLabel*>(QStringLiteral("regenerationPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), QStringLiteral("$"));
    // Quieter than the command in a colour that reads at 4.5:1 wherever the command stands.
    EXPECT_EQ(prompt->color(), Palette::secondary);
    // Exactly one QLabel, the command, although a StyledLabel prompt is also present, so the
    // prompt does not count as a QLabel.
    EXPECT_EQ(command.findChildren<QLabel*>().size(), 1);

    RegenerationView action(Regeneration::action(QStringLiteral("Open the project and build it again.")));
    auto* text = action.findChild<StyledLabel*>(QStringLiteral("regenerationText"));
    ASSERT_NE(text, nullptr);
    // Action text is translated and shown in the secondary colour; automatic text is shown in the
    // tertiary colour.
    EXPECT_EQ(text->text(), QStringLiteral("Öffne das Projekt und baue es neu."));
    EXPECT_EQ(text->color(), Palette::secondary);
    RegenerationView automatic(Regeneration::automatic(QStringLiteral("Rebuilt on the next build.")));
    EXPECT_EQ(automatic.findChild<StyledLabel*>(QStringLiteral("regenerationText"))->color(), Palette::tertiary);
    // Both symbols stand in the same 12-pixel column, so the sentences line up.
    EXPECT_EQ(action.findChild<QWidget*>(QStringLiteral("regenerationSymbol"))->width(), 12);
    EXPECT_EQ(automatic.findChild<QWidget*>(QStringLiteral("regenerationSymbol"))->width(), 12);
}

// The history hands one view each receipt's way back in turn: every change of kind, the
// action and automatic rows (whose symbol stands in a column of its own) included, leaves exactly
// the new way back's pieces and nothing of the last one.
TEST_F(Components, AWayBackShownInTurnLeavesOnlyTheLastOnesPieces)
{
    const Regeneration command = Regeneration::command(QStringLiteral("npm cache verify"));
    const Regeneration action = Regeneration::action(QStringLiteral("Open the project and build it again."));
    const Regeneration otherAction = Regeneration::action(QStringLiteral("Reopen the editor."));
    const Regeneration automatic = Regeneration::automatic(QStringLiteral("Rebuilt on the next build."));
    RegenerationView view(action);
    view.resize(320, 40);
    view.show();
    // The sequence covers action to action, action to automatic, automatic to action, action to
    // command, command to action and command to automatic.
    for (const Regeneration& next : {otherAction, automatic, action, command, action, command, automatic}) {
        SCOPED_TRACE(next.text().toStdString());
        view.setRegeneration(next);
        const bool isCommand = next.isCommand();
        // Counts are taken right after setRegeneration and before any event is processed, so the
        // old pieces must have left the view's children already. The view always has exactly two
        // direct children.
        EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("regenerationSymbol")).size(), isCommand ? 0 : 1);
        EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("regenerationText")).size(), isCommand ? 0 : 1);
        EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("regenerationPrompt")).size(), isCommand ? 1 : 0);
        EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("regenerationCommand")).size(), isCommand ? 1 : 0);
        EXPECT_EQ(view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2);
        QApplication::processEvents();
    }
}

TEST_F(Components, SafetyEvidenceShowsEachNewAuditAloneWhenItChanges)
{
    const SafetySignal ok(SafetySignal::Weight::reassuring, QStringLiteral("Every commit is on a remote branch"));
    const SafetySignal stash(SafetySignal::Weight::blocking, QStringLiteral("A stash holds uncommitted work"));
    // A risky audit with one blocking and one reassuring signal, and a certain audit with only the
    // reassuring one.
    const ProjectSafety risky(ProjectSafety::Confidence::risky, {stash, ok}, GitState());
    const ProjectSafety certain(ProjectSafety::Confidence::certain, {ok}, GitState());
    SafetyEvidence box(risky, false);
    box.resize(300, 120);
    box.show();
    struct Case {
        const ProjectSafety* safety;
        bool compact;
        int signals;
    };
    // Compact lists only concerns and full form adds the reassuring signals, so the rows come to
    // certain compact 0, risky full 2, risky compact 1, certain full 1 and risky full 2 again.
    // Exactly one headline is present each time.
    for (const Case& c : {Case{&certain, true, 0}, Case{&risky, false, 2}, Case{&risky, true, 1},
                          Case{&certain, false, 1}, Case{&risky, false, 2}}) {
        box.setSafety(*c.safety, c.compact);
        EXPECT_EQ(box.findChildren<StyledLabel*>(QStringLiteral("safetyHeadline")).size(), 1);
        EXPECT_EQ(box.findChild<StyledLabel*>(QStringLiteral("safetyHeadline"))->text(), c.safety->headline());
        EXPECT_EQ(box.findChildren<SafetySignalRow*>().size(), c.signals);
        QApplication::processEvents();
    }
}

TEST_F(Components, SafetyEvidenceListsConcernsAndInFullFormTheReassuringSignals)
{
    const SafetySignal ok(SafetySignal::Weight::reassuring, QStringLiteral("Every commit is on a remote branch"));
    const SafetySignal stash(SafetySignal::Weight::blocking, QStringLiteral("A stash holds uncommitted work"));
    const SafetySignal local(SafetySignal::Weight::blocking, QStringLiteral("Two commits exist only here"));
    // Collects the signal texts in child order, so the expected lists also check their order.
    auto texts = [](const SafetyEvidence& box) {
        QStringList list;
        for (auto* label : box.findChildren<StyledLabel*>(QStringLiteral("safetySignalText")))
            list.append(label->text());
        return list;
    };

    const SafetyEvidence certain(ProjectSafety(ProjectSafety::Confidence::certain, {ok}, GitState()), true);
    EXPECT_TRUE(texts(certain).isEmpty());
    // The headline of the certain audit equals that of a certain audit with no signals.
    EXPECT_EQ(certain.findChild<StyledLabel*>(QStringLiteral("safetyHeadline"))->text(),
              ProjectSafety(ProjectSafety::Confidence::certain, {}, GitState()).headline());

    const ProjectSafety risky(ProjectSafety::Confidence::risky, {stash, ok, local}, GitState());
    // Compact lists only the blocking signals, in their given order; full form puts the reassuring
    // one after them, although it was given between them.
    EXPECT_EQ(texts(SafetyEvidence(risky, true)), (QStringList{stash.text(), local.text()}));
    EXPECT_EQ(texts(SafetyEvidence(risky, false)), (QStringList{stash.text(), local.text(), ok.text()}));

    EXPECT_EQ(SafetyEvidence::symbolName(ProjectSafety::Confidence::likely),
              QStringLiteral("exclamationmark.shield.fill"));
    EXPECT_EQ(SafetyEvidence::symbolName(ProjectSafety::Confidence::unproven),
              QStringLiteral("questionmark.circle.fill"));
    // Likely and unproven have different symbols but share one tint.
    EXPECT_EQ(SafetyEvidence::tint(ProjectSafety::Confidence::likely),
              SafetyEvidence::tint(ProjectSafety::Confidence::unproven));

    SafetyEvidence box(risky, true);
    // Uses heightForWidth when it gives a positive height, otherwise the size hint's height.
    box.resize(300, box.heightForWidth(300) > 0 ? box.heightForWidth(300) : box.sizeHint().height());
    ViewEnvironment::setAppearance(&box, Appearance::dark);
    // The dark appearance is set on the box only; (150,5) samples its top band.
    EXPECT_EQ(rgb(pixel(picture(box), 150, 5)), QStringLiteral("#2B1618"));
}

// A selectable text lays a path out whole (a word joiner after each hyphen of its names), yet
// what it says it holds, what a reader hears and what the user copies (the keys, the menu) is the
// text as written, a part of it too; a path in a selectable command line alike.
TEST_F(Components, ASelectableTextLaysAPathOutWholeAndCopiesItAsWritten)
{
    // The word joiner is the character inserted after each hyphen of a path's names.
    const QString joiner(QChar(HomePath::wordJoiner));
    const QString written = QStringLiteral("/home/u/.nvm/node-v18.17.0-linux-x64\n/home/u/.cache/a well-known-name");
    SelectableText text(written, Type::path, Palette::secondary);
    text.resize(200, 120);
    text.show();
    // text() gives the text as written, while the QLabel's own text is the laid-out form with
    // joiners.
    EXPECT_EQ(text.text(), written);
    EXPECT_EQ(text.QLabel::text(), HomePath::withPathsWhole(written));
    EXPECT_TRUE(text.QLabel::text().contains(QStringLiteral("node-") + joiner + QStringLiteral("v18")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&text)->text(QAccessible::Name), written);

    QClipboard* clipboard = QApplication::clipboard();
    text.setFocus();
    // The selection spans the laid-out length, yet selectedText comes back as written, with the
    // joiners dropped.
    text.setSelection(0, int(text.QLabel::text().size()));
    EXPECT_EQ(text.selectedText(), written);
    clipboard->clear();
    QTest::keySequence(&text, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), written);
    // "v18.17.0-linux" of the first path, chosen in the text as laid out.
    const qsizetype from = text.QLabel::text().indexOf(QStringLiteral("v18"));
    const qsizetype to = text.QLabel::text().indexOf(QStringLiteral("linux")) + 5;
    text.setSelection(int(from), int(to - from));
    EXPECT_EQ(text.selectedText(), QStringLiteral("v18.17.0-linux"));
    // The menu's Copy.
    clipboard->clear();
    // This zero timer fires once the event loop runs. If a popup menu is active then, its first
    // action is triggered and the menu closed; the clipboard check shows that the first action
    // copied the selection.
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->actions().first()->trigger();
            menu->close();
        }
    });
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(5, 5), text.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&text, &menuAsked);
    EXPECT_EQ(clipboard->text(), QStringLiteral("v18.17.0-linux"));
    // Plain text is laid out as it is, and read by the label itself.
    text.setText(QStringLiteral("a well-known name"));
    EXPECT_EQ(text.QLabel::text(), QStringLiteral("a well-known name"));
    EXPECT_TRUE(text.accessibleName().isEmpty());

    SelectablePathText command(QStringLiteral("git clone git@example.org:me/my-app.git ~/Code/my-app"));
    command.resize(200, 80);
    command.show();
    // The command line lays out with joiners too, yet text() and Copy give it back as written.
    EXPECT_TRUE(command.toPlainText().contains(QStringLiteral("my-") + joiner + QStringLiteral("app")));
    EXPECT_EQ(command.text(), QStringLiteral("git clone git@example.org:me/my-app.git ~/Code/my-app"));
    command.selectAll();
    clipboard->clear();
    QTest::keySequence(&command, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), command.text());
}

// Wrapping texts remember their heights per width; a new text, style or font is measured again.
TEST_F(Components, AWrappingTextIsMeasuredAgainWhenItChanges)
{
    const QString shortText = QStringLiteral("node_modules");
    const QString longText = QStringLiteral("/home/u/Projects/app/node_modules /home/u/Projects/site/node_modules "
                                            "/home/u/Projects/tool/node_modules");
    StyledLabel label(shortText, Type::bodySmall);
    label.setWraps(true);
    // Asking again at the same width gives the same height.
    const int one = label.heightForWidth(120);
    EXPECT_EQ(label.heightForWidth(120), one);
    label.setText(longText);
    EXPECT_GT(label.heightForWidth(120), one);
    // Going back to the short text gives the first height again, so a height kept for the long
    // text is not reused.
    label.setText(shortText);
    EXPECT_EQ(label.heightForWidth(120), one);
    label.setText(longText);
    const int small = label.heightForWidth(120);
    label.setTextStyle(Type::title3);
    EXPECT_GT(label.heightForWidth(120), small);

    SelectableText path(shortText, Type::path, Palette::secondary);
    const int line = path.heightForWidth(120);
    path.setText(longText);
    const int lines = path.heightForWidth(120);
    EXPECT_GT(lines, line);
    QFont larger = path.font();
    // A font has either a pixel size or a point size set; the one in use is doubled.
    if (larger.pixelSize() > 0)
        larger.setPixelSize(larger.pixelSize() * 2);
    else
        larger.setPointSizeF(larger.pointSizeF() * 2);
    path.setFont(larger);
    EXPECT_GT(path.heightForWidth(120), lines);
}

TEST_F(Components, FiguresDrawSomethingSensibleForBadInput)
{
    const quint64 max = std::numeric_limits<quint64>::max();
    // Segment lists: empty, all zero, and two maximum values whose sum overflows 64 bits. Totals:
    // none, zero and maximum. Sizes: zero, one pixel wide, and normal.
    for (const auto& parts :
         QList<QList<Ribbon::Segment>>{{},
                                       {{"a", 0, Palette::accent}, {"b", 0, Palette::warn}},
                                       {{"a", max, Palette::accent}, {"b", max, Palette::warn, true}}}) {
        for (const std::optional<quint64> total :
             {std::optional<quint64>(), std::optional<quint64>(0), std::optional<quint64>(max)}) {
            Ribbon ribbon;
            ribbon.setSegments(parts);
            ribbon.setTotal(total);
            for (const QSize size : {QSize(0, 0), QSize(1, 5), QSize(200, 5)}) {
                ribbon.resize(size);
                // Nothing is checked; every combination only has to draw without failing.
                picture(ribbon);
            }
        }
    }
    BigNumber empty;
    empty.resize(10, 10);
    picture(empty);
    // A BigNumber made with no value has an empty accessible description.
    EXPECT_TRUE(empty.accessibleDescription().text.isEmpty());

    SectionLabel label(QStringLiteral("Largest items"));
    EXPECT_EQ(label.text(), QStringLiteral("Largest items"));
    // literal shows its text as given, and a default SectionLabel is empty.
    EXPECT_EQ(SectionLabel::literal(QStringLiteral("node_modules"), &label)->text(), QStringLiteral("node_modules"));
    EXPECT_EQ(SectionLabel().text(), QString());
    StyledLabel blank;
    blank.setWraps(true);
    // An empty wrapping label still measures a positive height.
    EXPECT_GT(blank.heightForWidth(100), 0);
}

TEST_F(Components, ALabelMeasuresItsNewTextNotTheOldOne)
{
    // Measures are kept per width: a new text or style must be measured anew.
    StyledLabel label(QStringLiteral("short"), Type::body);
    label.setWraps(true);
    // The first height and width are kept to compare with once the text and style change.
    const int oneLine = label.heightForWidth(120);
    const int narrow = label.sizeHint().width();
    label.setText(QStringLiteral("a much longer text that wraps onto several lines at this width"));
    // The long text must wrap to more than two lines at 120 pixels, and its size hint widens too.
    EXPECT_GT(label.heightForWidth(120), 2 * oneLine);
    EXPECT_GT(label.sizeHint().width(), narrow);
    const int bodyHeight = label.heightForWidth(120);
    label.setTextStyle(Type::title1);
    EXPECT_GT(label.heightForWidth(120), bodyHeight);
}

TEST_F(Components, DecorativeFiguresAreHiddenAndTheBigNumberReadsAsOne)
{
    // Shown, so that only being decorative can hide them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ribbon = new Ribbon;
    auto* dot = new Dot;
    auto* number = new BigNumber(QStringLiteral("42.7"), QStringLiteral("GB"), Palette::accent, QStringLiteral("free"));
    auto* badge = new ClassificationBadge(Classification::review);
    for (QWidget* w : {static_cast<QWidget*>(ribbon), static_cast<QWidget*>(dot), static_cast<QWidget*>(number),
                       static_cast<QWidget*>(badge)})
        layout->addWidget(w);
    window.show();
    // Ribbon and Dot must both be invisible and nameless to a reader even while shown.
    for (QWidget* decorative : {static_cast<QWidget*>(ribbon), static_cast<QWidget*>(dot)}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(decorative);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->state().invisible);
        EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(number);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->state().invisible);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    // Value, unit and caption are read as one static text, joined by spaces.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("42.7 GB free"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(badge)->state().invisible);
    // The badge is read by its classification.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(badge)->text(QAccessible::Name), QStringLiteral("review"));
}

// A decorative view that holds a control (a footer's hairline under its link) hides nothing of
// it: it stands as a nameless panel that readers walk into, not as an invisible object.
TEST_F(Components, ADecorativeViewThatHoldsAControlLetsReadersReachIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A Dot that holds a child layout stands for the decorative footer.
    auto* footer = new Dot; // decorative
    auto* inside = new QHBoxLayout(footer);
    auto* link = new AccentButton(QStringLiteral("See everything"));
    inside->addWidget(link);
    layout->addWidget(footer);
    window.show();
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(footer);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->state().invisible);
    // With a control inside it becomes a nameless pane whose one child is the link.
    EXPECT_EQ(panel->role(), QAccessible::Pane);
    EXPECT_TRUE(panel->text(QAccessible::Name).isEmpty());
    ASSERT_EQ(panel->childCount(), 1);
    EXPECT_EQ(panel->child(0)->text(QAccessible::Name), QStringLiteral("See everything"));
}

TEST_F(Components, TheBigNumberShrinksBeforeItCutsAndNeverWraps)
{
    BigNumber number(QStringLiteral("118.4"), QStringLiteral("GB"), Palette::accent);
    const QSize natural = number.sizeHint();
    // The minimum width is 60% of the natural width, rounded up: a natural width of 200 gives 120,
    // and 201 gives 121. The minimum height is the full natural height, and with no
    // height-for-width it never wraps.
    EXPECT_EQ(number.minimumSizeHint().width(), int(std::ceil(number.naturalWidth() * 0.6)));
    EXPECT_EQ(number.minimumSizeHint().height(), natural.height());
    EXPECT_FALSE(number.hasHeightForWidth());
    number.resize(natural);
    const QImage full = picture(number);
    // Three quarters of the natural width, at the natural height.
    number.resize(natural.width() * 3 / 4, natural.height());
    const QImage shrunk = picture(number);
    // Shrunk, the figure is shorter: its top rows are empty.
    auto firstInkRow = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return y;
        // A picture with no ink returns its full height.
        return image.height();
    };
    // The first inked row moves down, so the shrunk figure is drawn smaller rather than cut.
    EXPECT_GT(firstInkRow(shrunk), firstInkRow(full));
}

TEST_F(Components, TheCardClipsItsChildrenAndDrawsItsBorderAboveThem)
{
    QWidget window;
    // The window paints no background, so the pixels below come only from the card and its child.
    window.setAutoFillBackground(false);
    auto* card = new CardSurface(13, &window);
    card->setGeometry(10, 10, 120, 80);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* child = new QWidget;
    // A red child fills the whole card, since the layout has no margins.
    child->setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    child->setPalette(red);
    layout->addWidget(child);
    window.resize(140, 100);
    window.show();
    QCoreApplication::processEvents();
    const QImage image = picture(*card);
    // The corner is not red, so the child is clipped to the card's shape; the centre is red.
    EXPECT_NE(rgb(pixel(image, 0, 0)), QStringLiteral("#FF0000"));
    EXPECT_EQ(rgb(pixel(image, 60, 40)), QStringLiteral("#FF0000"));
    // The top, left and bottom edges show the border colour over the red child, so the border is
    // drawn after the children.
    EXPECT_EQ(rgb(pixel(image, 60, 0)), QStringLiteral("#E2E6EC"));
    EXPECT_EQ(rgb(pixel(image, 0, 40)), QStringLiteral("#E2E6EC"));
    EXPECT_EQ(rgb(pixel(image, 60, 79)), QStringLiteral("#E2E6EC"));
}

} // namespace plenwick
