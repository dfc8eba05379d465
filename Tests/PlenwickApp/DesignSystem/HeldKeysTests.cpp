// A held key acts once, and only on what held the keyboard when it was pressed: X11 repeats a
// held key as a release and a press at one server time, which Qt flags as a repeat only when it
// finds the press queued behind the release (on a busy machine, about half of them come
// unflagged), and the repeats go on to a window that takes the keyboard meanwhile.
#include "DesignSystem/HeldKeys.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/KeyboardList.h"
#include "Screens/CleanFlow/SheetFrame.h"
#include "SheetPresenter.h"
#include "Support/WidgetTestKit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using HeldKeys::Record;

// The scan code X11 gives Return, Space and the keypad's Enter on a PC keyboard.
constexpr quint32 kReturnCode = 36;
constexpr quint32 kSpaceCode = 65;
constexpr quint32 kKeypadEnterCode = 104;

TEST(HeldKeysRecord, TellsAFreshPressFromARepeatHoweverItIsFlagged)
{
    struct Step {
        bool press;
        quint64 key;
        quint64 time;
        bool flagged;
        bool fromWindowSystem;
        bool fresh;
        quint64 hold;
    };
    struct Case {
        const char* what;
        QList<Step> steps;
    };
    const quint64 ret = 36;
    const quint64 space = 65;
    const QList<Case> cases = {
        {"a press and its release, then another press: two holds",
         {{true, ret, 1000, false, true, true, 1},
          {false, ret, 1090, false, true, false, 1},
          {true, ret, 1400, false, true, true, 2}}},
        {"X11's repeat pairs carry the hold on, flagged or not",
         {{true, ret, 1000, false, true, true, 1},
          {false, ret, 1660, false, true, false, 1},
          {true, ret, 1660, false, true, false, 1},
          {false, ret, 1700, true, true, false, 1},
          {true, ret, 1700, true, true, false, 1},
          {false, ret, 1740, false, true, false, 1},
          {true, ret, 1740, false, true, false, 1},
          {false, ret, 1760, false, true, false, 1},
          {true, ret, 1900, false, true, true, 2}}},
        {"a repeat of a key pressed before anything was seen belongs to no hold of ours",
         {{true, ret, 5000, true, true, false, 0}, {false, ret, 5040, false, true, false, 0}}},
        {"keys are held apart: a press of another key begins its own hold",
         {{true, ret, 1000, false, true, true, 1},
          {true, space, 1200, false, true, true, 2},
          {false, ret, 1660, false, true, false, 1},
          {true, ret, 1660, false, true, false, 1}}},
        {"a press of a key whose release went elsewhere is fresh",
         {{true, ret, 1000, false, true, true, 1}, {true, ret, 9000, false, true, true, 2}}},
        {"events the program made itself (no scan code, no time) go by the flag alone",
         {{true, 16777220, 0, false, false, true, 1},
          {false, 16777220, 0, false, false, false, 1},
          {true, 16777220, 0, false, false, true, 2},
          {true, 16777220, 0, true, false, false, 2}}},
        {"a press seen again at its own time (as its shortcut is looked for, then as the key) is one press",
         {{true, ret, 1000, false, true, true, 1},
          {true, ret, 1000, false, true, true, 1},
          {false, ret, 1660, false, true, false, 1},
          {true, ret, 1660, false, true, false, 1},
          {true, ret, 1660, false, true, false, 1}}},
        {"a release and a press at one time that the window system did not send are two presses",
         {{true, 16777220, 70, false, false, true, 1},
          {false, 16777220, 80, false, false, false, 1},
          {true, 16777220, 80, false, false, true, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record record;
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const Record::Seen seen =
                record.see(Record::Sighting{step.press, step.key, step.time, step.flagged, step.fromWindowSystem});
            EXPECT_EQ(seen.fresh, step.fresh) << "step " << i;
            EXPECT_EQ(seen.hold, step.hold) << "step " << i;
        }
    }
}

// A screen reader's copy of a key event takes what its own original was found to be: the original
// sent to the same window, alike in all the copy carries, the first that waits (Qt's bridge posts
// its copies in the order it took their originals, and posts none of those the reader keeps). An
// original that reached its window, or was dropped, was taken by nobody and stands for no copy;
// one of a window that went has no copy to come.
TEST(HeldKeysCopies, ACopyTakesWhatItsOwnOriginalWasFoundToBe)
{
    using Event = HeldKeys::Copies::Event;
    const int main = 1;
    const int sheet = 2;
    const auto event = [&](const int& window, bool press, bool flagged = false) {
        return Event{&window, press, Qt::Key_Space, 0, kSpaceCode, 32, 0, QStringLiteral(" "), flagged, 1};
    };
    const auto fresh = [](quint64 hold) { return Record::Seen{true, hold}; };
    const auto repeat = [](quint64 hold) { return Record::Seen{false, hold}; };
    struct Step {
        enum Kind { handedOn, notTaken, copy, windowGone } kind;
        int id = 0;        // the original's event, while it is delivered
        Event what = {};   // the original or the copy
        Record::Seen seen; // handedOn: what it was found to be; copy: what the copy should take
        bool matched = true;
        qint64 at = 0;
    };
    struct Case {
        const char* what;
        QList<Step> steps;
    };
    const QList<Case> cases = {
        {"a copy takes its original's finding",
         {{Step::handedOn, 1, event(main, true), fresh(1)},
          {Step::handedOn, 2, event(main, false), repeat(1)},
          {Step::copy, 0, event(main, true), fresh(1)},
          {Step::copy, 0, event(main, false), repeat(1)}}},
        {"originals that reached their window (no reader listened yet) stand for no later copy",
         {{Step::handedOn, 1, event(main, true), fresh(1)},
          {Step::notTaken, 1},
          {Step::handedOn, 2, event(main, false), repeat(1)},
          {Step::notTaken, 2},
          {Step::handedOn, 3, event(main, true), repeat(1)},
          {Step::notTaken, 3},
          {Step::copy, 0, event(main, true), {}, false},
          {Step::handedOn, 4, event(main, true), fresh(2)},
          {Step::copy, 0, event(main, true), fresh(2)}}},
        {"a copy is tied to the window its original went to",
         {{Step::handedOn, 1, event(main, true), fresh(1)},
          {Step::handedOn, 2, event(sheet, true), repeat(1)},
          {Step::copy, 0, event(sheet, true), repeat(1)}}},
        {"a copy is tied to all it carries: its flag, modifiers, text",
         {{Step::handedOn, 1, event(main, true, true), repeat(1)},
          {Step::handedOn, 2,
           Event{&main, true, Qt::Key_Space, int(Qt::ControlModifier), kSpaceCode, 32, 4, QStringLiteral(" "), false,
                 1},
           fresh(2)},
          {Step::handedOn, 3, event(main, true), fresh(3)},
          {Step::copy, 0, event(main, true), fresh(3)}}},
        {"an original the reader kept is passed over once a later one's copy comes",
         {{Step::handedOn, 1, event(main, true), fresh(1)},
          {Step::handedOn, 2, event(main, false), repeat(1)},
          {Step::handedOn, 3,
           Event{&main, true, Qt::Key_Return, 0, kReturnCode, 0xff0d, 0, QStringLiteral("\r"), false, 1}, fresh(2)},
          {Step::copy, 0, Event{&main, true, Qt::Key_Return, 0, kReturnCode, 0xff0d, 0, QStringLiteral("\r"), false, 1},
           fresh(2)},
          {Step::copy, 0, event(main, true), {}, false}}},
        {"a copy that may be either of two originals alike presses only if both would",
         {{Step::handedOn, 1, event(main, true), fresh(1)},
          {Step::handedOn, 2, event(main, false), repeat(1)},
          {Step::handedOn, 3, event(main, true), repeat(1)},
          {Step::copy, 0, event(main, true), repeat(1)},
          {Step::copy, 0, event(main, false), repeat(1)},
          {Step::copy, 0, event(main, true), repeat(1)}}},
        {"a window that went takes its originals with it",
         {{Step::handedOn, 1, event(sheet, true), fresh(1)},
          {Step::windowGone, 0, event(sheet, true)},
          {Step::handedOn, 2, event(main, true), repeat(1)},
          {Step::copy, 0, event(sheet, true), {}, false},
          {Step::copy, 0, event(main, true), repeat(1)}}},
        {"originals older than any answer are forgotten",
         {{Step::handedOn, 1, event(main, true), fresh(1), true, 0},
          {Step::copy, 0, event(main, true), {}, false, HeldKeys::Copies::kWaitMilliseconds + 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldKeys::Copies copies;
        QList<int> events(8);
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            switch (step.kind) {
            case Step::handedOn:
                copies.handedOn(&events[step.id], step.what, step.seen, step.at);
                break;
            case Step::notTaken:
                copies.notTaken(&events[step.id]);
                break;
            case Step::windowGone:
                copies.windowGone(step.what.window);
                break;
            case Step::copy: {
                const std::optional<Record::Seen> seen = copies.copy(step.what, step.at);
                ASSERT_EQ(seen.has_value(), step.matched);
                if (seen) {
                    EXPECT_EQ(seen->fresh, step.seen.fresh);
                    EXPECT_EQ(seen->hold, step.seen.hold);
                }
                break;
            }
            }
        }
    }
}

// Key events as the window system hands them to a window: a scan code and the server's time.
class HeldKeysWindows : public testkit::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        HeldKeys::follow();
    }

    static void send(QWidget* window, QEvent::Type type, int key, quint32 code, quint64 time, bool flagged = false)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        // The keypad's Enter comes with the keypad's modifier, as X11 sends it.
        const Qt::KeyboardModifiers modifiers = code == kKeypadEnterCode ? Qt::KeypadModifier : Qt::NoModifier;
        QKeyEvent event(type, key, modifiers, code, 0, 0, text, flagged);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    // A key held from `time` for `repeats` of X11's repeats, 40 ms apart after 660 ms, every
    // other one flagged as Qt flags them on a busy machine; `between` runs after the first press.
    static quint64 hold(QWidget* window, int key, quint32 code, quint64 time, int repeats,
                        const std::function<QWidget*()>& between = {})
    {
        send(window, QEvent::KeyPress, key, code, time);
        QWidget* to = between ? between() : window;
        // Nothing to hold the key on: `between` has already failed the test.
        if (!to)
            return time;
        quint64 at = time + 660;
        for (int i = 0; i < repeats; ++i, at += 40) {
            const bool flagged = i % 2 == 1;
            send(to, QEvent::KeyRelease, key, code, at, flagged);
            send(to, QEvent::KeyPress, key, code, at, flagged);
        }
        send(to, QEvent::KeyRelease, key, code, at + 20);
        return at + 20;
    }
    static quint64 clock()
    {
        static quint64 now = 100000;
        return now += 10000;
    }
};

// Held on a button that starts work (Rescan), Return and Space press it once.
TEST_F(HeldKeysWindows, AHeldKeyPressesAButtonOnce)
{
    for (const auto& [key, code] :
         {std::pair{int(Qt::Key_Return), kReturnCode}, std::pair{int(Qt::Key_Space), kSpaceCode}}) {
        SCOPED_TRACE(key);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* rescan = new AccentButton(QStringLiteral("Rescan"), {}, &window);
        layout->addWidget(rescan);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        rescan->setFocus(Qt::TabFocusReason);
        QSignalSpy clicks(rescan, &QAbstractButton::clicked);

        hold(&window, key, code, clock(), 12);
        EXPECT_EQ(clicks.count(), 1);
        // The next press is a press again.
        const quint64 next = clock();
        send(&window, QEvent::KeyPress, key, code, next);
        send(&window, QEvent::KeyRelease, key, code, next + 80);
        EXPECT_EQ(clicks.count(), 2);
    }
}

// Return held on "Clean the safe …" opens the confirmation, whose Remove, which takes the
// keyboard, the still-held key never presses; nor does a question of Qt's own (a message box's
// default button). Only a press made while the question shows answers it.
TEST_F(HeldKeysWindows, AKeyHeldSinceBeforeAQuestionShowedNeverAnswersIt)
{
    for (const bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "the confirmation sheet" : "a dialog with a default push button");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* clean = new AccentButton(QStringLiteral("Clean the safe 2.4 MB"), AccentButtonStyle{true}, &window);
        layout->addWidget(clean);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        clean->setFocus(Qt::TabFocusReason);
        SheetPresenter sheets(&window);
        QDialog dialog(&window);
        int removed = 0;
        QWidget* question = nullptr;
        QObject::connect(clean, &QAbstractButton::clicked, &window, [&] {
            if (sheet) {
                auto* frame = new SheetFrame;
                auto* remove = new AccentButton(QStringLiteral("Remove 2.4 MB"), AccentButtonStyle{true});
                QObject::connect(remove, &QAbstractButton::clicked, [&] { ++removed; });
                frame->addButtons({remove});
                frame->setDefaultButton(remove);
                sheets.present(frame, [&] { sheets.dismiss(); });
                question = sheets.sheet();
            } else {
                auto* dialogLayout = new QVBoxLayout(&dialog);
                auto* remove = new QPushButton(QStringLiteral("Remove"), &dialog);
                remove->setDefault(true);
                dialogLayout->addWidget(remove);
                QObject::connect(remove, &QPushButton::clicked, [&] { ++removed; });
                dialog.show();
                dialog.activateWindow();
                question = &dialog;
            }
        });

        hold(&window, Qt::Key_Return, kReturnCode, clock(), 20, [&]() -> QWidget* {
            EXPECT_NE(question, nullptr);
            if (!question)
                return nullptr;
            // As the window manager does once the question shows.
            question->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == question->windowHandle(); }));
            return question;
        });
        EXPECT_EQ(removed, 0) << "a key held since before the question showed answered it";

        const quint64 next = clock();
        send(question, QEvent::KeyPress, Qt::Key_Return, kReturnCode, next);
        send(question, QEvent::KeyRelease, Qt::Key_Return, kReturnCode, next + 90);
        EXPECT_EQ(removed, 1) << "a press made while the question shows answers it";
    }
}

