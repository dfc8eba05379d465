// The overview offscreen on the application fixture, found by objectName and driven with QTest:
// the hero's two actions, the list's rows and link, the size map's tiles, key entries and key
// footer, the header's minute tick, and the arrangements chosen by width.
#include "Screens/Overview/OverviewView.h"

#include "AppClock.h"
#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewThatFits.h"
#include "DateText.h"
#include "OverviewFixture.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "InterfaceStrings.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewParts.h"
#include "Screens/Overview/SizeMapView.h"
#include "Screens/Overview/StorageDiscovery.h"
#include "Support/ByteFormat.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "ViewPicture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace plenwick {
namespace {

using testkit::finding;
using testkit::reportOf;

// Builds reports of findings, shows each in an OverviewView through the fixture, and checks
// widgets by objectName and accessible text while QTest clicks drive the shared model. The helpers
// shown and clickAt pick the visible copy of a named widget and click at a fractional point, and
// fullReport supplies a mixed report of many sizes and classes. Each test sets model state,
// clicks, then reads back the model's route, search query, pending filter, selection or clean
// phase. TearDown resets AppClock so a clock fixed by one test does not carry into the next. GB is
// decimal, 10^9 bytes.
constexpr quint64 GB = 1'000'000'000ULL;

// The shown one of the children called `name` (the hidden arrangements hold namesakes).
template <typename T = QWidget>
T* shown(QWidget* root, const QString& name)
{
    // findChildren searches recursively, so it also returns copies inside arrangements that are
    // not chosen. isVisibleTo(root) keeps only the copy that root shows, and it works even while
    // root itself is offscreen. The first such copy wins.
    for (T* widget : root->findChildren<T*>(name))
        if (widget->isVisibleTo(root))
            return widget;
    // No visible namesake gives nullptr. Tests compare against it to prove that a part is absent.
    return nullptr;
}

void clickAt(QWidget* widget, const QPointF& point)
{
    // toPoint rounds to the nearest pixel, so a drawn centre such as 10.5 becomes 11. No keyboard
    // modifiers are held.
    QTest::mouseClick(widget, Qt::LeftButton, {}, point.toPoint());
}

class OverviewViews : public testkit::OverviewFixture {
protected:
    // The clock is reset before the base teardown, so the fixture's own cleanup runs with it
    // cleared.
    void TearDown() override
    {
        // An empty value undoes the AppClock::fixed clock that HeaderIsFormedAgainEachMinute
        // installs.
        AppClock::set({});
        OverviewFixture::TearDown();
    }

    // Eleven removable findings (one of them in the key), two protected ones, one of 0 bytes.
    static ScanReport fullReport(const QDateTime& finishedAt = testkit::recentMoment())
    {
        // Four named findings, one of each class, plus one of zero bytes. This gives the hero,
        // legend and map every class to show.
        QList<CleanupItem> items{finding("Derived data", ModuleID::xcode, Classification::safe, 40 * GB),
                                 finding("Simulator runtimes", ModuleID::xcode, Classification::review, 20 * GB),
                                 finding("Docker volumes", ModuleID::docker, Classification::protected_, 12 * GB),
                                 finding("Empty cache", ModuleID::node, Classification::safe, 0)};
        // Nine findings of falling size: "npm cache 0" is 9 GB and "npm cache 8" is 1 GB. The map
        // therefore has many tiles of distinct sizes.
        for (int i = 0; i < 9; ++i)
            items.append(finding(QStringLiteral("npm cache %1").arg(i), ModuleID::node, Classification::safe,
                                 quint64(9 - i) * GB));
        // 1,000,000 bytes, a thousandth of a GB, small enough to be among the smallest tiles.
        items.append(finding("tiny", ModuleID::rust, Classification::safe, 1'000'000));
        items.append(finding("Keychain", ModuleID::docker, Classification::protected_, 2 * GB));
        // finishedAt defaults to a recent moment. HeaderIsFormedAgainEachMinute passes its own
        // moment so that the header's relative time is known.
        return reportOf(items, std::nullopt, finishedAt);
    }
};

// The safe 30 GB and review 8 GB findings both carry a reason, so only the 5 GB one counts toward
// the title.
TEST_F(OverviewViews, TheHeroCountsOnlyWhatCanGoFromHere)
{
    // Docker's build cache behind an engine Plenwick will not prune: shown, never offered.
    CleanupItem engine = finding("Build cache", ModuleID::docker, Classification::safe, 30 * GB);
    // A set toolUnavailable marks the finding as held back, even though its class is safe.
    engine.toolUnavailable = QStringLiteral("Not an engine of your own.");
    CleanupItem images = finding("Unused images", ModuleID::docker, Classification::review, 8 * GB);
    // The reviewable finding shares the same reason, so no reviewable finding is left that can go.
    images.toolUnavailable = engine.toolUnavailable;
    const ScanReport report =
        reportOf({engine, images, finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB)});
    // show returns a reference owned by the fixture. It stays valid for the rest of the test.
    OverviewView& overview = show(report);
    auto* title = shown<StyledLabel>(&overview, QStringLiteral("heroTitle"));
    ASSERT_TRUE(title);
    // Both held-back amounts are excluded, so the title matches OverviewLogic::title(5 GB, 0).
    EXPECT_EQ(title->text(), OverviewLogic::title(5 * GB, 0));
    // With its only reviewable finding held back, the hero offers no review button at all.
    EXPECT_EQ(shown<QAbstractButton>(&overview, QStringLiteral("reviewButton")), nullptr);
}

