// The history screen offscreen, reading history files the tests write into the model's history
// folder: empty, unreadable and long histories, the search and the outcome filter, the chip of
// still pictures, and revealing Trash locations.
#include "Screens/History/HistoryView.h"

#include "Cleaning/HistoryStore.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/FileRevealer.h"
#include "InterfaceStrings.h"
#include "Screens/History/HistoryScreenLogic.h"
#include "Screens/History/ReceiptDetail.h"
#include "Screens/History/ReceiptList.h"
#include "Screens/History/TextLinkButton.h"
#include "Screens/SelectableText.h"
#include "Support/AppFixture.h"
#include "Support/ByteFormat.h"
#include "Support/FocusTold.h"
#include "Support/HomePath.h"
#include "Support/LanguageOverride.h"
#include "Support/Plural.h"
#include "Support/NumberLocaleOverride.h"
#include "Support/ScreenTestKit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

ReceiptEntry entry(const QString& id, RemovalMethod method, quint64 bytes = 0)
{
    ReceiptEntry e;
    e.itemID = id;
    e.title = id;
    e.method = method;
    e.bytes = bytes;
    e.moduleID = ModuleID::node;
    e.paths = {QStringLiteral("/home/u/") + id};
    return e;
}

// The width the smallest window (1060 × 680) gives the screen.
constexpr int kSmallestScreen = 759;

// The interface's own catalogues for one test, and its language put back after it.
struct InterfaceCatalogues {
    InterfaceCatalogues() { CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder()); }
    ~InterfaceCatalogues()
    {
        InterfaceStrings::setLanguage(previous);
        CoreStrings::setApplicationCatalogues(QString());
    }
    const std::optional<QString> previous = InterfaceStrings::language();
};

class HistoryScreen : public testkit::ScreenTest<HistoryView> {
protected:
    // Appends receipts oldest first, so the file lists them newest first; returns them newest first.
    QList<Receipt> record(const QList<QList<ReceiptEntry>>& receipts)
    {
        QList<Receipt> stored;
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-receipts.size());
        for (qsizetype i = 0; i < receipts.size(); ++i) {
            const Receipt r = testkit::receiptOf(receipts.at(i),
                                                 QDateTime::fromSecsSinceEpoch(start.addDays(i).toSecsSinceEpoch(),
                                                                               QTimeZone::utc()));
            EXPECT_TRUE(HistoryStore(model->historyDirectory()).append(r));
            stored.prepend(r);
        }
        return stored;
    }
    // The screen shown, once it has read the history.
    HistoryView& makeView()
    {
        view = std::make_unique<HistoryView>(*model);
        view->resize(1044, 900);
        view->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isLoading(); }, 10000));
        return *view;
    }
};

// A screen the root view took away is deleted once the event loop is back, which may be after the
// model went (at the end of a quit): its receipts are then freed where it goes.
TEST_F(HistoryScreen, AScreenThatOutlivesItsModelGoesQuietly)
{
    record({{entry(QStringLiteral("node.npm"), RemovalMethod::trashed, 10)}});
    makeView();
    ASSERT_TRUE(shown("historyMain"));
    model.reset();
    view->deleteLater();
    view.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(HistoryScreen, AMissingHistoryShowsTheEmptyStateOnly)
{
    makeView();
    EXPECT_EQ(view->objectName(), QStringLiteral("history"));
    EXPECT_TRUE(shown("historyEmpty"));
    EXPECT_FALSE(shown("loadWarning"));
    EXPECT_FALSE(shown("historyMain"));
    QTest::mouseClick(find<QWidget>("reviewCleanupButton"), Qt::LeftButton);
    EXPECT_EQ(model->route(), Route::cleanup);
}

// A long history is read on a thread of the model's; meanwhile the screen says it is reading.
TEST_F(HistoryScreen, TheHistoryIsReadOffTheGuiThreadWhileTheScreenSaysSo)
{
    const QList<Receipt> stored = record({{entry(QStringLiteral("a"), RemovalMethod::deleted, 10)}});
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::optional<std::thread::id> reader;
    const auto release = [&] {
        std::lock_guard<std::mutex> locker(lock);
        open = true;
        changed.notify_all();
    };
    const auto releaseAtTheEnd = qScopeGuard(release);
    auto s = services();
    const HistoryStore store(model->historyDirectory());
    s.loadHistory = [&, store] {
        std::unique_lock<std::mutex> locker(lock);
        reader = std::this_thread::get_id();
        changed.wait(locker, [&] { return open; });
        return store.loadChecked();
    };
    view.reset();
    makeModel(s);
    view = std::make_unique<HistoryView>(*model);
    view->resize(1044, 900);
    view->show();

    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(shown("historyLoading"));
    EXPECT_FALSE(shown("historyEmpty"));
    EXPECT_FALSE(shown("historyMain"));
    EXPECT_FALSE(shown("loadWarning"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard<std::mutex> locker(lock);
            return reader.has_value();
        },
        10000));
    EXPECT_NE(*reader, std::this_thread::get_id());

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLoading(); }, 10000));
    EXPECT_FALSE(shown("historyLoading"));
    EXPECT_TRUE(shown("historyMain"));
    EXPECT_EQ(view->receipts(), stored);
}

