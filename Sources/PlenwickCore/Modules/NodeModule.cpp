/*
 * Builds findings for four JavaScript package caches in the home folder: npm's cache, the pnpm
 * store, Yarn's cache and Bun's install cache, in that order. A row is added only when measuring
 * its location gives a result. The npm and pnpm rows are removed by running the tool's own command
 * through /usr/bin/env, so the tool is looked up on the PATH. The Yarn and Bun rows delete their
 * paths and go through withPathIdentities. isPresent decides whether scan does anything at all.
 */
#include "Modules/NodeModule.h"

#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

namespace plenwick {

namespace {

// The .npm folder is both a presence sign and the npm row's actsOn path, while only its _cacache
// subfolder is measured.
const QString kNpmMarker = QStringLiteral(".npm");
const QString kNpmCache = QStringLiteral(".npm/_cacache");
// Looked up with places, which may yield several locations; all of them are measured and deleted
// together.
const QString kYarnCache = QStringLiteral("Library/Caches/Yarn");
// Like npm, presence is judged by the top folder but the measured cache lies deeper, so an
// existing .bun with no install cache is present yet yields no row.
const QString kBunMarker = QStringLiteral(".bun");
const QString kBunCache = QStringLiteral(".bun/install/cache");

} // namespace

// Built once on first call; the order matters because storePath stops at the first candidate that
// has a place.
const QStringList& NodeModule::storeCandidates()
{
    static const QStringList candidates{QStringLiteral("Library/pnpm/store"), QStringLiteral(".local/share/pnpm/store"),
                                        QStringLiteral(".pnpm-store")};
    return candidates;
}

// For example, if both Library/pnpm/store and .pnpm-store exist, only the first is returned and
// the second is never measured or offered.
std::optional<QString> NodeModule::storePath(const ScanContext& context)
{
    // The first store that exists is the one `pnpm store prune` acts on.
    for (const QString& candidate : storeCandidates()) {
        // places may return several locations for one candidate; only the first of them is used.
        if (const QStringList places = context.places(candidate); !places.isEmpty())
            return places.first();
    }
    return std::nullopt;
}

// Any one of four signs is enough; pnpm is checked through storePath so presence and the pnpm row
// follow the same lookup.
bool NodeModule::isPresent(const ScanContext& context) const
{
    return ScanContext::exists(context.path(kNpmMarker)) || storePath(context).has_value()
        || !context.places(kYarnCache).isEmpty() || ScanContext::exists(context.path(kBunMarker));
}

ModuleResult NodeModule::scan(const ScanContext& context) const
{
    // Not present yields an empty result whose last argument is false; a present module with no
    // measurable rows still returns true at the end.
    if (!isPresent(context))
        return ModuleResult(id(), {}, {}, false);

    QList<CleanupItem> items;

    // Measured at a single path built from the home folder, not through places, so only one npm
    // cache is ever reported.
    const QString npmCache = context.path(kNpmCache);
    if (const auto measurement = context.measure(npmCache)) {
        // Facts come from the measurement: its newest modification time as a relative age, and its
        // file count.
        const Explanation explanation(
            PLENWICK_TEXT("Every package tarball npm has downloaded, kept so a reinstall does not hit the network."),
            PLENWICK_TEXT("The next `npm install` downloads what it needs again. Slower once, per project."),
            PLENWICK_TEXT("It is a download cache. npm fetches any package again from the registry when a project asks "
                          "for it."),
            Regeneration::command(QStringLiteral("npm install")),
            {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified)),
             Fact(PLENWICK_TEXT("Entries"), ByteFormat::count(measurement->fileCount))});
        // Classified safe and removed with `npm cache clean --force` rather than by deleting
        // files.
        CleanupItem item(QStringLiteral("node.npmCache"), id(), PLENWICK_TEXT("npm cache"), HomePath::display(npmCache),
                         *measurement, Classification::safe, explanation,
                         RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                                     {QStringLiteral("npm"), QStringLiteral("cache"),
                                                      QStringLiteral("clean"), QStringLiteral("--force")}),
                         std::nullopt, npmCache);
        // npm's cache folder: the command empties its _cacache.
        item.actsOn = context.path(kNpmMarker);
        items.append(item);
    }

    // Absent when no candidate exists; then the row is skipped without measuring anything.
    if (const std::optional<QString> store = storePath(context)) {
        if (const auto measurement = context.measure(*store)) {
            // A deduplicatedBytes of exactly 0 shows as "none seen yet" instead of a zero size.
            const QString linked = measurement->deduplicatedBytes == 0
                ? PLENWICK_TEXT("none seen yet")
                : ByteFormat::short_(measurement->deduplicatedBytes);
            const Explanation explanation(
                PLENWICK_TEXT("pnpm's content-addressed store. Every installed project hard-links into it instead of "
                              "keeping its own copy, which is why your node_modules folders are small."),
                PLENWICK_TEXT("`pnpm store prune` removes only packages no installed project references any more. The "
                              "space actually returned is usually well below the store's total size \u2014 the rest "
                              "is still in use."),
                PLENWICK_TEXT("Only packages nothing links to are offered. Anything a project on this Mac still "
                              "references stays exactly where it is."),
                Regeneration::command(QStringLiteral("pnpm install")),
                {Fact(PLENWICK_TEXT("Store size"), ByteFormat::short_(measurement->allocatedBytes)),
                 Fact(PLENWICK_TEXT("Already linked elsewhere"), linked),
                 Fact(PLENWICK_TEXT("Removed via"), QStringLiteral("pnpm store prune"))});
            // Classified review because prune returns only unreferenced packages; the detail joins
            // the "~" path with that note through the %@ placeholder.
            CleanupItem item(QStringLiteral("node.pnpmStore"), id(), PLENWICK_TEXT("pnpm store"),
                             CoreStrings::localizedf(QStringLiteral("%@ \u00b7 only unreferenced packages are removed"),
                                                     HomePath::display(*store)),
                             *measurement, Classification::review, explanation,
                             RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                                         {QStringLiteral("pnpm"), QStringLiteral("store"),
                                                          QStringLiteral("prune")}),
                             std::nullopt, *store);
            // Here the command acts on the measured store itself, unlike the npm row, which points
            // at the .npm folder above the measured cache.
            item.actsOn = *store;
            items.append(item);
        }
    }

    // Every Yarn place is measured as one total; the detail shows only the first, but the deletion
    // list holds them all.
    const QStringList yarnCaches = context.places(kYarnCache);
    if (const auto measurement = context.measureAll(yarnCaches)) {
        const Explanation explanation(
            PLENWICK_TEXT("Package archives Yarn keeps between installs."),
            PLENWICK_TEXT("Yarn re-downloads on the next install."),
            PLENWICK_TEXT("It is a download cache. Yarn fetches these archives again when an install needs them."),
            Regeneration::command(QStringLiteral("yarn install")),
            {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified))});
        // Only the two deletion rows are passed through withPathIdentities; the command rows above
        // are not.
        items.append(
            withPathIdentities(CleanupItem(QStringLiteral("node.yarnCache"), id(), PLENWICK_TEXT("Yarn cache"),
                                           HomePath::display(yarnCaches.first()), *measurement, Classification::safe,
                                           explanation, RemovalStrategy::deletePaths(yarnCaches))));
    }

    // Measured at .bun/install/cache even though presence was judged by .bun alone.
    const QString bunCache = context.path(kBunCache);
    if (const auto measurement = context.measure(bunCache)) {
        const Explanation explanation(
            PLENWICK_TEXT("Packages Bun has downloaded and unpacked for reuse across projects."),
            PLENWICK_TEXT("Bun repopulates the cache on the next install."),
            PLENWICK_TEXT("It is a download cache. Bun downloads a package again the next time an install needs it."),
            Regeneration::command(QStringLiteral("bun install")),
            {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified))});
        items.append(
            withPathIdentities(CleanupItem(QStringLiteral("node.bunCache"), id(), PLENWICK_TEXT("Bun install cache"),
                                           HomePath::display(bunCache), *measurement, Classification::safe, explanation,
                                           RemovalStrategy::deletePaths({bunCache}))));
    }

    // items may be empty here when the signs exist but no cache could be measured.
    return ModuleResult(id(), items, {}, true);
}

} // namespace plenwick
