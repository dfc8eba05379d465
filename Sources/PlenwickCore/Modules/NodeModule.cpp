#include "Modules/NodeModule.h"

#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"

namespace plenwick {

namespace {

const QString kNpmMarker = QStringLiteral(".npm");
const QString kNpmCache = QStringLiteral(".npm/_cacache");
const QString kYarnCache = QStringLiteral("Library/Caches/Yarn");
const QString kBunMarker = QStringLiteral(".bun");
const QString kBunCache = QStringLiteral(".bun/install/cache");

} // namespace

const QStringList& NodeModule::storeCandidates()
{
    static const QStringList candidates{QStringLiteral("Library/pnpm/store"), QStringLiteral(".local/share/pnpm/store"),
                                        QStringLiteral(".pnpm-store")};
    return candidates;
}

std::optional<QString> NodeModule::storePath(const ScanContext& context)
{
    // The first store that exists is the one `pnpm store prune` acts on.
    for (const QString& candidate : storeCandidates()) {
        if (const QStringList places = context.places(candidate); !places.isEmpty())
            return places.first();
    }
    return std::nullopt;
}

bool NodeModule::isPresent(const ScanContext& context) const
{
    return ScanContext::exists(context.path(kNpmMarker)) || storePath(context).has_value()
        || !context.places(kYarnCache).isEmpty() || ScanContext::exists(context.path(kBunMarker));
}

ModuleResult NodeModule::scan(const ScanContext& context) const
{
    if (!isPresent(context))
        return ModuleResult(id(), {}, {}, false);

    QList<CleanupItem> items;

    const QString npmCache = context.path(kNpmCache);
    if (const auto measurement = context.measure(npmCache)) {
        const Explanation explanation(
            QStringLiteral("Every package tarball npm has downloaded, kept so a reinstall does not hit the network."),
            QStringLiteral("The next `npm install` downloads what it needs again. Slower once, per project."),
            QStringLiteral("It is a download cache. npm fetches any package again from the registry when a project asks "
                           "for it."),
            Regeneration::command(QStringLiteral("npm install")),
            {Fact(QStringLiteral("Last modified"), context.relativeAge(measurement->newestModified)),
             Fact(QStringLiteral("Entries"), ByteFormat::count(measurement->fileCount))});
        items.append(CleanupItem(QStringLiteral("node.npmCache"), id(), QStringLiteral("npm cache"),
                                 HomePath::display(npmCache), *measurement, Classification::safe, explanation,
                                 RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                                             {QStringLiteral("npm"), QStringLiteral("cache"),
                                                              QStringLiteral("clean"), QStringLiteral("--force")}),
                                 std::nullopt, npmCache));
    }

    if (const std::optional<QString> store = storePath(context)) {
        if (const auto measurement = context.measure(*store)) {
            const QString linked = measurement->deduplicatedBytes == 0 ? QStringLiteral("none seen yet")
                                                                       : ByteFormat::short_(measurement->deduplicatedBytes);
            const Explanation explanation(
                QStringLiteral("pnpm's content-addressed store. Every installed project hard-links into it instead of "
                               "keeping its own copy, which is why your node_modules folders are small."),
                QStringLiteral("`pnpm store prune` removes only packages no installed project references any more. The "
                               "space actually returned is usually well below the store's total size \u2014 the rest "
                               "is still in use."),
                QStringLiteral("Only packages nothing links to are offered. Anything a project on this Mac still "
                               "references stays exactly where it is."),
                Regeneration::command(QStringLiteral("pnpm install")),
                {Fact(QStringLiteral("Store size"), ByteFormat::short_(measurement->allocatedBytes)),
                 Fact(QStringLiteral("Already linked elsewhere"), linked),
                 Fact(QStringLiteral("Removed via"), QStringLiteral("pnpm store prune"))});
            items.append(CleanupItem(
                QStringLiteral("node.pnpmStore"), id(), QStringLiteral("pnpm store"),
                CoreStrings::localizedf(QStringLiteral("%@ \u00b7 only unreferenced packages are removed"),
                                        HomePath::display(*store)),
                *measurement, Classification::review, explanation,
                RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                            {QStringLiteral("pnpm"), QStringLiteral("store"), QStringLiteral("prune")}),
                std::nullopt, *store));
        }
    }

    const QStringList yarnCaches = context.places(kYarnCache);
    if (const auto measurement = context.measureAll(yarnCaches)) {
        const Explanation explanation(
            QStringLiteral("Package archives Yarn keeps between installs."),
            QStringLiteral("Yarn re-downloads on the next install."),
            QStringLiteral("It is a download cache. Yarn fetches these archives again when an install needs them."),
            Regeneration::command(QStringLiteral("yarn install")),
            {Fact(QStringLiteral("Last modified"), context.relativeAge(measurement->newestModified))});
        items.append(CleanupItem(QStringLiteral("node.yarnCache"), id(), QStringLiteral("Yarn cache"),
                                 HomePath::display(yarnCaches.first()), *measurement, Classification::safe,
                                 explanation, RemovalStrategy::deletePaths(yarnCaches)));
    }

    const QString bunCache = context.path(kBunCache);
    if (const auto measurement = context.measure(bunCache)) {
        const Explanation explanation(
            QStringLiteral("Packages Bun has downloaded and unpacked for reuse across projects."),
            QStringLiteral("Bun repopulates the cache on the next install."),
            QStringLiteral("It is a download cache. Bun downloads a package again the next time an install needs it."),
            Regeneration::command(QStringLiteral("bun install")),
            {Fact(QStringLiteral("Last modified"), context.relativeAge(measurement->newestModified))});
        items.append(CleanupItem(QStringLiteral("node.bunCache"), id(), QStringLiteral("Bun install cache"),
                                 HomePath::display(bunCache), *measurement, Classification::safe, explanation,
                                 RemovalStrategy::deletePaths({bunCache})));
    }

    return ModuleResult(id(), items, {}, true);
}

} // namespace plenwick