TEST_F(HistoryScreen, AnUnreadableHistoryWarnsAboveTheEmptyState)
{
    QDir().mkpath(model->historyDirectory());
    QFile file(model->historyDirectory() + QStringLiteral("/history.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[{\"broken\": true}]");
    file.close();
    makeView();
    EXPECT_TRUE(view->loadError());
    EXPECT_TRUE(shown("loadWarning"));
    EXPECT_TRUE(shown("historyEmpty"));
    EXPECT_EQ(testkit::readBytes(model->historyDirectory() + QStringLiteral("/history.json")),
              QByteArray("[{\"broken\": true}]"));
}

// Another account's history is not shown as the user's receipts, on either reading (the screen's
// own, off the GUI thread, and a still picture's): the warning says whose it is and names the file,
// which stays as it was.
TEST_F(HistoryScreen, AHistoryOfAnotherAccountIsNotShownAndTheWarningSaysWhoseItIs)
{
    QList<QList<ReceiptEntry>> theirs;
    for (int i = 0; i < 7; ++i)
        theirs.append({entry(QStringLiteral("theirs-%1").arg(i), RemovalMethod::trashed)});
    record(theirs);
    const QString file = model->historyDirectory() + QStringLiteral("/history.json");
    const QByteArray bytes = testkit::readBytes(file);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), testkit::kNobody, testkit::kNobody), 0);
    const QString warning = QStringLiteral(
        "The history ~/.local/share/Plenwick/history.json belongs to another account, so Plenwick does not read it "
        "as yours: it records nothing in it and removes nothing until the file is yours or moved away.");
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "a still picture" : "the screen");
        if (still) {
            view = std::make_unique<HistoryView>(*model);
            view->load();
            view->resize(1044, 900);
            view->show();
        } else {
            makeView();
        }
        EXPECT_TRUE(view->loadError());
        EXPECT_TRUE(view->receipts().isEmpty());
        EXPECT_TRUE(shown("loadWarning"));
        EXPECT_EQ(find<StyledLabel>("loadWarning")->text(), warning);
        EXPECT_FALSE(shown("historyMain"));
        view.reset();
    }
    EXPECT_EQ(testkit::readBytes(file), bytes);
}

TEST_F(HistoryScreen, NineReceiptsShowEightAndShowAll)
{
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    QList<QList<ReceiptEntry>> nine;
    for (int i = 0; i < 9; ++i)
        nine.append({entry(QStringLiteral("item-%1").arg(i), RemovalMethod::deleted, 1000)});
    const QList<Receipt> stored = record(nine);
    makeView();
    EXPECT_EQ(view->receipts().size(), 9);
    EXPECT_EQ(view->selected()->id, stored.first().id);
    auto* rows = find<ReceiptRows>("receiptRows");
    EXPECT_EQ(rows->shown().size(), 8);
    auto* showAll = find<TextLinkButton>("showAllReceipts");
    ASSERT_TRUE(shown("showAllReceipts"));
    EXPECT_EQ(showAll->text(), QStringLiteral("Show all (9 clean-ups)"));
    showAll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(showAll, Qt::Key_Space);
    EXPECT_EQ(rows->shown().size(), 9);
    EXPECT_FALSE(shown("showAllReceipts"));
    // The link is gone: the keyboard goes on in the list it lengthened.
    EXPECT_EQ(view->focusWidget(), rows);

    // A click on the third row selects that receipt.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(100, rows->rowTop(2) + 5));
    EXPECT_EQ(view->selected()->id, stored.at(2).id);
}