TEST_F(OverviewViews, WhatIsHeldBackIsCountedApartAndSaysWhyWhereverItIsNamed)
{
    CleanupItem uv = finding("uv cache", ModuleID::python, Classification::safe, 3 * GB);
    uv.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    const ScanReport report = reportOf({uv, finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB),
                                        finding("Keychain", ModuleID::docker, Classification::protected_, GB)});
    OverviewView& overview = show(report);
    // The safe total is 5 GB, not 8 GB. The 3 GB held-back finding is left out of it.
    const QString canGo = ByteFormat::short_(5 * GB);
    const QString held = ByteFormat::short_(3 * GB);

    // The hero, its button and the legend's safe entry name one amount; what stays has an entry
    // and a sentence of its own.
    EXPECT_EQ(shown<StyledLabel>(&overview, QStringLiteral("heroTitle"))->text(), OverviewLogic::title(5 * GB, 0));
    EXPECT_EQ(shown<QAbstractButton>(&overview, QStringLiteral("cleanButton"))->text(),
              *OverviewLogic::actions(5 * GB, 0).clean);
    // A missing widget yields "(missing)" instead of a null dereference, so the failure reads
    // clearly.
    const auto spoken = [](QWidget* widget, QAccessible::Text text) {
        return widget ? QAccessible::queryAccessibleInterface(widget)->text(text) : QStringLiteral("(missing)");
    };
    // The legend's safe entry speaks the same 5 GB as the hero and its clean button.
    EXPECT_EQ(spoken(shown(&overview, QStringLiteral("legend.safe")), QAccessible::Name),
              canGo + QStringLiteral(" safe"));
    // The held-back amount gets its own legend entry, named apart from safe.
    EXPECT_EQ(spoken(shown(&overview, QStringLiteral("legend.heldBack")), QAccessible::Name),
              held + QStringLiteral(" held back"));
    auto* note = shown<StyledLabel>(&overview, QStringLiteral("heldBackNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(),
              held + QStringLiteral(" is held back: Plenwick will not run the command that removes it here."));

    // The card lists it, marked as its clean-up row is: the reason in place of its path.
    EXPECT_EQ(spoken(shown(&overview, QStringLiteral("removableRow.uv cache")), QAccessible::Description),
              *uv.toolUnavailable);
    // A finding with no reason has an empty accessible description. Only held-back rows replace it
    // with their reason.
    EXPECT_EQ(spoken(shown(&overview, QStringLiteral("removableRow.Derived data")), QAccessible::Description),
              QString());

    // Nothing held back: no entry and no sentence.
    OverviewView& plain = show(reportOf({finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB)}));
    // The second show replaces the first view, so these lookups run against a report with nothing
    // held back.
    EXPECT_EQ(shown(&plain, QStringLiteral("legend.heldBack")), nullptr);
    EXPECT_EQ(shown(&plain, QStringLiteral("heldBackNote")), nullptr);
}

