/*
 * Describes AI coding tool storage as rows for TableModule, which finds, measures and turns each
 * row into a finding. It also adds two locations holding the user's own work, which are measured
 * but never offered for removal. The cache rows go to the TableModule base at construction; the
 * protected rows are kept in a member and consulted after the base's presence check and scan. A
 * cache row holds an identifier, a title, a relative location, what the cache holds, what removing
 * it costs, why it may go, how it comes back, an eighth field left unset in every row, and a
 * classification.
 */
#include "Modules/AIToolsModule.h"
#include "Support/TextMarker.h"

namespace plenwick {

namespace {

// Only the first row is in the safe class, because Claude Code rewrites that cache by itself. The
// other two are review, because getting them back takes a network download that the user triggers.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("claudeCodeNode"),
            PLENWICK_TEXT("Claude Code working caches"),
            QStringLiteral("Library/Caches/claude-cli-nodejs"),
            PLENWICK_TEXT("Per-folder caches Claude Code keeps for each directory it has run in."),
            PLENWICK_TEXT("Nothing. The next session in a folder writes what it needs again."),
            CacheSpec::commonCacheSentence(),
            Regeneration::automatic(PLENWICK_TEXT("Written again the next time Claude Code runs in that folder")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("claudeCodePlugins"),
            PLENWICK_TEXT("Claude Code plugin cache"),
            QStringLiteral(".claude/plugins/cache"),
            PLENWICK_TEXT("Checkouts of the plugin marketplaces you have installed from, pinned per version. Which "
                          "plugins are installed is recorded outside this folder, in installed_plugins.json, and is "
                          "not affected."),
            PLENWICK_TEXT("Installed plugins are fetched again on their next use or update, which needs a network "
                          "connection. Each checkout is a copy of a published repository — there is no work of "
                          "yours inside it."),
            PLENWICK_TEXT("What is in it is published elsewhere and pinned per version, and the record of which "
                          "plugins you installed lives outside this folder."),
            Regeneration::action(PLENWICK_TEXT(
                "Claude Code downloads the marketplace again when a plugin is next installed or updated")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("codeiumBrowser"),
            PLENWICK_TEXT("Codeium browser downloads"),
            QStringLiteral(".codeium/ws-browser"),
            PLENWICK_TEXT("A Chromium build and its media libraries, downloaded by Codeium and Windsurf so their "
                          "browser tools have something to drive."),
            PLENWICK_TEXT("The browser features download it again the next time they are used. It is a large "
                          "download, so this is worth keeping on a metered connection."),
            PLENWICK_TEXT("It is a downloaded browser rather than anything you wrote, and the feature that needs it "
                          "downloads it again."),
            Regeneration::action(PLENWICK_TEXT("Downloaded again the next time a browser feature is used")),
            std::nullopt,
            Classification::review,
        },
    };
}

// Protected rows carry only an identifier, a title, a location and a description; they have no
// classification or regeneration, because they are never removed.
QList<ProtectedSpec> protectedTable()
{
    return {
        {
            QStringLiteral("claudeCodeSessions"),
            PLENWICK_TEXT("Claude Code session history"),
            QStringLiteral(".claude/projects"),
            PLENWICK_TEXT("The transcripts of your past Claude Code sessions, which is what resuming a conversation "
                          "reads. It is a record of your own work, so Plenwick measures it and never removes it."),
        },
        {
            QStringLiteral("claudeCodeFileHistory"),
            PLENWICK_TEXT("Claude Code file history"),
            QStringLiteral(".claude/file-history"),
            PLENWICK_TEXT("Snapshots Claude Code keeps so an edit it made can be undone. Removing them would silently "
                          "take the undo with them, so Plenwick leaves them alone."),
        },
    };
}

} // namespace

// The cache table becomes the base's table, and the protected rows are kept here, outside the
// base's scan.
AIToolsModule::AIToolsModule() : TableModule(ModuleID::ai, cacheTable()), protectedSpecs(protectedTable()) {}

bool AIToolsModule::isPresent(const ScanContext& context) const
{
    // Either kind of location makes the module present, so a Mac holding only session history
    // still gets a result.
    return TableModule::isPresent(context) || ProtectedSpec::anyExists(protectedSpecs, context);
}

ModuleResult AIToolsModule::scan(const ScanContext& context) const
{
    // The base result comes first so the cache findings keep table order, and the protected
    // findings follow with the likeCache presentation.
    ModuleResult result = TableModule::scan(context);
    result.items.append(ProtectedSpec::items(protectedSpecs, context, id(), ProtectedSpec::Presentation::likeCache));
    return result;
}

} // namespace plenwick
