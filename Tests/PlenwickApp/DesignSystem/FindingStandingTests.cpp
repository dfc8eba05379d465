// A finding held back (safe, but the command that removes it will not run here) reads the same
// on every surface that shows it: the "What can go" card, Largest items, the size map's tile, the
// clean-up list and the inspector each show the held-back badge or verdict, name it "held back"
// to a reader and tell why; the word stands for one finding in each language.
#include "DesignSystem/FindingStanding.h"

#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Cleanup/CleanupView.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewView.h"
#include "Screens/Overview/SizeMapView.h"
#include "Screens/Overview/StorageDiscovery.h"
#include "Support/AppFixture.h"
#include "Support/ByteFormat.h"
#include "Support/LanguageOverride.h"

#include <QAccessible>
#include <functional>
#include <memory>

namespace plenwick {
namespace {

using testkit::finding;
using testkit::reportOf;

constexpr quint64 GB = 1'000'000'000ULL;

// What a surface shows and tells of one finding: the word of its badge or verdict (empty where it
// draws none), and what a reader is told of it, name and description together.
struct Reading {
    QString badge;
    QString heard;
};

QString heard(QAccessibleInterface* element)
{
    return element ? element->text(QAccessible::Name) + QStringLiteral(" / ") + element->text(QAccessible::Description)
                   : QStringLiteral("(missing)");
}

QString heard(QWidget* widget)
{
    return widget ? heard(QAccessible::queryAccessibleInterface(widget)) : QStringLiteral("(missing)");
}

// The shown one of the children called `name` (hidden arrangements hold namesakes).
QWidget* shown(QWidget* root, const QString& name)
{
    for (QWidget* widget : root->findChildren<QWidget*>(name))
        if (widget->isVisibleTo(root))
            return widget;
    return nullptr;
}

QString badgeOf(QWidget* row)
{
    const auto* badge = row ? row->findChild<ClassificationBadge*>() : nullptr;
    return badge ? badge->text() : QStringLiteral("(no badge)");
}

class FindingStandings : public testkit::AppFixture {
protected:
    void TearDown() override
    {
        overview.reset();
        cleanup.reset();
        AppFixture::TearDown();
    }

    std::unique_ptr<OverviewView> overview;
    std::unique_ptr<CleanupView> cleanup;
};

TEST_F(FindingStandings, HeldBackReadsTheSameOnEverySurface)
{
    CleanupItem uv = finding("uv cache", ModuleID::python, Classification::safe, 3 * GB);
    uv.removal = RemovalStrategy::runCommand(QStringLiteral("uv"), {QStringLiteral("cache"), QStringLiteral("clean")});
    uv.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    const CleanupItem derived = finding("Derived data", ModuleID::xcode, Classification::safe, 5 * GB);
    const ScanReport report = reportOf({uv, derived});
    testkit::StagedModel& model = makeModel();
    model.setReport(report);
    model.setPhase(AppModel::Phase::done());

    overview = std::make_unique<OverviewView>(model);
    overview->resize(1044, 2400);
    overview->show();
    StorageDiscovery* discovery = overview->discovery();
    discovery->setScope(SizeMap::Scope::everything);
    QCoreApplication::processEvents();

    cleanup = std::make_unique<CleanupView>(model);
    cleanup->resize(1044, 1200);
    cleanup->show();
    QCoreApplication::processEvents();
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(cleanup->findChild<CleanupChecklist*>(QStringLiteral("checklist")));
    ASSERT_TRUE(list);

    const auto tile = [&](const QString& title) -> QAccessibleInterface* {
        discovery->setMode(OverviewLogic::Mode::sizeMap);
        QCoreApplication::processEvents();
        QAccessibleInterface* map =
            discovery->map() ? QAccessible::queryAccessibleInterface(discovery->map()) : nullptr;
        for (int i = 0; map && i < map->childCount(); ++i)
            if (map->child(i)->text(QAccessible::Name).startsWith(title + u','))
                return map->child(i);
        return nullptr;
    };
    const auto listRow = [&](const QString& title) -> QAccessibleInterface* {
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->text(QAccessible::Name) == title)
                return list->child(i);
        return nullptr;
    };
    const auto inspected = [&](const CleanupItem& item) {
        Q_EMIT cleanup->findChild<CleanupChecklist*>(QStringLiteral("checklist"))->inspectRequested(item);
        QCoreApplication::processEvents();
        QStringList texts;
        for (const char* name : {"inspectorTitle", "inspectorSize", "inspectorClassHeadline", "inspectorToolReason"})
            if (auto* label = cleanup->findChild<QWidget*>(QString::fromLatin1(name)))
                texts.append(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name));
        auto* headline = cleanup->findChild<StyledLabel*>(QStringLiteral("inspectorClassHeadline"));
        return Reading{headline ? headline->text() : QString(), texts.join(QStringLiteral(" / "))};
    };