// The size map tells the story the hero tells: "Removable only" leaves out what is held back and
// says so beside the protected data it leaves out; "Everything" draws it held back, names it so
// for a reader and gives it its own entry in the legend.
TEST_F(OverviewViews, TheSizeMapLeavesOutWhatIsHeldBackOrDrawsItHeldBack)
{
    // 30 GB makes the held-back finding the largest, so in the "everything" scope it becomes the
    // map's first tile.
    CleanupItem uv = finding("uv cache", ModuleID::python, Classification::safe, 30 * GB);
    uv.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    const ScanReport report = reportOf({uv, finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB),
                                        finding("Keychain", ModuleID::docker, Classification::protected_, GB)});
    OverviewView& overview = show(report);
    StorageDiscovery* discovery = overview.discovery();
    // A new view starts in the removable scope, which the first checks rely on.
    ASSERT_EQ(discovery->scope(), SizeMap::Scope::removable);
    // An empty list when there is no map, so the comparison fails instead of crashing.
    const auto titles = [&] {
        QStringList shownTitles;
        if (SizeMapView* map = discovery->map())
            for (const CleanupItem& item : map->items())
                shownTitles.append(item.title());
        return shownTitles;
    };
    const auto sentence = [&] {
        // Searches within discovery only, so a namesake elsewhere in the overview cannot match.
        auto* label = shown<StyledLabel>(discovery, QStringLiteral("scopeSentence"));
        return label ? label->text() : QStringLiteral("(missing)");
    };
    const auto legend = [&] {
        QStringList words;
        // Only direct children that are visible count as entries. Each is read by its accessible
        // name, as a screen reader would hear it.
        if (QWidget* row = shown(discovery, QStringLiteral("classLegend")))
            for (QWidget* entry : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (entry->isVisibleTo(row))
                    words.append(QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Name));
        return words;
    };
    // The removable scope drops both the 30 GB held-back finding and the 1 GB protected one, which
    // leaves one tile.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Derived data")});
    // The sentence names both amounts it leaves out: the held-back 30 GB first, then the protected
    // 1 GB.
    EXPECT_EQ(sentence(),
              QStringLiteral("Shows only what can be removed. %1 held back and %2 of protected data are "
                             "left out.")
                  .arg(ByteFormat::short_(30 * GB), ByteFormat::short_(GB)));
    EXPECT_EQ(legend(), QStringList{QStringLiteral("safe")});

    // The button lies inside discovery, so the search is rooted there.
    QTest::mouseClick(shown<QAbstractButton>(discovery, QStringLiteral("scope.everything")), Qt::LeftButton);
    // Lets the view finish any work posted by the scope change before the map is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(discovery->scope(), SizeMap::Scope::everything);
    // All three findings, listed largest first: 30 GB, 5 GB, 1 GB.
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("uv cache"), QStringLiteral("Derived data"), QStringLiteral("Keychain")}));
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(discovery->map());
    // Guards child(0) below. An empty map would otherwise dereference nothing.
    ASSERT_TRUE(map && map->childCount() >= 1);
    // The first tile's name ends in "held back" where an ordinary tile would name its class.
    EXPECT_EQ(map->child(0)->text(QAccessible::Name),
              QStringLiteral("uv cache, %1, held back").arg(ByteFormat::short_(30 * GB)));
    // Switching scope adds the held-back and protected entries after safe.
    EXPECT_EQ(legend(),
              (QStringList{QStringLiteral("safe"), QStringLiteral("held back"), QStringLiteral("protected")}));

    // Largest items in the same scope: the held-back row keeps its class's badge, and tells why it
    // cannot go, as the map's tile does.
    discovery->setMode(OverviewLogic::Mode::largestItems);
    // Lets the switch to largest items build its rows before they are looked up.
    QCoreApplication::processEvents();
    // Rows are named "largestRow." plus the finding's title and looked up in discovery.
    const auto row = [&](const QString& title) { return shown(discovery, QStringLiteral("largestRow.") + title); };
    ASSERT_TRUE(row(QStringLiteral("uv cache")) && row(QStringLiteral("Derived data")));
    // No null guard here, because the ASSERT above already stopped the test if either row were
    // missing.
    const auto heard = [](QWidget* widget, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(widget)->text(text);
    };
    EXPECT_EQ(heard(row(QStringLiteral("uv cache")), QAccessible::Name),
              QStringLiteral("uv cache, %1, held back").arg(ByteFormat::short_(30 * GB)));
    // The reason appears three ways: in the name's "held back", in the description, and in the
    // tooltip.
    EXPECT_EQ(heard(row(QStringLiteral("uv cache")), QAccessible::Description), *uv.toolUnavailable);
    EXPECT_TRUE(row(QStringLiteral("uv cache"))->toolTip().contains(*uv.toolUnavailable));
    // A plain row's name is the one OverviewLogic forms for a finding with the same fields,
    // rebuilt here.
    EXPECT_EQ(heard(row(QStringLiteral("Derived data")), QAccessible::Name),
              OverviewLogic::rowAccessibleName(finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB)));
    EXPECT_EQ(heard(row(QStringLiteral("Derived data")), QAccessible::Description), QString());
}

