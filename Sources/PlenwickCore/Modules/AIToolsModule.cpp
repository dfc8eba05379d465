#include "Modules/AIToolsModule.h"

namespace plenwick {

namespace {

QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("claudeCodeNode"),
            QStringLiteral("Claude Code working caches"),
            QStringLiteral("Library/Caches/claude-cli-nodejs"),
            QStringLiteral("Per-folder caches Claude Code keeps for each directory it has run in."),
            QStringLiteral("Nothing. The next session in a folder writes what it needs again."),
            CacheSpec::commonCacheSentence(),
            Regeneration::automatic(QStringLiteral("Written again the next time Claude Code runs in that folder")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("claudeCodePlugins"),
            QStringLiteral("Claude Code plugin cache"),
            QStringLiteral(".claude/plugins/cache"),
            QStringLiteral("Checkouts of the plugin marketplaces you have installed from, pinned per version. Which "
                           "plugins are installed is recorded outside this folder, in installed_plugins.json, and is "
                           "not affected."),
            QStringLiteral("Installed plugins are fetched again on their next use or update, which needs a network "
                           "connection. Each checkout is a copy of a published repository — there is no work of "
                           "yours inside it."),
            QStringLiteral("What is in it is published elsewhere and pinned per version, and the record of which "
                           "plugins you installed lives outside this folder."),
            Regeneration::action(QStringLiteral(
                "Claude Code downloads the marketplace again when a plugin is next installed or updated")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("codeiumBrowser"),
            QStringLiteral("Codeium browser downloads"),
            QStringLiteral(".codeium/ws-browser"),
            QStringLiteral("A Chromium build and its media libraries, downloaded by Codeium and Windsurf so their "
                           "browser tools have something to drive."),
            QStringLiteral("The browser features download it again the next time they are used. It is a large "
                           "download, so this is worth keeping on a metered connection."),
            QStringLiteral("It is a downloaded browser rather than anything you wrote, and the feature that needs it "
                           "downloads it again."),
            Regeneration::action(QStringLiteral("Downloaded again the next time a browser feature is used")),
            std::nullopt,
            Classification::review,
        },
    };
}

QList<ProtectedSpec> protectedTable()
{
    return {
        {
            QStringLiteral("claudeCodeSessions"),
            QStringLiteral("Claude Code session history"),
            QStringLiteral(".claude/projects"),
            QStringLiteral("The transcripts of your past Claude Code sessions, which is what resuming a conversation "
                           "reads. It is a record of your own work, so Plenwick measures it and never removes it."),
        },
        {
            QStringLiteral("claudeCodeFileHistory"),
            QStringLiteral("Claude Code file history"),
            QStringLiteral(".claude/file-history"),
            QStringLiteral("Snapshots Claude Code keeps so an edit it made can be undone. Removing them would silently "
                           "take the undo with them, so Plenwick leaves them alone."),
        },
    };
}

} // namespace

AIToolsModule::AIToolsModule() : TableModule(ModuleID::ai, cacheTable()), protectedSpecs(protectedTable()) {}

bool AIToolsModule::isPresent(const ScanContext& context) const
{
    return TableModule::isPresent(context) || ProtectedSpec::anyExists(protectedSpecs, context);
}

ModuleResult AIToolsModule::scan(const ScanContext& context) const
{
    ModuleResult result = TableModule::scan(context);
    result.items.append(ProtectedSpec::items(protectedSpecs, context, id(), ProtectedSpec::Presentation::likeCache));
    return result;
}

} // namespace plenwick
