/*
 * Lists three editor cache folders as table rows and hands them to TableModule under the IDE
 * module ID. Each row carries a key, a title, a relative folder path, three offer texts, what
 * rebuilds the folder, and a classification.
 */
#include "Modules/EditorModule.h"
#include "Support/TextMarker.h"

namespace plenwick {

namespace {

// Builds a fresh list on each call; the constructor below is its only caller in this file.
QList<CacheSpec> cacheTable()
{
    // Rows are filled by position, so values must follow CacheSpec's member order: swapped strings
    // would still compile but show the wrong text. The VS Code and Cursor rows share the common
    // cache sentence, while JetBrains writes its own to explain its review class.
    return {
        {
            QStringLiteral("vscode"),
            PLENWICK_TEXT("VS Code caches"),
            QStringLiteral("Library/Application Support/Code/CachedData"),
            PLENWICK_TEXT("Compiled extension and workspace data VS Code caches between launches."),
            PLENWICK_TEXT("VS Code rebuilds it on the next launch. The first window opens a little slower."),
            CacheSpec::commonCacheSentence(),
            Regeneration::action(PLENWICK_TEXT("Relaunch VS Code")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("cursor"),
            PLENWICK_TEXT("Cursor caches"),
            QStringLiteral("Library/Application Support/Cursor/CachedData"),
            PLENWICK_TEXT("Cursor's cached extension and workspace data."),
            PLENWICK_TEXT("Rebuilt on the next launch."),
            CacheSpec::commonCacheSentence(),
            Regeneration::action(PLENWICK_TEXT("Relaunch Cursor")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("jetbrains"),
            PLENWICK_TEXT("JetBrains caches"),
            QStringLiteral("Library/Caches/JetBrains"),
            PLENWICK_TEXT("Indexes and local history for JetBrains IDEs. Indexes are derived from your source."),
            PLENWICK_TEXT("Indexes rebuild on the next open. Local History may contain edits that exist nowhere "
                          "else; review it before removing this folder."),
            PLENWICK_TEXT("Indexes rebuild from your source the next time a project is opened. It is review rather "
                          "than safe because Local History sits in the same folder and can hold edits that exist "
                          "nowhere else."),
            Regeneration::action(PLENWICK_TEXT("Reopen the project")),
            std::nullopt,
            Classification::review,
        },
    };
}

} // namespace

// Adding an editor needs only a new row in cacheTable.
EditorModule::EditorModule() : TableModule(ModuleID::ide, cacheTable()) {}

} // namespace plenwick