// The keypad's Enter held as a question of Qt's own takes the keyboard (the first-run offer's, whose
// default moves the program) never answers it: nothing but the window's drop of a held key keeps
// its default button from the repeats. A press made while the question shows answers it.
TEST_F(HeldKeysWindows, TheKeypadsEnterHeldIntoAMessageBoxNeverAnswersIt)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMessageBox offer(QMessageBox::Information, QStringLiteral("Move Plenwick to your Applications folder?"), QString(),
                      QMessageBox::NoButton, &window);
    int moved = 0;
    QAbstractButton* move = offer.addButton(QStringLiteral("Move to Applications Folder"), QMessageBox::AcceptRole);
    offer.addButton(QStringLiteral("Do Not Move"), QMessageBox::RejectRole);
    QObject::connect(move, &QAbstractButton::clicked, [&] { ++moved; });

    hold(&window, Qt::Key_Enter, kKeypadEnterCode, clock(), 20, [&]() -> QWidget* {
        offer.open();
        offer.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == offer.windowHandle(); }));
        return &offer;
    });
    EXPECT_EQ(moved, 0) << "the keypad's Enter held since before the offer showed answered it";

    const quint64 next = clock();
    send(&offer, QEvent::KeyPress, Qt::Key_Enter, kKeypadEnterCode, next);
    send(&offer, QEvent::KeyRelease, Qt::Key_Enter, kKeypadEnterCode, next + 90);
    EXPECT_EQ(moved, 1) << "a press made while the offer shows answers it";
}