// Why a finding cannot go is what a user must read before anything else: the "What can go" card
// gives it whole, on as many lines as it takes beside the bar, at the window's usual size.
TEST_F(OverviewViews, WhyAFindingIsHeldBackStandsWholeInWhatCanGo)
{
    CleanupItem uv = finding("uv cache", ModuleID::python, Classification::safe, 3 * GB);
    // A long reason with a path, long enough to need several lines at the usual width.
    uv.toolUnavailable = QStringLiteral("Plenwick did not run uv from /opt/shared/bin: an account other than yours "
                                        "or the system's can change what is there.");
    OverviewView& overview =
        show(reportOf({uv, finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB)}));
    auto* held = shown(&overview, QStringLiteral("removableRow.uv cache"));
    auto* plain = shown(&overview, QStringLiteral("removableRow.Derived data"));
    ASSERT_TRUE(held && plain);
    // Created before the grab so it collects the texts that Type shortens while painting. Each cut
    // pairs the full text with what was shown instead.
    const Type::CutRecord record;
    // grab lays out and paints the offscreen view, which makes the text pass that records cuts
    // happen.
    overview.grab();
    for (const Type::CutRecord::Cut& cut : record.cuts())
        EXPECT_NE(cut.text, *uv.toolUnavailable) << "shown as " << cut.shown.toStdString();
    // The reason wraps onto more lines, so the held row is taller than a row with only a title.
    EXPECT_GT(held->height(), plain->height());
    // The actual height is never less than the height its width asks for, so no line is clipped.
    EXPECT_GE(held->height(), held->heightForWidth(held->width()));
}

// The reason is a sentence, not a path: it is set in the small body type, as the clean-up
// inspector sets it, not in the row's path type.
TEST_F(OverviewViews, WhyAFindingIsHeldBackIsSetAsASentence)
{
    CleanupItem cache = finding("Build cache", ModuleID::docker, Classification::safe, 3 * GB);
    cache.toolUnavailable = QStringLiteral(
        "Plenwick will not prune the build cache: the builder plugin docker would start (docker-buildx in "
        "/opt/shared/cli-plugins) is in a folder an account other than yours or the system's can change.");
    OverviewView& overview = show(reportOf({cache}));
    // The row looked up as RemovableRow so that its layout constants and badgeBox can be read.
    auto* row = shown<RemovableRow>(&overview, QStringLiteral("removableRow.Build cache"));
    ASSERT_NE(row, nullptr);
    // The row's insets (8 above and below) and the 2 between its lines, around the title and the
    // reason at the room beside the bar, badge and size.
    const qreal room =
        row->width() - 3 * RemovableRow::kSpacing - RemovableRow::kBarWidth - row->badgeBox() - RemovableRow::kSizeBox;
    // Sums the top inset 8, one title line, the gap 2, the wrapped reason and the bottom inset 8,
    // then rounds up to whole pixels.
    const auto height = [&](const TextStyle& style) {
        return int(std::ceil(8 + Type::lineHeight(RemovableRow::kTitleStyle) + 2
                             + Type::measureWrapped(style, *cache.toolUnavailable, room, Type::Wrap::anywhere).height
                             + 8));
    };
    // The two styles must give different heights, or the next check could not tell which style the
    // row used.
    ASSERT_NE(height(Type::bodySmall), height(Type::path));
    // The row's height for its own width matches the small body type, so the reason is set as a
    // sentence.
    EXPECT_EQ(row->heightForWidth(row->width()), height(Type::bodySmall));
}