// The painted rows as one keyboard list: the arrows, Home and End select as a click would, the
// selected row is marked for assistive technologies, and only the focused list wears the ring.
// A row's summary is in the language of the moment, also after rows of the same shape were made
// in another (the groups' names follow the language setting at once).
TEST_F(HistoryScreen, ARowSummarySpeaksTheLanguageOfTheMoment)
{
    const Receipt receipt = testkit::receiptOf({entry(QStringLiteral("a"), RemovalMethod::deleted, 10),
                                                entry(QStringLiteral("b"), RemovalMethod::deleted, 20)},
                                               QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc()));
    struct Case {
        const char* language;
        const char* summary;
    };
    const Case cases[] = {{"en", "2 items · Node"},
                          {"de", "2 Einträge · Node"},
                          {"es", "2 elementos · Node"},
                          {"en", "2 items · Node"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromLatin1(c.language);
        testkit::LanguageOverride words(language);
        testkit::ScopedOverride<std::optional<QString>, Plural::overrideLanguage, Plural::setOverrideLanguage> counted(
            language);
        EXPECT_EQ(ReceiptRow::make(receipt, 340).texts.summary, QString::fromUtf8(c.summary));
    }
}

TEST_F(HistoryScreen, TheReceiptRowsTakeTheArrowsHomeAndEnd)
{
    QList<QList<ReceiptEntry>> five;
    for (int i = 0; i < 5; ++i)
        five.append({entry(QStringLiteral("item-%1").arg(i), RemovalMethod::deleted, 1000)});
    const QList<Receipt> stored = record(five);
    makeView();
    auto* rows = find<ReceiptRows>("receiptRows");
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->focusPolicy() & Qt::TabFocus);
    rows->setFocus();
    ASSERT_EQ(view->selected()->id, stored.at(0).id);

    struct Step {
        Qt::Key key;
        int selected;
    };
    const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, 4},
                          {Qt::Key_Down, 4}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(rows, step.key);
        ASSERT_TRUE(view->selected());
        EXPECT_EQ(view->selected()->id, stored.at(step.selected).id) << step.key;
    }

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 5);
    QTest::keyClick(rows, Qt::Key_Down);
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_TRUE(row->state().selectable);
        EXPECT_EQ(bool(row->state().selected), i == 1) << i;
        EXPECT_FALSE(row->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(list->indexOfChild(row), i);
    }
    EXPECT_TRUE(list->child(1)->text(QAccessible::Name).contains(HistoryScreenLogic::summary(stored.at(1))))
        << list->child(1)->text(QAccessible::Name).toStdString();
}

TEST_F(HistoryScreen, TypingMovesTheSelectionToTheNewestMatch)
{
    const QList<Receipt> stored = record({{entry(QStringLiteral("alpha"), RemovalMethod::deleted, 5)},
                                          {entry(QStringLiteral("beta"), RemovalMethod::deleted, 5)},
                                          {entry(QStringLiteral("alpha-two"), RemovalMethod::failed)},
                                          {entry(QStringLiteral("gamma"), RemovalMethod::trashed, 5)}});
    makeView();
    view->select(1);
    auto* entryField = view->findChild<QLineEdit*>(QStringLiteral("searchText"));
    ASSERT_TRUE(entryField);
    QTest::keyClicks(entryField, QStringLiteral("alph"));
    EXPECT_EQ(view->query(), QStringLiteral("alph"));
    EXPECT_EQ(view->visibleReceipts().size(), 2);
    EXPECT_EQ(view->selected()->id, stored.at(1).id); // newest match: "alpha-two"
    // The detail pane follows once typing pauses.
    const auto detailTitles = [this] {
        QStringList titles;
        for (auto* title : view->findChildren<StyledLabel*>(QStringLiteral("entryTitle")))
            titles.append(title->text());
        return titles;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return detailTitles() == QStringList{QStringLiteral("alpha-two")}; }, 2000))
        << detailTitles().join(u',').toStdString();
    QTest::keyClicks(entryField, QStringLiteral("zz"));
    EXPECT_FALSE(view->selected());
    EXPECT_TRUE(shown("noMatchLine"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return detailTitles().isEmpty(); }, 2000));
    entryField->selectAll();
    QTest::keyClick(entryField, Qt::Key_Backspace);
    EXPECT_EQ(view->selected()->id, stored.first().id);
    EXPECT_FALSE(shown("noMatchLine"));
}

