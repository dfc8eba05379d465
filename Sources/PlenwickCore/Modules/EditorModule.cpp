#include "Modules/EditorModule.h"

namespace plenwick {

namespace {

QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("vscode"),
            QStringLiteral("VS Code caches"),
            QStringLiteral("Library/Application Support/Code/CachedData"),
            QStringLiteral("Compiled extension and workspace data VS Code caches between launches."),
            QStringLiteral("VS Code rebuilds it on the next launch. The first window opens a little slower."),
            CacheSpec::commonCacheSentence(),
            Regeneration::action(QStringLiteral("Relaunch VS Code")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("cursor"),
            QStringLiteral("Cursor caches"),
            QStringLiteral("Library/Application Support/Cursor/CachedData"),
            QStringLiteral("Cursor's cached extension and workspace data."),
            QStringLiteral("Rebuilt on the next launch."),
            CacheSpec::commonCacheSentence(),
            Regeneration::action(QStringLiteral("Relaunch Cursor")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("jetbrains"),
            QStringLiteral("JetBrains caches"),
            QStringLiteral("Library/Caches/JetBrains"),
            QStringLiteral("Indexes and local history for JetBrains IDEs. Indexes are derived from your source."),
            QStringLiteral("Indexes rebuild on the next open. Local History may contain edits that exist nowhere "
                           "else; review it before removing this folder."),
            QStringLiteral("Indexes rebuild from your source the next time a project is opened. It is review rather "
                           "than safe because Local History sits in the same folder and can hold edits that exist "
                           "nowhere else."),
            Regeneration::action(QStringLiteral("Reopen the project")),
            std::nullopt,
            Classification::review,
        },
    };
}

} // namespace

EditorModule::EditorModule() : TableModule(ModuleID::ide, cacheTable()) {}

} // namespace plenwick
