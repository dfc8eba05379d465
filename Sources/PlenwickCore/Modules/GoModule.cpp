/*
 * Describes the Go module cache and the Go build cache as the two rows of a location table, which
 * the plain table scan measures. It also widens the presence test, so the module counts as present
 * when there is a "go" folder or a go tool on the search path. The module cache row carries a "go
 * clean -modcache" command run through /usr/bin/env. The build cache row gives no command.
 */
#include "Modules/GoModule.h"

#include "Modules/ScanContext.h"
#include "Support/TextMarker.h"
#include "Tools/ProcessRunner.h"

namespace plenwick {

namespace {

// The modcache command names env plus arguments, so go is found on the search path of the
// environment it runs in rather than at a fixed place.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("goModules"),
            PLENWICK_TEXT("Go module cache"),
            QStringLiteral("go/pkg/mod"),
            PLENWICK_TEXT("Every version of every Go module your projects have imported."),
            PLENWICK_TEXT("`go build` re-downloads them. Go marks this cache read-only, so it is removed with its own "
                          "command rather than by hand."),
            PLENWICK_TEXT("It is a download cache. Every module in it is published elsewhere and is fetched again "
                          "when a build needs it."),
            Regeneration::command(QStringLiteral("go build")),
            CacheSpec::Command{QStringLiteral("/usr/bin/env"),
                               {QStringLiteral("go"), QStringLiteral("clean"), QStringLiteral("-modcache")}},
            Classification::safe,
        },
        {
            QStringLiteral("goBuild"),
            PLENWICK_TEXT("Go build cache"),
            QStringLiteral("Library/Caches/go-build"),
            PLENWICK_TEXT("Compiled package objects Go keeps so repeat builds are fast."),
            PLENWICK_TEXT("The next build is slower once, then back to normal."),
            PLENWICK_TEXT("It is compiler output. Go rebuilds these objects on the next build, from source you still "
                          "have."),
            Regeneration::command(QStringLiteral("go build")),
            std::nullopt,
            Classification::safe,
        },
    };
}

} // namespace

// The developer paths are taken once, here at construction, and kept for every later presence
// test.
GoModule::GoModule() : GoModule(ProcessRunner::developerPaths()) {}

GoModule::GoModule(QStringList searchPath)
    : TableModule(ModuleID::go, cacheTable()), m_searchPath(std::move(searchPath))
{
}

// The checks short-circuit in order: the search path is walked for the go tool only when neither a
// table folder nor "go" exists.
bool GoModule::isPresent(const ScanContext& context) const
{
    return TableModule::isPresent(context) || ScanContext::exists(context.path(QStringLiteral("go")))
        || ProcessRunner::locate(QStringLiteral("go"), m_searchPath).has_value();
}

} // namespace plenwick