TEST_F(HistoryScreen, ThePickerFiltersByOutcome)
{
    const QList<Receipt> stored = record({{entry(QStringLiteral("kept"), RemovalMethod::deleted, 5)},
                                          {entry(QStringLiteral("stopped"), RemovalMethod::failed)},
                                          {entry(QStringLiteral("binned"), RemovalMethod::trashed, 5)}});
    makeView();
    auto* picker = find<QComboBox>("outcomePicker");
    ASSERT_TRUE(shown("outcomePicker"));
    EXPECT_FALSE(shown("outcomeChip"));
    EXPECT_EQ(picker->width(), HistoryView::kOutcomePickerWidth);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Filter by outcome"));
    EXPECT_EQ(picker->count(), 7);
    const int failed = picker->findData(QStringLiteral("failed"));
    EXPECT_EQ(picker->itemText(failed), QStringLiteral("Failed"));
    picker->setCurrentIndex(failed);
    Q_EMIT picker->activated(failed);
    EXPECT_EQ(view->outcome(), QStringLiteral("failed"));
    EXPECT_EQ(view->visibleReceipts(), QList<qsizetype>{1});
    EXPECT_EQ(view->selected()->id, stored.at(1).id);
}

// A reader hears the outcome filter as every picker of the program: its value, after its label,
// which for this picker, whose title is hidden, only readers meet.
TEST_F(HistoryScreen, TheOutcomeFilterIsLabelledForReaders)
{
    record({{entry(QStringLiteral("kept"), RemovalMethod::deleted, 5)}});
    makeView();
    auto* picker = find<QComboBox>("outcomePicker");
    ASSERT_TRUE(picker);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::ComboBox);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("All"));
    const auto labels = element->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), QStringLiteral("Filter by outcome"));
    EXPECT_FALSE(find<QWidget>("pickerLabel")->isVisible());
}

TEST_F(HistoryScreen, ThePickerTakesThePaletteOfEitherAppearance)
{
    record({{entry(QStringLiteral("kept"), RemovalMethod::deleted, 5)}});
    makeView();
    auto* picker = find<QComboBox>("outcomePicker");
    ASSERT_TRUE(picker);
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        ViewEnvironment::setAppearance(view.get(), appearance);
        const QImage face = picker->grab().toImage();
        // The face is the surface colour of that appearance, not the platform's light button.
        EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() - 3).name(),
                  Palette::surface.resolved(appearance).name());
        EXPECT_TRUE(picker->view()->styleSheet().contains(Palette::elevated.resolved(appearance).name()));
    }
}

TEST_F(HistoryScreen, StillPicturesShowTheOutcomeChip)
{
    record({{entry(QStringLiteral("kept"), RemovalMethod::deleted, 5)}});
    makeView();
    ViewEnvironment::setSnapshotting(view.get(), true);
    EXPECT_FALSE(shown("outcomePicker"));
    ASSERT_TRUE(shown("outcomeChip"));
    EXPECT_EQ(find<PaintedView>("outcomeChip")->accessibleDescription().text, QStringLiteral("Outcome: All"));
}

