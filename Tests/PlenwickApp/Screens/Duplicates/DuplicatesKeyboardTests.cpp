// The keyboard in a long duplicates report, in the window as the program shows it: the copy that
// holds it stays made and bound to it however far the user scrolls, and Tab and Shift+Tab walk
// every copy of the report, not only the lines made near the view, whether a reader listens or
// not, and without a reader's questions to move them on.
#include "Screens/Duplicates/DuplicatesView.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/RowGeometry.h"
#include "KeyboardHandBack.h"
#include "MainWindow.h"
#include "Operations/DuplicatesOperation.h"
#include "Route.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Screens/Shell/RootView.h"
#include "Support/FocusTold.h"
#include "Support/QtValues.h"
#include "Support/ScreenTestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The offscreen platform has no bridge to switch accessibility on as a reader's start does; Qt's
// platform accessibility is switched on here as that bridge does, through the platform interface
// the library exports (declared here with the members used alone).
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    virtual QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace plenwick {
namespace {

// Accessibility on, with a listener that takes every event Qt tells and asks nothing about what
// it was told of: the objects told to have taken the keyboard, in order.
class ReaderListening {
public:
    ReaderListening()
    {
        // The program's own filter of what readers are told stays where it is.
        KeyboardHandBack::follow();
        s_current = this;
        m_before = QAccessible::installUpdateHandler(&told);
        switchOn(true);
    }
    ~ReaderListening()
    {
        switchOn(false);
        QAccessible::installUpdateHandler(m_before);
        s_current = nullptr;
    }
    ReaderListening(const ReaderListening&) = delete;
    ReaderListening& operator=(const ReaderListening&) = delete;

    QList<QObject*> focused;

private:
    static void switchOn(bool on)
    {
        QGuiApplicationPrivate::platform_integration->QPlatformIntegration::accessibility()->setActive(on);
    }
    static void told(QAccessibleEvent* event)
    {
        if (s_current && event->type() == QAccessible::Focus)
            s_current->focused.append(event->object());
    }

    static inline ReaderListening* s_current = nullptr;
    QAccessible::UpdateHandler m_before = nullptr;
};

// A report of `count` groups of two archives, the second of each a copy that can be ticked.
DuplicateReport pairs(const QString& root, int count)
{
    DuplicateReport report;
    report.root = root;
    for (int g = 0; g < count; ++g) {
        DuplicateGroup group;
        group.hash = QString::number(g);
        for (int f = 0; f < 2; ++f) {
            DuplicateFile file;
            file.path = root + QStringLiteral("/build-%1/App-%2.ipa").arg(g, 5, 10, QLatin1Char('0')).arg(f);
            file.logicalBytes = 5'000'000;
            group.files.append(file);
        }
        report.groups.append(group);
    }
    return report;
}

class DuplicatesKeyboard : public testkit::ScreenTest<DuplicatesView> {
protected:
    void TearDown() override
    {
        root.reset();
        FocusRing::setKeyboardShown(false);
        ScreenTest::TearDown();
    }

    // The window on the duplicates screen, showing a comparison's report of `count` groups.
    void show(int count)
    {
        report = pairs(environment->home.abs(QStringLiteral("Exports")), count);
        showReport(MainWindow::defaultSize);
    }
    void showReport(QSize size)
    {
        const qsizetype count = report.groups.size();
        DuplicatesOperation::Services services;
        services.compare = [answer = report](const QString&, const QString&, const CancellationTest&) {
            return answer;
        };
        // Made-up copies, which the move's own path rules would hold to be elsewhere.
        services.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
        model->installDuplicates(services);
        model->showRoute(Route::duplicates);
        root = std::make_unique<RootView>(*model);
        root->resize(size);
        root->show();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        screen = root->findChild<DuplicatesView*>();
        ASSERT_TRUE(screen);
        screen->scan(report.root);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list() && list()->groupCount() == count && !screen->state().busy; }));
        QTest::qWait(20);
        FocusRing::setKeyboardShown(true);
    }
    DuplicateGroupList* list() const { return screen ? screen->groupList() : nullptr; }
    QScrollArea* page() const { return RowGeometry::enclosingScrollArea(list()); }
    QWidget* keyboard() const { return root->focusWidget(); }
    // The copy whose line holds `widget`, or null.
    DuplicateFileRow* lineOf(const QWidget* widget) const
    {
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (auto* line = qobject_cast<DuplicateFileRow*>(const_cast<QWidget*>(w)))
                return line;
        return nullptr;
    }
    // Where the copy of `line` stands in the report: its group and its place among its files.
    std::pair<qsizetype, qsizetype> placeOf(const DuplicateFileRow* line) const
    {
        const qsizetype group = list()->groupOf(line);
        return {group, group < 0 ? -1 : report.groups.at(group).files.indexOf(line->file())};
    }
    // Whether `widget` shows whole in the page's view.
    bool inView(const QWidget* widget) const
    {
        const QRect box(widget->mapTo(page()->viewport(), QPoint(0, 0)), widget->size());
        return page()->viewport()->rect().contains(box);
    }
    void wheelDown(int steps)
    {
        QWidget* viewport = page()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        for (int step = 0; step < steps; ++step) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        QApplication::processEvents();
    }
    // The controls of `line` Tab stops at now (a kept copy's box is switched off).
    static QList<QWidget*> stopsOf(const DuplicateFileRow* line)
    {
        QList<QWidget*> stops;
        for (QWidget* control : line->tabStops())
            if (control->isEnabled())
                stops.append(control);
        return stops;
    }
    int linesMade() const { return int(root->findChildren<DuplicateFileRow*>().size()); }

    DuplicateReport report;
    std::unique_ptr<RootView> root;
    DuplicatesView* screen = nullptr;
};

