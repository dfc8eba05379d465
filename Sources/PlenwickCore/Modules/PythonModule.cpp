/*
 * Runs the pip, uv and Poetry caches as a table module. It widens the presence test beyond the
 * table rows to tool folders and to tools found on a search path. A tool found inside the system's
 * tool folder is ignored. Both the search path and that folder are fixed at construction, so a
 * scan reads nothing but the context and the stored values.
 */
#include "Modules/PythonModule.h"

#include "Modules/ScanContext.h"
#include "Support/TextMarker.h"
#include "Tools/ProcessRunner.h"

namespace plenwick {

namespace {

// Three rows: pip, uv and Poetry. Only uv carries a command (`uv cache clean` via /usr/bin/env);
// pip and Poetry give none. Poetry is review rather than safe because its cache holds virtual
// environments.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("pip"),
            PLENWICK_TEXT("pip cache"),
            QStringLiteral("Library/Caches/pip"),
            PLENWICK_TEXT("Wheels and source archives pip has downloaded, reused across every environment on this "
                          "Mac."),
            PLENWICK_TEXT("pip downloads and rebuilds wheels on the next install. Noticeably slower once for "
                          "packages that compile."),
            CacheSpec::commonCacheSentence(),
            Regeneration::command(QStringLiteral("pip install")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("uv"),
            PLENWICK_TEXT("uv cache"),
            QStringLiteral(".cache/uv"),
            PLENWICK_TEXT("uv's download and build cache, shared by every project it manages."),
            PLENWICK_TEXT("uv refetches on the next sync. It is fast enough that you are unlikely to notice."),
            CacheSpec::commonCacheSentence(),
            Regeneration::command(QStringLiteral("uv sync")),
            CacheSpec::Command{QStringLiteral("/usr/bin/env"),
                               {QStringLiteral("uv"), QStringLiteral("cache"), QStringLiteral("clean")}},
            Classification::safe,
        },
        {
            QStringLiteral("poetry"),
            PLENWICK_TEXT("Poetry cache"),
            QStringLiteral("Library/Caches/pypoetry"),
            PLENWICK_TEXT("Poetry's artefact and virtualenv cache."),
            PLENWICK_TEXT("This includes virtual environments. Poetry can recreate them from each project, but "
                          "changes made only inside an environment are not reproducible."),
            PLENWICK_TEXT("Poetry recreates these from each project. It is review rather than safe because a change "
                          "made only inside an environment is in no lockfile and comes back with nothing."),
            Regeneration::command(QStringLiteral("poetry install")),
            std::nullopt,
            Classification::review,
        },
    };
}

// Folders that only exist where someone installed or used a Python tool of their own.
const QStringList& toolFolders()
{
    // Each entry is checked only for having a place; what kind of entry it is does not matter.
    static const QStringList folders{QStringLiteral(".local/bin/uv"), QStringLiteral(".local/share/uv"),
                                     QStringLiteral(".pyenv"), QStringLiteral(".local/bin/poetry")};
    return folders;
}

const QStringList& toolNames()
{
    // Tried in this order on the search path; the first one found outside the system folder makes
    // the module present.
    static const QStringList names{QStringLiteral("uv"), QStringLiteral("poetry"), QStringLiteral("pip3")};
    return names;
}

} // namespace

// Delegates to the two-argument constructor with the tool runner's developer paths, and
// "/usr/bin/" as the system folder.
PythonModule::PythonModule() : PythonModule(ProcessRunner::developerPaths(), QStringLiteral("/usr/bin/")) {}

// Both values are moved in and never changed afterwards.
PythonModule::PythonModule(QStringList searchPath, QString systemToolFolder)
    : TableModule(ModuleID::python, cacheTable()), m_searchPath(std::move(searchPath)),
      m_systemToolFolder(std::move(systemToolFolder))
{
}

// Three tiers, cheapest first: the table's own locations, then the tool folders, then the
// search-path lookups.
bool PythonModule::isPresent(const ScanContext& context) const
{
    if (TableModule::isPresent(context))
        return true;
    for (const QString& folder : toolFolders()) {
        if (!context.places(folder).isEmpty())
            return true;
    }
    // Only the first hit counts: a system pip3 ahead of another copy on the path is what runs,
    // and a bare system Python is no sign of Python development.
    for (const QString& name : toolNames()) {
        const std::optional<QString> found = ProcessRunner::locate(name, m_searchPath);
        // A plain prefix test: with "/usr/bin/", a found "/usr/bin/pip3" is skipped, while
        // "/usr/local/bin/pip3" counts. The trailing slash keeps a sibling such as "/usr/binx/"
        // from matching. A tool that is not found at all just moves on to the next name.
        if (found && !found->startsWith(m_systemToolFolder))
            return true;
    }
    return false;
}

} // namespace plenwick