TEST_F(HistoryScreen, ShowInTrashOpensTheTrashWhileAnythingIsLeftAndSaysSoInTheWindowWhenNothingIs)
{
    const QString kept = environment->home.file(QStringLiteral(".local/share/Trash/files/kept.ipa"), 10);
    const QString gone = environment->home.abs(QStringLiteral(".local/share/Trash/files/gone.ipa"));
    ReceiptEntry both = entry(QStringLiteral("both"), RemovalMethod::trashed, 10);
    both.trashedPaths = QStringList{gone, kept};
    ReceiptEntry lost = entry(QStringLiteral("lost"), RemovalMethod::trashed, 10);
    lost.trashedPaths = QStringList{gone};
    record({{both, lost}, {entry(QStringLiteral("plain"), RemovalMethod::deleted, 10)}});
    makeView();
    view->select(1);
    auto* button = find<AccentButton>("showInTrashButton");
    ASSERT_TRUE(button);
    const auto noteShownIn = [](const QWidget* place) {
        const auto* note = place->findChild<QWidget*>(QStringLiteral("trashGoneNote"));
        return note && note->isVisibleTo(place);
    };
    auto* box = find<QWidget>("recoveryBox");
    // Something is left: the Trash opens, as the file manager shows it; no file is revealed.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(revealer->trashShown, QList<QStringList>{{kept}});
    EXPECT_TRUE(revealer->revealed.isEmpty());
    EXPECT_FALSE(noteShownIn(box));

    // Nothing is left of "lost": its row says so under its link, and nothing opens.
    ReceiptEntryRow* lostRow = nullptr;
    for (auto* row : view->findChildren<ReceiptEntryRow*>())
        if (row->entry().itemID == QStringLiteral("lost"))
            lostRow = row;
    ASSERT_TRUE(lostRow);
    QTest::mouseClick(lostRow->findChild<TextLinkButton*>(QStringLiteral("showInTrashLink")), Qt::LeftButton);
    EXPECT_EQ(revealer->trashShown.size(), 1);
    EXPECT_TRUE(noteShownIn(lostRow));
    EXPECT_FALSE(noteShownIn(box));
    EXPECT_EQ(lostRow->findChild<StyledLabel*>(QStringLiteral("trashGoneNote"))->text(),
              QStringLiteral("Nothing of this is in the Trash any more: it was restored, or the Trash was emptied."));

    // Emptied since: the button's own line says so.
    ASSERT_TRUE(QFile::remove(kept));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(revealer->trashShown.size(), 1);
    EXPECT_TRUE(noteShownIn(box));

    // Another receipt starts without the lines.
    view->select(0);
    view->select(1);
    EXPECT_FALSE(noteShownIn(box));
    for (auto* row : view->findChildren<ReceiptEntryRow*>())
        EXPECT_FALSE(noteShownIn(row));
}

TEST_F(HistoryScreen, TheDetailShowsSixEntriesUntilExpanded)
{
    QList<ReceiptEntry> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(entry(QStringLiteral("e%1").arg(i), RemovalMethod::deleted, 10));
    record({seven, {entry(QStringLiteral("other"), RemovalMethod::deleted, 10)}});
    makeView();
    view->select(1);
    EXPECT_EQ(view->findChildren<ReceiptEntryRow*>().size(), 6);
    auto* all = find<TextLinkButton>("showAllEntries");
    ASSERT_TRUE(all);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(view->findChildren<ReceiptEntryRow*>().size(), 7);
    EXPECT_FALSE(find<TextLinkButton>("showAllEntries"));
    view->select(0);
    view->select(1);
    EXPECT_EQ(view->findChildren<ReceiptEntryRow*>().size(), 6);
}

// "What went" is one stop that the arrows walk entry by entry, each read as what it is, how it
// went and its size; its "Show all" leads the keyboard on to the first entry it brings, never to
// the next stop after the link, which is gone.
TEST_F(HistoryScreen, TheEntriesAreOneListThatShowAllLeadsTheKeyboardInto)
{
    QList<ReceiptEntry> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(entry(QStringLiteral("e%1").arg(i), RemovalMethod::deleted, 10));
    record({seven});
    makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    KeyboardList* entries = find<ReceiptDetail>("receiptDetail")->entryList();
    ASSERT_EQ(entries->rowCount(), 6);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(entries);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("What went"));
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(entries->row(0));
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name),
              QStringLiteral("e0, ") + HistoryScreenLogic::outcomeWord(seven[0]) + QStringLiteral(", ")
                  + ByteFormat::short_(10));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("/home/u/e0"));

    auto* all = find<TextLinkButton>("showAllEntries");
    ASSERT_TRUE(all);
    all->setFocus(Qt::TabFocusReason);
    QTest::keyClick(all, Qt::Key_Space);
    ASSERT_EQ(entries->rowCount(), 7);
    EXPECT_EQ(QApplication::focusWidget(), entries->row(6));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(entries->row(6))->state().focused);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), entries->row(0));
}