// With the keyboard on a copy's check box, 400 wheel steps down: the line stays made, bound to
// its copy and out of sight where that copy stands, the keyboard on its box, and a reader is told
// of no other control; Space ticks the copy the keyboard is on, and Tab goes on from it, shown.
TEST_F(DuplicatesKeyboard, TheKeyboardsCopyStaysMadeAcrossALongScroll)
{
    for (const int groups : {2000, 5000}) {
        SCOPED_TRACE(groups);
        show(groups);
        // A line in view as the report shows, not one asked for (which stays made for the asking).
        const QString copy = report.groups.at(2).files.at(1).path;
        DuplicateFileRow* line = nullptr;
        for (DuplicateFileRow* placed : list()->placedRows())
            if (placed->file().path == copy)
                line = placed;
        ASSERT_TRUE(line);
        QWidget* box = line->findChild<QWidget*>(QStringLiteral("tickBox"));
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(keyboard(), box);
        const int top = page()->verticalScrollBar()->value();
        testkit::FocusTold told;

        wheelDown(400);
        // Each step a wheel's three lines: the view goes where the wheel takes it.
        EXPECT_GE(page()->verticalScrollBar()->value(), top + 400 * 3 * page()->verticalScrollBar()->singleStep());
        EXPECT_EQ(keyboard(), box);
        EXPECT_TRUE(told.names().isEmpty()) << told.names().join(u' ').toStdString();
        EXPECT_EQ(line->file().path, copy);
        EXPECT_TRUE(line->isVisible());
        EXPECT_FALSE(inView(line));
        EXPECT_TRUE(list()->cardRect(2).contains(line->geometry()));
        EXPECT_LT(linesMade(), 120);

        QTest::keyClick(keyboard(), Qt::Key_Space);
        EXPECT_EQ(screen->state().selection, QSet<QString>{copy});
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_TRUE(keyboard());
        EXPECT_EQ(keyboard()->objectName(), QStringLiteral("filePath"));
        EXPECT_EQ(lineOf(keyboard()), line);
        EXPECT_TRUE(inView(keyboard()));
        EXPECT_EQ(told.names(), QStringList{QStringLiteral("filePath")});
        EXPECT_LT(linesMade(), 120);
        root.reset();
    }
}

