#include "Modules/GoModule.h"

#include "Modules/ScanContext.h"
#include "System/ProcessRunner.h"

namespace plenwick {

namespace {

QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("goModules"),
            QStringLiteral("Go module cache"),
            QStringLiteral("go/pkg/mod"),
            QStringLiteral("Every version of every Go module your projects have imported."),
            QStringLiteral("`go build` re-downloads them. Go marks this cache read-only, so it is removed with its own "
                           "command rather than by hand."),
            QStringLiteral("It is a download cache. Every module in it is published elsewhere and is fetched again "
                           "when a build needs it."),
            Regeneration::command(QStringLiteral("go build")),
            CacheSpec::Command{QStringLiteral("/usr/bin/env"),
                               {QStringLiteral("go"), QStringLiteral("clean"), QStringLiteral("-modcache")}},
            Classification::safe,
        },
        {
            QStringLiteral("goBuild"),
            QStringLiteral("Go build cache"),
            QStringLiteral("Library/Caches/go-build"),
            QStringLiteral("Compiled package objects Go keeps so repeat builds are fast."),
            QStringLiteral("The next build is slower once, then back to normal."),
            QStringLiteral("It is compiler output. Go rebuilds these objects on the next build, from source you still "
                           "have."),
            Regeneration::command(QStringLiteral("go build")),
            std::nullopt,
            Classification::safe,
        },
    };
}

} // namespace

GoModule::GoModule() : GoModule(ProcessRunner::developerPaths()) {}

GoModule::GoModule(QStringList searchPath)
    : TableModule(ModuleID::go, cacheTable()), m_searchPath(std::move(searchPath))
{
}

bool GoModule::isPresent(const ScanContext& context) const
{
    return TableModule::isPresent(context) || ScanContext::exists(context.path(QStringLiteral("go")))
        || ProcessRunner::locate(QStringLiteral("go"), m_searchPath).has_value();
}

} // namespace plenwick