// Each "Show all" hands the keyboard straight to the list it lengthens: a reader is told once, of
// the list (the receipts) or the first entry it brought, and of nothing on the way, nor of the
// link that goes.
TEST_F(HistoryScreen, EachShowAllIsToldOnceOnTheListItLengthens)
{
    QList<ReceiptEntry> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(entry(QStringLiteral("e%1").arg(i), RemovalMethod::deleted, 10));
    // Eight older receipts, then the newest, shown first, with its seven entries.
    QList<QList<ReceiptEntry>> nine;
    for (int i = 1; i < 9; ++i)
        nine.append({entry(QStringLiteral("item-%1").arg(i), RemovalMethod::deleted, 1000)});
    nine.append(seven);
    record(nine);
    makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    KeyboardList* entries = find<ReceiptDetail>("receiptDetail")->entryList();
    struct Link {
        const char* name;
        std::function<QWidget*()> landing;
    };
    for (const Link& link : {Link{"showAllEntries", [&]() -> QWidget* { return entries->row(6); }},
                             Link{"showAllReceipts", [&]() -> QWidget* { return find<ReceiptRows>("receiptRows"); }}}) {
        SCOPED_TRACE(link.name);
        auto* all = view->findChild<TextLinkButton*>(QLatin1String(link.name));
        ASSERT_NE(all, nullptr);
        all->setFocus(Qt::TabFocusReason);
        testkit::FocusTold told;
        QTest::keyClick(all, Qt::Key_Space);
        QCoreApplication::processEvents();
        ASSERT_NE(link.landing(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), link.landing());
        EXPECT_EQ(told.names(), QStringList{link.landing()->objectName()});
        EXPECT_EQ(told.dropped(), 0);
    }
}

TEST_F(HistoryScreen, AnotherReceiptReusesTheDetailAndLeavesNothingOfTheLastOne)
{
    const QString kept = environment->home.file(QStringLiteral(".local/share/Trash/files/kept.ipa"), 10);
    ReceiptEntry binned = entry(QStringLiteral("binned"), RemovalMethod::trashed, 10);
    binned.trashedPaths = QStringList{kept};
    ReceiptEntry noted = entry(QStringLiteral("noted"), RemovalMethod::failed);
    noted.note = QStringLiteral("Permission denied");
    QList<ReceiptEntry> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(entry(QStringLiteral("e%1").arg(i), RemovalMethod::command, 10));
    record({{binned, noted}, seven, {entry(QStringLiteral("plain"), RemovalMethod::deleted, 10)}});
    makeView();
    const auto titles = [this] {
        QStringList all;
        for (auto* row : view->findChildren<ReceiptEntryRow*>())
            all.append(row->findChild<StyledLabel*>(QStringLiteral("entryTitle"))->text());
        return all;
    };
    const auto count = [this](const char* name) { return view->findChildren<QWidget*>(QLatin1String(name)).size(); };

    EXPECT_EQ(titles(), QStringList{QStringLiteral("plain")});
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("showInTrashButton"))->isVisible());

    view->select(1);
    EXPECT_EQ(titles().size(), 6);
    EXPECT_EQ(count("commandNote"), 6);
    EXPECT_EQ(count("showAllEntries"), 1);
    EXPECT_EQ(count("showInTrashLink"), 0);

    view->select(2);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("noted"), QStringLiteral("binned")})); // issues first
    EXPECT_EQ(count("commandNote"), 0);
    EXPECT_EQ(count("showAllEntries"), 0);
    EXPECT_EQ(count("entryNote"), 1);
    ASSERT_EQ(count("showInTrashLink"), 1);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("showInTrashButton"))->isVisible());
    // A rebound row reveals its new entry's Trash location, not the one it showed before.
    QTest::mouseClick(view->findChild<TextLinkButton*>(QStringLiteral("showInTrashLink")), Qt::LeftButton);
    EXPECT_EQ(revealer->trashShown, QList<QStringList>{{kept}});

    view->select(0);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("plain")});
    EXPECT_EQ(count("entryNote"), 0);
    EXPECT_EQ(count("showInTrashLink"), 0);
}