// Tab walks on through a report of far more groups than are made, with accessibility on and a
// listener that asks nothing, as without one: each Tab takes the keyboard to the next control of
// the copy it is on or to the first of the next copy, shown and told once, Shift+Tab back the
// same way, also after the user scrolled away from it; past the last copy the keyboard leaves the
// list, and before the first it goes back to what stands above it.
TEST_F(DuplicatesKeyboard, TabWalksMoreGroupsThanAreMadeWhoeverListens)
{
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "a reader listening, asking nothing" : "no reader");
        std::optional<ReaderListening> reader;
        if (listening) {
            reader.emplace();
            ASSERT_TRUE(QAccessible::isActive());
        }
        show(3000);
        const auto told = [&] { return reader ? reader->focused.size() : 0; };
        // Steps by Tab (Shift+Tab) from where the keyboard is, each checked against the last.
        const auto walk = [&](int steps, bool forward) {
            for (int step = 0; step < steps; ++step) {
                QWidget* from = keyboard();
                DuplicateFileRow* fromLine = lineOf(from);
                ASSERT_TRUE(fromLine) << step;
                const auto [group, file] = placeOf(fromLine);
                const QList<QWidget*> fromStops = stopsOf(fromLine);
                const qsizetype before = told();
                QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab);
                QApplication::processEvents();
                QWidget* to = keyboard();
                DuplicateFileRow* toLine = lineOf(to);
                ASSERT_TRUE(toLine) << step;
                const auto [toGroup, toFile] = placeOf(toLine);
                const qsizetype index = (group * 2 + file) + (forward ? 1 : -1);
                if (toLine == fromLine) {
                    EXPECT_EQ(fromStops.indexOf(to) - fromStops.indexOf(from), forward ? 1 : -1) << step;
                } else {
                    EXPECT_EQ(toGroup * 2 + toFile, index) << step;
                    const QList<QWidget*> stops = stopsOf(toLine);
                    EXPECT_EQ(to, forward ? stops.first() : stops.last()) << step;
                }
                EXPECT_TRUE(inView(to)) << step;
                if (reader) {
                    EXPECT_EQ(told() - before, 1) << step;
                    EXPECT_EQ(reader->focused.last(), to) << step;
                }
            }
        };
        ASSERT_FALSE(list()->placedRows().isEmpty());
        DuplicateFileRow* first = list()->placedRows().first();
        ASSERT_EQ(first->file().path, report.groups.first().files.first().path);
        stopsOf(first).first()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        walk(250, true);
        ASSERT_TRUE(lineOf(keyboard()));
        const qsizetype reached = placeOf(lineOf(keyboard())).first;
        EXPECT_GT(reached, 30);
        EXPECT_LT(linesMade(), 120);
        walk(40, false);

        // Scrolled far away from the copy it is on, the keyboard goes on from that copy.
        DuplicateFileRow* line = lineOf(keyboard());
        ASSERT_TRUE(line);
        const auto [group, file] = placeOf(line);
        wheelDown(400);
        ASSERT_EQ(lineOf(keyboard()), line);
        EXPECT_EQ(placeOf(line), (std::pair{group, file}));
        walk(12, true);
        walk(12, false);
        EXPECT_LT(linesMade(), 120);

        // The report's ends: out of the list past the last copy, before the first to what stands above.
        DuplicateFileRow* last = list()->rowFor(report.groups.last().files.last().path);
        ASSERT_TRUE(last);
        stopsOf(last).last()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        ASSERT_TRUE(keyboard());
        EXPECT_FALSE(list()->isAncestorOf(keyboard())) << keyboard()->objectName().toStdString();
        first = list()->rowFor(report.groups.first().files.first().path);
        ASSERT_TRUE(first);
        stopsOf(first).first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(keyboard(), Qt::Key_Backtab);
        ASSERT_TRUE(keyboard());
        EXPECT_FALSE(list()->isAncestorOf(keyboard()));
        EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("skippedDisclosure"))->isAncestorOf(keyboard()))
            << keyboard()->objectName().toStdString();
        root.reset();
    }
}