// Every badge of What can go stands in one box, so the bars and sizes line up, and the box is as
// wide as the widest badge the list shows: a German list with nothing held back keeps the room
// "ZURÜCKGEHALTEN" would take for its findings' details, as before that word existed.
TEST_F(OverviewViews, BadgesLineUpInTheRoomTheirWordsTakeAndNoMore)
{
    // Loads the real translation catalogues, so badge words take their translated widths.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    // The guard clears the catalogues on every exit, including an ASSERT that returns early.
    const auto withoutCatalogues = qScopeGuard([] { CoreStrings::setApplicationCatalogues(QString()); });
    // Both overrides set German for the test's whole scope: one for the engine, one for
    // InterfaceStrings.
    const testkit::LanguageOverride engine(QStringLiteral("de"));
    const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
        german(QStringLiteral("de"));
    CleanupItem uv = finding("uv cache", ModuleID::python, Classification::safe, 3 * GB);
    uv.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    const QList<CleanupItem> plain{finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB),
                                   finding("Archives", ModuleID::xcode, Classification::review, 4 * GB),
                                   finding("npm cache", ModuleID::node, Classification::safe, 2 * GB)};
    // Runs the same checks twice: once with three plain findings, once with a held-back one added.
    for (const bool heldBack : {false, true}) {
        SCOPED_TRACE(heldBack ? "one held back" : "nothing held back");
        OverviewView& overview = show(reportOf(heldBack ? plain + QList<CleanupItem>{uv} : plain), 853);
        // Holds the first visible badge's x. Every later badge must sit at the same x so the
        // column lines up.
        std::optional<int> left;
        int rows = 0;
        for (auto* row : overview.findChildren<RemovableRow*>()) {
            // Skips the rows of arrangements not chosen, which exist but are hidden.
            if (!row->isVisibleTo(&overview))
                continue;
            ++rows;
            auto* badge = row->findChild<ClassificationBadge*>();
            ASSERT_NE(badge, nullptr);
            // The badge box ends where the size box and its spacing begin, measured from the row's
            // right edge.
            const int boxRight = row->width() - int(RemovableRow::kSizeBox + RemovableRow::kSpacing);
            // Inside its box, whole.
            EXPECT_LE(badge->geometry().right() + 1, boxRight) << badge->text().toStdString();
            // With nothing held back the box is exactly kBadgeBox wide. With a held-back row it
            // may be wider, so only alignment and fit are checked.
            if (!heldBack)
                EXPECT_EQ(badge->x(), boxRight - int(RemovableRow::kBadgeBox));
            if (left)
                EXPECT_EQ(badge->x(), *left) << badge->text().toStdString();
            left = badge->x();
        }
        // Counts only visible rows: three plain, or four with the held-back one.
        EXPECT_EQ(rows, heldBack ? 4 : 3);
    }
}

TEST_F(OverviewViews, ReviewButtonClearsTheSearchAndHandsOverReview)
{
    OverviewView& overview = show(fullReport());
    // Set beforehand so that clearing it on click can be observed.
    model->setSearchQuery(QStringLiteral("npm"));
    auto* review = shown<QAbstractButton>(&overview, QStringLiteral("reviewButton"));
    ASSERT_TRUE(review);
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(model->searchQuery(), QString());
    // Review hands over as a pending filter and moves the route to cleanup in the same click.
    EXPECT_EQ(model->pendingCleanupFilter(), CleanupFilter::review);
    EXPECT_EQ(model->route(), Route::cleanup);
}

TEST_F(OverviewViews, CleanButtonSelectsExactlyTheSafeFindingsAndAsksToClean)
{
    OverviewView& overview = show(fullReport());
    // A review finding is preselected to show that the click replaces the selection rather than
    // adding to it.
    model->setSelection({QStringLiteral("Simulator runtimes")});
    auto* clean = shown<QAbstractButton>(&overview, QStringLiteral("cleanButton"));
    ASSERT_TRUE(clean);
    QTest::mouseClick(clean, Qt::LeftButton);
    // The expected set is built from the model's own safe findings by id, so the zero-byte and
    // tiny ones count too.
    QSet<QString> safe;
    for (const CleanupItem& item : model->items(Classification::safe))
        safe.insert(item.id);
    EXPECT_EQ(model->selection(), safe);
    // The click asks for confirmation and does not clean at once.
    EXPECT_EQ(model->cleanPhase(), AppModel::CleanPhase::confirming());
}