// Two receipts whose ways back are actions (an editor's caches, a duplicates move): going from one
// to the other and back hands the detail's way-back rows their new text in place.
TEST_F(HistoryScreen, MovingBetweenReceiptsWhoseWaysBackAreActionsShowsEachOnesOwn)
{
    const auto withWayBack = [](const QString& id, RemovalMethod method, const Regeneration& way) {
        ReceiptEntry e = entry(id, method, 10);
        e.regeneratedBy = way;
        return e;
    };
    const Regeneration editor = Regeneration::action(QStringLiteral("Reopen the editor; it rebuilds its caches."));
    const Regeneration restore = Regeneration::action(QStringLiteral("Put the copy back from the Trash."));
    const Regeneration rebuilt = Regeneration::automatic(QStringLiteral("Rebuilt on the next build."));
    const Regeneration command = Regeneration::command(QStringLiteral("npm cache verify"));
    record({{withWayBack(QStringLiteral("editor"), RemovalMethod::deleted, editor)},
            {withWayBack(QStringLiteral("copy"), RemovalMethod::trashed, restore),
             withWayBack(QStringLiteral("build"), RemovalMethod::deleted, rebuilt)},
            {withWayBack(QStringLiteral("npm"), RemovalMethod::command, command)},
            {entry(QStringLiteral("plain"), RemovalMethod::failed)}});
    makeView();
    const auto ways = [this] {
        QStringList shown;
        for (auto* view : view->findChildren<RegenerationView*>()) {
            if (view->isVisibleTo(this->view.get()))
                shown.append(view->regeneration().text());
        }
        shown.sort();
        return shown;
    };
    const auto symbols = [this] { return view->findChildren<QWidget*>(QStringLiteral("regenerationSymbol")).size(); };
    for (const int index : {3, 2, 3, 1, 0, 2, 0, 3}) {
        SCOPED_TRACE(index);
        view->select(index);
        QApplication::processEvents();
        switch (index) {
        case 3:
            EXPECT_EQ(ways(), QStringList{editor.text()});
            EXPECT_EQ(symbols(), 1);
            break;
        case 2:
            EXPECT_EQ(ways(), (QStringList{restore.text(), rebuilt.text()}));
            EXPECT_EQ(symbols(), 2);
            break;
        case 1:
            EXPECT_EQ(ways(), QStringList{command.text()});
            EXPECT_EQ(symbols(), 0);
            break;
        default:
            EXPECT_TRUE(ways().isEmpty());
            EXPECT_EQ(symbols(), 0);
        }
    }
}