// Return pressed and held in a sheet while the keyboard is on a row of its list (a confirmation's
// findings) presses the sheet's default once: the repeats X11 sends, flagged by Qt or not, press
// nothing more.
TEST_F(HeldKeysWindows, AHoldBegunInASheetOnItsListPressesItsDefaultOnce)
{
    QWidget window;
    window.resize(600, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SheetPresenter sheets(&window);
    auto* frame = new SheetFrame;
    auto* list = new KeyboardList;
    for (const char* finding : {"npm cache", "Gradle caches", "Archives"})
        list->addRow(new QLabel(QString::fromLatin1(finding)), QString::fromLatin1(finding));
    frame->addBlock(list);
    auto* remove = new AccentButton(QStringLiteral("Remove 2.4 MB"), AccentButtonStyle{true});
    int removed = 0;
    QObject::connect(remove, &QAbstractButton::clicked, [&] { ++removed; });
    frame->addButtons({remove});
    frame->setDefaultButton(remove);
    sheets.present(frame, [&] { sheets.dismiss(); });
    QWidget* sheet = sheets.sheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); }));
    list->setCurrentRow(1, true, Qt::OtherFocusReason);
    ASSERT_TRUE(list->isAncestorOf(QApplication::focusWidget()));

    hold(sheet, Qt::Key_Return, kReturnCode, clock(), 20);
    EXPECT_EQ(removed, 1) << "a hold begun on the sheet's list pressed its default more than once";
}

// Ctrl+R held (Scan again) answers its shortcut once, where every repeat Qt flagged ran it again
// (the action is on for repeats by default) and a scan started as each one ended.
TEST_F(HeldKeysWindows, AHeldShortcutActsOnce)
{
    QWidget window;
    QAction scanAgain(QStringLiteral("Scan again"));
    scanAgain.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    window.addAction(&scanAgain);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy runs(&scanAgain, &QAction::triggered);
    QWindow* handle = window.windowHandle();
    QTest::simulateEvent(handle, true, Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"), false, 0);
    for (int i = 0; i < 8; ++i) {
        QTest::simulateEvent(handle, false, Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"), true, 0);
        QTest::simulateEvent(handle, true, Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"), true, 0);
    }
    QTest::simulateEvent(handle, false, Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"), false, 0);
    EXPECT_EQ(runs.count(), 1);
    QTest::keyClick(handle, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(runs.count(), 2);
}

} // namespace
} // namespace plenwick
