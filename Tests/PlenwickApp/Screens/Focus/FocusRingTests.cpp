// Every control that takes the keyboard, offscreen on a card in a window of its own, in both
// appearances: the picture of the control and the room around it differs while it holds the
// keyboard from the picture while a field beside it does, the control keeps its place and size,
// and nothing of the ring stays once the keyboard leaves. The pictures with the keyboard are left
// in build/test-pictures/focus to look at.
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PopUpPicker.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SwitchToggle.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/WhyDisclosure.h"
#include "Model/ScanReport.h"
#include "Screens/Cleanup/ClassificationPicker.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/History/TextLinkButton.h"
#include "Screens/Overview/OverviewParts.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/SelectableText.h"
#include "Screens/Settings/SettingsParts.h"
#include "Support/WidgetTestKit.h"

#include <QAbstractButton>
#include <QDir>
#include <QKeyEvent>
#include <QSet>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace plenwick {
namespace {

using testkit::pixel;

class FocusRings : public testkit::WidgetTest {};

// What a case puts on the card, and the part of it that takes the keyboard.
struct Made {
    QWidget* shown;
    QWidget* takesKeyboard;
};

struct Case {
    const char* name;
    std::function<Made()> make;
};

Made alone(QWidget* control)
{
    return {control, control};
}

const Case kCases[] = {
    {"quietButton", [] { return alone(new AccentButton(QStringLiteral("Cancel"))); }},
    {"prominentButton",
     [] { return alone(new AccentButton(QStringLiteral("Move to Trash"), AccentButtonStyle{true})); }},
    {"switchOn", [] { return alone(new SwitchToggle(Binding<bool>::constant(true))); }},
    {"switchOff", [] { return alone(new SwitchToggle(Binding<bool>::constant(false))); }},
    {"disclosure",
     [] {
         auto* disclosure = new WhyDisclosure(QStringLiteral("More"), Binding<bool>::constant(false));
         return Made{disclosure, disclosure->findChild<QWidget*>(QStringLiteral("disclosureTitle"))};
     }},
    {"searchField",
     [] {
         auto* field = new SearchField(QStringLiteral("Search caches and projects"), Binding<QString>::constant({}),
                                       QStringLiteral("Search caches and projects"));
         field->setFixedWidth(200);
         return Made{field, field->entry()};
     }},
    {"popUpPicker",
     [] {
         auto* picker = new PopUpPicker(130);
         picker->addItem(QStringLiteral("Weekly"));
         picker->addItem(QStringLiteral("Daily"));
         return alone(picker);
     }},
    {"pathChipRemove",
     [] {
         auto* chip = new PathChip(QStringLiteral("~/Work"), QStringLiteral("lock"), Palette::tertiary,
                                   QStringLiteral("Stop protecting ~/Work"), [] {});
         return Made{chip, chip->removeButton()};
     }},
    {"selectableText",
     [] { return alone(new SelectableText(QStringLiteral("~/Library/Caches"), Type::path, Palette::primary)); }},
    {"commandBox",
     [] {
         auto* box = new CommandBox(QStringLiteral("git push origin main"), Palette::sunken);
         return Made{box, box->textView()};
     }},
    {"page",
     [] {
         auto* content = new QWidget;
         content->setMinimumSize(160, 400);
         auto* page = new ScrollIfNeeded(content, 120);
         return Made{page, page->scrollArea()};
     }},
    {"partialScanChip", [] { return alone(new PartialScanChip(ScanReport(), QStringLiteral("/home/someone"))); }},
    {"tickBox", [] { return alone(new TickBox); }},
    {"textLinkButton", [] { return alone(new TextLinkButton(QStringLiteral("Show all"))); }},
    {"heroButtonProminent", [] { return alone(new HeroButton(QStringLiteral("Clean the safe 3 GB"), true)); }},
    {"heroButtonQuiet", [] { return alone(new HeroButton(QStringLiteral("Review 1 GB"), false)); }},
    {"textLink",
     [] {
         return alone(new TextLink(QStringLiteral("See everything in Clean up"), Type::label,
                                   Palette::classificationText(Classification::safe)));
     }},
    {"classificationPicker",
     [] { return alone(new ClassificationPicker(Binding<CleanupFilter>::constant(CleanupFilter::all))); }},
};

// The control's box in the window, and beyond it as far as a ring around it and a field's surface
// around its text reach.
QRect around(const QWidget* control, const QWidget* window)
{
    const int reach = int(FocusRing::kReach) + 12;
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-reach, -reach, reach, reach);
}