    struct Surface {
        const char* name;
        std::function<Reading(const CleanupItem&)> read;
    };
    const Surface surfaces[] = {
        {"What can go",
         [&](const CleanupItem& item) {
             QWidget* row = shown(overview.get(), QStringLiteral("removableRow.") + item.title());
             return Reading{badgeOf(row), heard(row)};
         }},
        {"Largest items",
         [&](const CleanupItem& item) {
             discovery->setMode(OverviewLogic::Mode::largestItems);
             QCoreApplication::processEvents();
             QWidget* row = shown(discovery, QStringLiteral("largestRow.") + item.title());
             return Reading{badgeOf(row), heard(row)};
         }},
        {"size map tile",
         [&](const CleanupItem& item) {
             return Reading{QString(), heard(tile(item.title()))};
         }},
        {"clean-up list",
         [&](const CleanupItem& item) {
             return Reading{QString(), heard(listRow(item.title()))};
         }},
        {"inspector", inspected},
    };
    const QString size = ByteFormat::short_(3 * GB);
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        const Reading held = surface.read(uv);
        if (!held.badge.isEmpty())
            EXPECT_EQ(held.badge.toLower(), QStringLiteral("held back"));
        EXPECT_TRUE(held.heard.contains(QStringLiteral("uv cache"))) << held.heard.toStdString();
        EXPECT_TRUE(held.heard.contains(size)) << held.heard.toStdString();
        EXPECT_TRUE(held.heard.contains(QStringLiteral("held back"), Qt::CaseInsensitive)) << held.heard.toStdString();
        EXPECT_TRUE(held.heard.contains(*uv.toolUnavailable)) << held.heard.toStdString();
        EXPECT_FALSE(held.heard.contains(QStringLiteral("safe"), Qt::CaseInsensitive)) << held.heard.toStdString();

        // The finding beside it, which can go, keeps its class on the same surface.
        const Reading plain = surface.read(derived);
        if (!plain.badge.isEmpty())
            EXPECT_TRUE(plain.badge.toLower().startsWith(QStringLiteral("safe"))) << plain.badge.toStdString();
        EXPECT_TRUE(plain.heard.contains(QStringLiteral("safe"), Qt::CaseInsensitive)) << plain.heard.toStdString();
        EXPECT_FALSE(plain.heard.contains(QStringLiteral("held back"), Qt::CaseInsensitive))
            << plain.heard.toStdString();
    }
}

// A reader hears one finding held back in the singular, where the legend's "held back" follows an
// amount some languages give in the plural.
TEST(FindingStanding, OneFindingHeldBackIsNamedInTheSingularInEachLanguage)
{
    CleanupItem uv = finding("uv cache", ModuleID::python, Classification::safe, 42'000'000);
    uv.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    struct Case {
        const char* language;
        const char* word;
    };
    const Case cases[] = {
        {"en", "held back"}, {"de", "zurückgehalten"}, {"fr", "retenu"}, {"es", "retenido"}, {"pt-PT", "retido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const testkit::LanguageOverride language{QString::fromLatin1(c.language)};
        const QString name = OverviewLogic::rowAccessibleName(uv);
        EXPECT_TRUE(name.endsWith(u' ' + QString::fromUtf8(c.word))) << name.toStdString();
        EXPECT_EQ(OverviewLogic::tileAccessibleName(uv), name);
    }
}

} // namespace
} // namespace plenwick