TEST_F(OverviewViews, CleanButtonIsInertWhileTheModelCannotScan)
{
    OverviewView& overview = show(fullReport());
    // While auxiliary work is busy, the clean button is disabled.
    model->setAuxiliaryBusy(true);
    auto* clean = shown<QAbstractButton>(&overview, QStringLiteral("cleanButton"));
    ASSERT_TRUE(clean);
    EXPECT_FALSE(clean->isEnabled());
    // A click on a disabled Qt button is ignored, so the selection stays empty and no clean phase
    // begins.
    QTest::mouseClick(clean, Qt::LeftButton);
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_EQ(model->cleanPhase(), AppModel::CleanPhase::none());
    // The review button still works.
    QTest::mouseClick(shown<QAbstractButton>(&overview, QStringLiteral("reviewButton")), Qt::LeftButton);
    EXPECT_EQ(model->route(), Route::cleanup);

    // Clearing the flag enables the same button again, with no need to rebuild the view.
    model->setAuxiliaryBusy(false);
    EXPECT_TRUE(clean->isEnabled());
}

TEST_F(OverviewViews, RowsTilesAndKeyEntriesPointAtTheirFindingWithoutAFilter)
{
    OverviewView& overview = show(fullReport());
    SizeMapView* map = overview.discovery()->map();
    ASSERT_TRUE(map);
    // The map's focus order lists tiles and key entries. The first entry-kind hit gives a tile
    // whose key entry is clickable.
    const QList<SizeMapView::Hit> order = map->focusOrder();
    const auto entry = std::find_if(order.begin(), order.end(), [](const SizeMapView::Hit& hit) {
        return hit.kind == SizeMapView::Hit::Kind::entry;
    });
    ASSERT_NE(entry, order.end());
    // The tile index behind that key entry. layout().entryIndex maps it back to the entry's rect.
    const int keyTile = entry->tile;

    struct Case {
        const char* name;
        std::function<void()> click;
        QString title;
    };
    // Expected titles are read from the map when the list is built, before any click changes
    // state.
    const QList<Case> cases{
        {"a row",
         [&] { QTest::mouseClick(shown<QAbstractButton>(&overview, "removableRow.npm cache 0"), Qt::LeftButton); },
         "npm cache 0"},
        {"a tile at its drawn centre", [&] { clickAt(map, map->tileRect(1).center()); }, map->items().at(1).title()},
        {"a key entry", [&] { clickAt(map, map->keyRect(map->layout().entryIndex(keyTile)).center()); },
         map->items().at(keyTile).title()},
    };
    // Route and search are reset before each case, so every case starts from the overview with no
    // query.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setRoute(Route::overview);
        model->setSearchQuery({});
        c.click();
        // Each target puts its finding's title into the search and sets no pending filter, so
        // cleanup shows just that finding.
        EXPECT_EQ(model->searchQuery(), c.title);
        EXPECT_EQ(model->route(), Route::cleanup);
        EXPECT_EQ(model->pendingCleanupFilter(), std::nullopt);
    }
    // The gap between two tiles takes no click.
    model->setRoute(Route::overview);
    model->setSearchQuery({});
    // 1.5 px right of tile 0's right edge, after rounding in clickAt, lands in the gap before the
    // next tile.
    const QRectF first = map->tileRect(0);
    clickAt(map, QPointF(first.right() + 1.5, first.center().y()));
    EXPECT_EQ(model->searchQuery(), QString());
    EXPECT_EQ(model->route(), Route::overview);
}