// The window made its smallest from 1100 x 700 with the keyboard on a copy's check box near the
// view's foot, at once or an edge at a time: the view's foot comes up over the box and the paths
// of the cards above break onto a second line and push it down, and the page follows it at every
// step, so that it stays wholly in view rather than going below the window's edge.
TEST_F(DuplicatesKeyboard, TheKeyboardsBoxStaysInViewAsTheWindowShrinks)
{
    struct Case {
        const char* name;
        QList<QSize> steps;
    };
    const Case cases[] = {
        {"at once", {QSize(1060, 680)}},
        {"its foot, then its side", {QSize(1100, 680), QSize(1060, 680)}},
        {"its side, then its foot", {QSize(1060, 700), QSize(1060, 680)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = pairs(environment->home.abs(QStringLiteral("Exports")), 5000);
        // Paths of finely varied lengths about what a line holds at the first width, so that some
        // of those above the keyboard's card break anew at the narrower one; the keyboard's own
        // card's short, so that its box stands close to the view's foot.
        const qsizetype keyboards = 5;
        const qsizetype folder = report.root.size() + QStringLiteral("/build-00000/").size();
        for (qsizetype g = 0; g < report.groups.size(); ++g)
            for (qsizetype f = 0; f < 2; ++f) {
                const qsizetype length = g == keyboards ? 8 + f : 112 - folder + (g * 2 + f) % 24;
                QString& path = report.groups[g].files[f].path;
                path = path.left(folder) + QString(std::max<qsizetype>(1, length), u'a') + QStringLiteral(".apk");
            }
        showReport(QSize(1100, 700));
        DuplicateFileRow* line = list()->rowFor(report.groups.at(keyboards).files.at(1).path);
        ASSERT_TRUE(line);
        QWidget* box = line->findChild<QWidget*>(QStringLiteral("tickBox"));
        ASSERT_TRUE(box);
        // Reached as Tab reaches it from above: shown at the view's foot.
        page()->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        box->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        ASSERT_EQ(keyboard(), box);
        ASSERT_TRUE(inView(box));
        ASSERT_GT(box->mapTo(page()->viewport(), QPoint()).y(), page()->viewport()->height() / 2);
        const int before = box->mapTo(list(), QPoint()).y();
        for (const QSize size : c.steps) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            root->resize(size);
            QTest::qWait(20);
            ASSERT_EQ(keyboard(), box);
            EXPECT_TRUE(inView(box)) << "at " << box->mapTo(page()->viewport(), QPoint()).y() << " in a view "
                                     << page()->viewport()->height() << " high";
        }
        EXPECT_EQ(root->size(), QSize(1060, 680));
        EXPECT_GT(box->mapTo(list(), QPoint()).y(), before) << "no card above it grew";
        root.reset();
    }
}

// A reader reading the window meets the cards a user can reach, however long the report: those
// whose lines are made, in and near the view and the keyboard's, in report order, each holding
// its lines. They follow the view, the keyboard's card staying among them out of sight; the
// elements of cards scrolled away go, so that what the window keeps for readers stays as small
// as the view.
TEST_F(DuplicatesKeyboard, AReaderMeetsTheCardsTheViewHoldsHoweverLongTheReport)
{
    ReaderListening reader;
    for (const int groups : {300, 20000}) {
        SCOPED_TRACE(groups);
        show(groups);
        QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(list());
        ASSERT_TRUE(cards);
        // The groups of the cards read, each from the lines it holds.
        const auto read = [&] {
            QList<qsizetype> out;
            for (int i = 0; i < cards->childCount(); ++i) {
                QAccessibleInterface* card = cards->child(i);
                EXPECT_TRUE(card && card->childCount() == 2) << i;
                auto* line = card && card->childCount() > 0 ? qobject_cast<DuplicateFileRow*>(card->child(0)->object())
                                                            : nullptr;
                out.append(line ? placeOf(line).first : -1);
                EXPECT_EQ(cards->indexOfChild(card), i);
            }
            return out;
        };
        const auto placedGroups = [&] {
            QList<qsizetype> out;
            for (const DuplicateFileRow* line : list()->placedRows())
                if (out.isEmpty() || out.last() != placeOf(line).first)
                    out.append(placeOf(line).first);
            return out;
        };
        QList<qsizetype> seen = read();
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen, placedGroups());
        EXPECT_LT(seen.size(), 30);
        const QAccessible::Id firstCard = QAccessible::uniqueId(cards->child(0));

        // The keyboard on a copy of the third card, then far down the report.
        DuplicateFileRow* line = list()->rowFor(report.groups.at(2).files.at(1).path);
        ASSERT_TRUE(line);
        stopsOf(line).first()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const int third = int(seen.indexOf(2));
        ASSERT_GE(third, 0);
        const QAccessible::Id keyboardsCard = QAccessible::uniqueId(cards->child(third));
        wheelDown(groups > 1000 ? 400 : 40);
        seen = read();
        EXPECT_EQ(seen, placedGroups());
        EXPECT_LT(seen.size(), 30);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), 2); // the keyboard's card, out of sight
        EXPECT_GT(seen.last(), 10);
        EXPECT_EQ(QAccessible::uniqueId(cards->child(0)), keyboardsCard);
        EXPECT_EQ(QAccessible::accessibleInterface(firstCard), nullptr);
        root.reset();
    }
}

} // namespace
} // namespace plenwick
