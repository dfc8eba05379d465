/*
 * Builds at most two findings from fixed paths under the scan's home folder. The download cache
 * becomes a safe finding deleted by path. The spec repositories become a protected finding with an
 * empty removal list. Each finding appears only when `measure` returns a measurement.
 */
#include "Modules/CocoaPodsModule.h"

#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

namespace plenwick {

namespace {
const QString kMarker = QStringLiteral(".cocoapods");
const QString kCache = QStringLiteral("Library/Caches/CocoaPods");
// The repositories lie inside the marker folder, so the marker check in `isPresent` also covers
// them.
const QString kRepos = QStringLiteral(".cocoapods/repos");
} // namespace

bool CocoaPodsModule::isPresent(const ScanContext& context) const
{
    // A cache folder alone, without the marker folder, is enough to count as present.
    return ScanContext::exists(context.path(kMarker)) || ScanContext::exists(context.path(kCache));
}

ModuleResult CocoaPodsModule::scan(const ScanContext& context) const
{
    // `scan` checks presence itself, so calling it without a prior `isPresent` still gives an
    // empty result. That result carries `false` as its last argument, where the normal path ends
    // with `true`.
    if (!isPresent(context))
        return ModuleResult(id(), {}, {}, false);

    QList<CleanupItem> items;

    const QString cache = context.path(kCache);
    // The cache finding carries only the "Last modified" fact, unlike the repositories finding
    // below, which adds a file count.
    if (const auto measurement = context.measure(cache)) {
        const Explanation explanation(
            PLENWICK_TEXT("Pod archives CocoaPods downloaded while installing dependencies."),
            PLENWICK_TEXT("The next `pod install` downloads what it needs again."),
            PLENWICK_TEXT("It is a download cache. Every pod in it is published elsewhere and is fetched again on the "
                          "next install."),
            Regeneration::command(QStringLiteral("pod install")),
            {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified))});
        // Path identities are taken for the deleting finding only; the protected one below has
        // none.
        items.append(
            withPathIdentities(CleanupItem(QStringLiteral("cocoapods.cache"), id(), PLENWICK_TEXT("CocoaPods cache"),
                                           HomePath::display(cache), *measurement, Classification::safe, explanation,
                                           RemovalStrategy::deletePaths({cache}))));
    }

    const QString repos = context.path(kRepos);
    if (const auto measurement = context.measure(repos)) {
        // Private spec repositories and their history may exist nowhere else: shown, never removed.
        const Explanation explanation(
            PLENWICK_TEXT("CocoaPods spec indexes may include private repositories and local Git history."),
            PLENWICK_TEXT("Kept intact. Review repositories with CocoaPods directly; Plenwick does not remove Git "
                          "repositories."),
            std::nullopt, Regeneration::command(QStringLiteral("pod setup")),
            {Fact(PLENWICK_TEXT("Last updated"), context.relativeAge(measurement->newestModified)),
             Fact(PLENWICK_TEXT("Files"), ByteFormat::count(measurement->fileCount))});
        // The detail line fills `%@` with the home display form of the repositories folder. The
        // removal strategy deletes an empty list of paths, so nothing is named for removal.
        items.append(
            CleanupItem(QStringLiteral("cocoapods.repos"), id(), PLENWICK_TEXT("CocoaPods spec repository"),
                        CoreStrings::localizedf(QStringLiteral(
                                                    "%@ \u00b7 spec indexes and possible private Git repositories"),
                                                HomePath::display(repos)),
                        *measurement, Classification::protected_, explanation, RemovalStrategy::deletePaths({})));
    }

    // The list holds zero, one or two findings, the cache always before the repositories when both
    // exist.
    return ModuleResult(id(), items, {}, true);
}

} // namespace plenwick