TEST_F(OverviewViews, LinkHandsOverEverythingAndKeyFooterShowsLargestItems)
{
    // One 1,000 GB finding beside sixty of 10 MB each: too many small tiles for the key to list
    // them all, which brings up its footer.
    QList<CleanupItem> items{finding("Huge", ModuleID::xcode, Classification::safe, 1'000 * GB)};
    for (int i = 0; i < 60; ++i)
        items.append(finding(QStringLiteral("a rather small cache number %1").arg(i), ModuleID::node,
                             Classification::review, GB / 100));
    OverviewView& overview = show(reportOf(items));
    // Set beforehand, so the link's clearing of the search is observable.
    model->setSearchQuery(QStringLiteral("Huge"));
    QTest::mouseClick(shown<QAbstractButton>(&overview, QStringLiteral("seeEverythingLink")), Qt::LeftButton);
    EXPECT_EQ(model->searchQuery(), QString());
    // The link hands over with the "all" filter, where a row or tile hands over a search instead.
    EXPECT_EQ(model->pendingCleanupFilter(), CleanupFilter::all);
    EXPECT_EQ(model->route(), Route::cleanup);

    SizeMapView* map = overview.discovery()->map();
    ASSERT_TRUE(map);
    // An empty rect means the footer was not drawn, which the message reports as a cut key.
    const QRectF footer = map->keyRect(map->layout().footerIndex());
    ASSERT_FALSE(footer.isEmpty()) << "the key is cut";
    // The footer switches the view to largest items and keeps the removable scope.
    clickAt(map, footer.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(overview.discovery()->mode(), OverviewLogic::Mode::largestItems);
    EXPECT_EQ(overview.discovery()->scope(), SizeMap::Scope::removable);
    // The 1,000 GB finding now has its own largest-items row.
    EXPECT_TRUE(shown(&overview, QStringLiteral("largestRow.Huge")));
}

TEST_F(OverviewViews, HeaderIsFormedAgainEachMinute)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'790'000'000, QTimeZone::utc());
    // A fixed clock, so relative times are known exactly.
    AppClock::set(AppClock::fixed(start));
    // The report finished 61 seconds before the fixed now.
    OverviewView& overview = show(fullReport(start.addSecs(-61)));
    auto* line = shown<StyledLabel>(&overview, QStringLiteral("scanLine"));
    ASSERT_TRUE(line);
    // Formed with the same DateText call the header uses, from the same two moments.
    const QString before = DateText::relative(start.addSecs(-61), start);
    EXPECT_TRUE(line->text().contains(before));
    EXPECT_EQ(overview.headerTimer()->interval(), OverviewView::kHeaderInterval);
    EXPECT_TRUE(overview.headerTimer()->isActive());

    // Moves the clock one minute forward without waiting for it.
    AppClock::set(AppClock::fixed(start.addSecs(60)));
    // A 1 ms interval makes the next tick come at once, instead of after a real minute.
    overview.headerTimer()->setInterval(1);
    const QString after = DateText::relative(start.addSecs(-61), start.addSecs(60));
    // If both moments gave the same text, the wait below would pass without any tick.
    ASSERT_NE(before, after);
    // Spins the event loop for up to 2000 ms until the timer has formed the header again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text().contains(after); }, 2000));
}

TEST_F(OverviewViews, HeroAndColumnsRearrangeByWidth)
{
    // At 1044 both groups choose their wide arrangement.
    OverviewView& overview = show(fullReport(), 1044);
    auto* hero = overview.findChild<ViewThatFits*>(QStringLiteral("hero"));
    auto* columns = overview.findChild<ViewThatFits*>(QStringLiteral("columns"));
    ASSERT_TRUE(hero && columns);
    EXPECT_EQ(hero->chosen()->objectName(), QStringLiteral("heroWide"));
    EXPECT_EQ(columns->chosen()->objectName(), QStringLiteral("columnsWide"));

    // At 560 wide both groups fall back to their stacked arrangement. The height is generous so
    // that it does not limit the choice.
    overview.resize(560, 2400);
    QCoreApplication::processEvents();
    EXPECT_EQ(hero->chosen()->objectName(), QStringLiteral("heroStacked"));
    EXPECT_EQ(columns->chosen()->objectName(), QStringLiteral("columnsStacked"));
    // The buttons keep their ideal width stacked too.
    auto* clean = shown<QAbstractButton>(&overview, QStringLiteral("cleanButton"));
    ASSERT_TRUE(clean);
    // Stacking does not stretch the clean button beyond its sizeHint width.
    EXPECT_EQ(clean->width(), clean->sizeHint().width());
}

TEST_F(OverviewViews, NarrowContentTakesItsWholeHeightLiveAndInPictures)
{
    // Wrapping and stacking make the column taller than at its ideal width; nothing is squeezed.
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture" : "live");
        OverviewView& overview = show(fullReport(), 560);
        // The picture path renders through ViewPicture at 560 in the light appearance. The live
        // path resizes the view itself.
        if (picture)
            ViewPicture::render(overview, {Appearance::light, 560, std::nullopt, 1.0, true});
        else
            overview.resize(560, 700);
        QCoreApplication::processEvents();
        auto* sections = overview.findChild<QWidget*>(QStringLiteral("overviewSections"));
        ASSERT_TRUE(sections);
        // At 560 the content needs more height than its sizeHint, since wrapping and stacking add
        // lines.
        EXPECT_GT(sections->heightForWidth(sections->width()), sections->sizeHint().height());
        // The sections receive all the height their width asks for.
        EXPECT_EQ(sections->height(), sections->heightForWidth(sections->width()));
    }
}

TEST_F(OverviewViews, ModeAndScopeSurviveANewReportAndStartAgainWithANewScreen)
{
    OverviewView& overview = show(fullReport());
    overview.discovery()->setMode(OverviewLogic::Mode::ageMap);
    overview.discovery()->setScope(SizeMap::Scope::everything);
    // A second report replaces the first on the same view. The mode and scope chosen above must
    // outlast it.
    model->setReport(fullReport());
    QCoreApplication::processEvents();
    EXPECT_EQ(overview.discovery()->mode(), OverviewLogic::Mode::ageMap);
    EXPECT_EQ(overview.discovery()->scope(), SizeMap::Scope::everything);

    // A new view on the same model starts at the size map and the removable scope. The choice
    // belongs to each view, not to the model.
    OverviewView again(*model);
    EXPECT_EQ(again.discovery()->mode(), OverviewLogic::Mode::sizeMap);
    EXPECT_EQ(again.discovery()->scope(), SizeMap::Scope::removable);
}

// A scan's report reaches an overview in view in parts: its sections are made, laid out and
// painted in steps while the report waits, and when it is set they are shown in one go, their
// pictures already drawn. The scanning panel stays until then.
TEST_F(OverviewViews, AScanReportIsMadeAheadAndShownInOneGo)
{
    testkit::StagedModel& m = makeModel();
    // Assigned to the fixture's view member, which owns it and destroys it after the test.
    view = std::make_unique<OverviewView>(m);
    view->resize(1044, 820);
    view->show();
    QCoreApplication::processEvents();
    int steps = 0;
    bool panelMeanwhile = true;
    // When a report begins to arrive, a tick reschedules itself on each turn of the event loop
    // until the model holds the report.
    QObject::connect(&m, &AppModel::reportArriving, view.get(), [&] {
        // Counts the turns of the event loop the report waits for.
        auto tick = std::make_shared<std::function<void()>>();
        *tick = [&, tick] {
            if (m.report())
                return;
            ++steps;
            // Stays true only if the scanning panel was present on every turn spent waiting.
            panelMeanwhile = panelMeanwhile && view->scaffold()->scanningPanel() != nullptr;
            QTimer::singleShot(0, view.get(), *tick);
        };
        QTimer::singleShot(0, view.get(), *tick);
    });
    int renderedWhenSet = -1;
    // Reads the ribbon's render count at the moment the report is set. It must already be at least
    // 1.
    QObject::connect(&m, &AppModel::reportChanged, view.get(), [&] {
        if (auto* ribbon = view->findChild<PaintedView*>(QStringLiteral("ribbon")))
            renderedWhenSet = ribbon->renderCount();
    });
    const QFuture<void> scanned = m.startScan();
    // Waits until the scan has started, then releases it with the full report.
    ASSERT_TRUE(scan.waitStarted(1));
    scan.release(0, fullReport());
    ASSERT_TRUE(await(scanned));
    // The report waited at least three turns of the loop while its sections were prepared.
    EXPECT_GE(steps, 3);
    EXPECT_TRUE(panelMeanwhile);
    EXPECT_GE(renderedWhenSet, 1) << "drawn ahead, before it was shown";
    // Once the report is set, the scanning panel is gone.
    EXPECT_EQ(view->scaffold()->scanningPanel(), nullptr);
    // Runs pending deleteLater calls, so replaced widgets are gone before the sections are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget*> sections = view->findChildren<QWidget*>(QStringLiteral("overviewSections"));
    // Exactly one sections widget remains: the one prepared ahead, not a second one.
    ASSERT_EQ(sections.size(), 1);
    EXPECT_TRUE(sections.first()->isVisible());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("heroTitle"))->isVisible(), true);
    // The discovery part sits inside the shown sections.
    EXPECT_EQ(view->discovery()->parentWidget(), sections.first());
}

TEST_F(OverviewViews, NoReportShowsNoSections)
{
    // A model with no report.
    makeModel();
    OverviewView overview(*model);
    EXPECT_EQ(overview.objectName(), QStringLiteral("overview"));
    // With no report, no sections are made and no discovery part exists.
    EXPECT_FALSE(overview.findChild<QWidget*>(QStringLiteral("overviewSections")));
    EXPECT_FALSE(overview.discovery());
}

} // namespace
} // namespace plenwick