TEST_F(FocusRings, EveryControlThatTakesTheKeyboardShowsItWithoutMovingAndLeavesNothingBehind)
{
    const QDir folder(QStringLiteral(PLENWICK_TEST_PICTURES "/focus"));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    for (const Case& c : kCases) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QString appearanceName =
                appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            SCOPED_TRACE(std::string(c.name) + " " + appearanceName.toStdString());
            QWidget window;
            ViewEnvironment::setAppearance(&window, appearance);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(20, 20, 20, 20);
            auto* field = new QLineEdit(&window); // holds the keyboard before the control
            layout->addWidget(field);
            auto* card = new CardSurface(13);
            auto* inside = new QVBoxLayout(card);
            inside->setContentsMargins(24, 24, 24, 24);
            const Made made = c.make();
            inside->addWidget(made.shown, 0, Qt::AlignLeft);
            layout->addWidget(card);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // The keyboard in use: its place shows.
            FocusRing::setKeyboardShown(true);
            ASSERT_NE(made.takesKeyboard, nullptr);
            EXPECT_NE(made.takesKeyboard->focusPolicy(), Qt::NoFocus);

            field->setFocus();
            QCoreApplication::processEvents();
            const QRect area = around(made.shown, &window);
            const QRect place = made.takesKeyboard->geometry();
            const QImage without = window.grab(area).toImage();
            made.takesKeyboard->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_TRUE(made.takesKeyboard->hasFocus());
            const QImage with = window.grab(area).toImage();
            EXPECT_NE(with, without) << "the control looks the same with the keyboard as without it";
            EXPECT_EQ(made.takesKeyboard->geometry(), place) << "the keyboard moved the control";
            // Three times denser, to look at.
            QImage shown(area.size() * 3, QImage::Format_ARGB32_Premultiplied);
            shown.setDevicePixelRatio(3);
            window.render(&shown, QPoint(), QRegion(area));
            shown.save(folder.filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(c.name), appearanceName)));

            field->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(window.grab(area).toImage(), without) << "something of the ring stayed";
        }
    }
}

// Cancel and Move to Trash side by side, as the duplicates' question has them: which one Return
// presses can be seen.
TEST_F(FocusRings, TwoButtonsAlikeDifferByWhichHoldsTheKeyboard)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(20, 20, 20, 20);
    auto* cancel = new AccentButton(QStringLiteral("Cancel"));
    auto* move = new AccentButton(QStringLiteral("Move to Trash"));
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(move);
    window.resize(400, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    FocusRing::setKeyboardShown(true);
    cancel->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage onCancel = window.grab().toImage();
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(move->hasFocus());
    const QImage onMove = window.grab().toImage();
    EXPECT_NE(onCancel, onMove);
    // The ring stands in the room around the button, in the ring's colour, apart from its face.
    const QPoint left = cancel->geometry().topLeft() + QPoint(0, cancel->height() / 2);
    const QColor ring = FocusRing::kColour.resolved(ViewEnvironment::appearance(&window));
    EXPECT_EQ(pixel(onCancel, left.x() - 3, left.y()), ring);
    EXPECT_NE(pixel(onMove, left.x() - 3, left.y()), ring);
    EXPECT_NE(pixel(onCancel, left.x() - 1, left.y()), ring) << "no gap between the ring and the face";
}

// Return presses the push button the keyboard is on as Space does, in any window (Qt leaves Return
// to a dialog's default button, which a window has none of): the chip, the text links, a
// disclosure's title; what ticks or switches keeps Space alone, as Qt's check boxes do.
TEST_F(FocusRings, ReturnPressesThePushButtonTheKeyboardIsOnAsSpaceDoes)
{
    const QSet<QString> spaceAlone{QStringLiteral("switchOn"), QStringLiteral("switchOff"), QStringLiteral("tickBox")};
    int buttons = 0;
    for (const Case& c : kCases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        const Made made = c.make();
        layout->addWidget(made.shown);
        auto* button = qobject_cast<QAbstractButton*>(made.takesKeyboard);
        if (!button)
            continue;
        ++buttons;
        SCOPED_TRACE(c.name);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, &window, [&presses] { ++presses; });
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_EQ(presses, 1);
        const int byReturn = spaceAlone.contains(QLatin1String(c.name)) ? 0 : 1;
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 1 + byReturn);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses, 1 + 2 * byReturn);
        // A key held down since before presses nothing more.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &held);
        EXPECT_EQ(presses, 1 + 2 * byReturn);
    }
    EXPECT_GE(buttons, 8);
}

} // namespace
} // namespace plenwick