// Beside its badge, outcome and amount, an entry's title breaks between its words, and inside a
// word only where that word alone is wider than its line: in the smallest window's receipt the
// build cache read "Cache de / compilatio / n" in French, squeezed by "Supprimé par une commande".
TEST_F(HistoryScreen, EntryTitlesBreakBetweenWordsInTheSmallestWindow)
{
    const InterfaceCatalogues catalogues;
    struct Case {
        const char* language;
        const char* title;
    };
    const Case cases[] = {
        {"fr", "Cache de compilation"},
        {"es", "Caché de compilación"},
        {"pt-PT", "Cache de compilação"},
        {"de", "Build-Cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceStrings::setLanguage(QString::fromLatin1(c.language));
        ReceiptEntry command = entry(QString::fromUtf8(c.title), RemovalMethod::command, 3'100'000'000);
        command.classification = Classification::review;
        command.action = QStringLiteral("docker builder prune --force");
        record({{command, entry(QStringLiteral("npm cache"), RemovalMethod::deleted, 1'250'000'000)}});
        makeView();
        view->resize(kSmallestScreen, 900);
        view->select(0);
        QCoreApplication::processEvents();
        StyledLabel* title = nullptr;
        for (auto* label : view->findChildren<StyledLabel*>(QStringLiteral("entryTitle")))
            if (label->isVisibleTo(view.get()) && label->text() == command.title)
                title = label;
        ASSERT_TRUE(title);
        qreal longest = 0;
        for (const QString& word : title->text().split(u' '))
            longest = std::max(longest, Type::width(title->textStyle(), word));
        EXPECT_GE(title->width(), std::ceil(longest)) << title->text().toStdString();
        // The line still fits the entry: nothing stands past its edge.
        QWidget* row = title->parentWidget();
        for (auto* label : row->findChildren<StyledLabel*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_LE(label->geometry().right(), row->contentsRect().right()) << label->text().toStdString();
        view.reset();
        QFile::remove(model->historyDirectory() + QStringLiteral("/history.json"));
    }
}

// The lines a selectable text shows at the width it has, as its own document lays them out,
// each path (a line of the text) apart.
QList<QStringList> shownLines(SelectableText* text)
{
    text->grab();
    QList<QStringList> paths;
    const auto* document = text->findChild<QTextDocument*>();
    if (!document)
        return paths;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QStringList lines;
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append(block.text().mid(line.textStart(), line.textLength()).remove(QChar(HomePath::wordJoiner)));
        }
        paths.append(lines);
    }
    return paths;
}

// What went, in the smallest window, English and German: a path breaks after a "/", never at a
// hyphen inside a name ("node-" / "v18.17.0-linux-x64", "cpython-" / "3.11.0-linux"), wherever
// the line's end meets it; a hyphenated word that is no path still breaks at its hyphens.
TEST_F(HistoryScreen, WhatWentBreaksAPathOnlyAfterASlashInTheSmallestWindow)
{
    const InterfaceCatalogues catalogues;
    // Folders of every length before the names, so that the end of a line meets each hyphen.
    QStringList paths;
    for (int length = 1; length <= 40; ++length) {
        const QString folder(length, u'f');
        paths << QStringLiteral("/home/u/.nvm/versions/%1/node-v18.17.0-linux-x64/lib/node_modules").arg(folder)
              << QStringLiteral("/home/u/.local/share/uv/%1/cpython-3.11.0-linux-x86_64-gnu/lib").arg(folder);
    }
    ReceiptEntry went = entry(QStringLiteral("Node toolchains"), RemovalMethod::trashed, 2'000'000'000);
    went.paths = paths;
    ReceiptEntry command = entry(QStringLiteral("Cargo cache"), RemovalMethod::command, 1'000'000'000);
    command.action = QStringLiteral("cargo-cache --remove-dir=git-db,git-repos,registry-sources,registry-crate-cache,"
                                    "registry-index-and-every-other-kind-of-entry-it-keeps --autoclean");
    struct Case {
        const char* language;
        const char* what;
    };
    const Case cases[] = {{"en", "English"}, {"de", "German"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterfaceStrings::setLanguage(QString::fromLatin1(c.language));
        record({{went, command}});
        makeView();
        view->resize(kSmallestScreen, 900);
        view->select(0);
        QCoreApplication::processEvents();
        SelectableText* pathText = nullptr;
        SelectableText* actionText = nullptr;
        for (auto* text : view->findChildren<SelectableText*>(QStringLiteral("entryPaths"))) {
            if (!text->isVisibleTo(view.get()))
                continue;
            if (text->text() == paths.join(u'\n'))
                pathText = text;
            else if (text->text() == *command.action)
                actionText = text;
        }
        ASSERT_TRUE(pathText && actionText);
        const QList<QStringList> shown = shownLines(pathText);
        ASSERT_EQ(shown.size(), paths.size());
        for (qsizetype p = 0; p < shown.size(); ++p) {
            // Each path runs onto more than one line, and each line but its last ends after a "/".
            EXPECT_GT(shown.at(p).size(), 1) << paths.at(p).toStdString();
            EXPECT_EQ(shown.at(p).join(QString()), paths.at(p));
            for (qsizetype l = 0; l + 1 < shown.at(p).size(); ++l)
                EXPECT_TRUE(shown.at(p).at(l).endsWith(u'/'))
                    << "\"" << shown.at(p).at(l).toStdString() << "\" of " << paths.at(p).toStdString();
        }
        const QStringList action = shownLines(actionText).value(0);
        EXPECT_TRUE(std::any_of(action.cbegin(), action.cend() - 1, [](const QString& line) {
            return line.trimmed().endsWith(u'-');
        })) << action.join(QStringLiteral(" | ")).toStdString();
        view.reset();
        QFile::remove(model->historyDirectory() + QStringLiteral("/history.json"));
    }
}

} // namespace
} // namespace plenwick
