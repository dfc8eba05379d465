/*
 * Supplies two tables for the developer tools group. The cache table goes to the `TableModule`
 * base, which performs the presence test and scan for those rows. The measured-only table is kept
 * as `ProtectedSpec` rows, and `isPresent` and `scan` each add it after the base's work. The
 * constructor builds both tables once, so later scans only read them.
 */
#include "Modules/DeveloperToolsModule.h"
#include "Support/TextMarker.h"

namespace plenwick {

namespace {

// Each row fills `CacheSpec` fields in declaration order: key, title, relative path, the three
// explanation sentences, regeneration, command and class. No row here has a command, so every
// finding from this table is removed by deleting its places. Every row is set to review. The keys
// become identifiers such as "<module>.pub" through `CacheSpec::identifier`.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("pub"),
            PLENWICK_TEXT("Dart / Flutter hosted packages"),
            QStringLiteral(".pub-cache/hosted"),
            PLENWICK_TEXT("Packages downloaded by Dart pub. Git checkouts and global activations are excluded."),
            PLENWICK_TEXT("Close Dart and Flutter builds first. Packages download again; offline builds may fail "
                          "until then."),
            PLENWICK_TEXT("Only the hosted package cache is listed; Git checkouts and global activations are not. "
                          "Every package in it came from a published version."),
            Regeneration::command(QStringLiteral("flutter pub get")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("terraform"),
            PLENWICK_TEXT("Terraform provider cache"),
            QStringLiteral(".terraform.d/plugin-cache"),
            PLENWICK_TEXT("The conventional shared provider cache. Project state, configuration and credentials are "
                          "excluded."),
            PLENWICK_TEXT("Stop Terraform operations first. Providers download on the next initialization. Custom "
                          "cache locations are not scanned."),
            PLENWICK_TEXT("Every provider in it is downloaded from a registry. It is review rather than safe because "
                          "a custom cache location elsewhere would not be scanned, so this may not be the whole "
                          "picture."),
            Regeneration::command(QStringLiteral("terraform init")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("hf"),
            PLENWICK_TEXT("Hugging Face model cache"),
            QStringLiteral(".cache/huggingface/hub"),
            PLENWICK_TEXT("Downloaded Hub models and snapshots. Authentication tokens outside this cache are "
                          "excluded."),
            PLENWICK_TEXT("Stop model workloads first. Models may be large, gated or no longer available; review "
                          "before moving this cache to Trash."),
            PLENWICK_TEXT("Every model here was downloaded from the Hub, which is normally the way back. It is "
                          "review rather than safe because a model can be gated or withdrawn after you fetched it, "
                          "and then it is not."),
            Regeneration::action(PLENWICK_TEXT("Download the required models again using the original model IDs")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("nvm"),
            QStringLiteral("nvm download archives"),
            QStringLiteral(".nvm/.cache/bin"),
            PLENWICK_TEXT("Downloaded Node distribution archives. Installed Node versions are excluded."),
            PLENWICK_TEXT("Stop nvm installations first. Future installations download the archives again."),
            PLENWICK_TEXT("These are the downloaded archives, not the installed Node versions. nvm downloads an "
                          "archive again when a version is installed."),
            Regeneration::action(PLENWICK_TEXT("Install the required Node version with nvm")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("mise"),
            QStringLiteral("mise retained downloads"),
            QStringLiteral(".local/share/mise/downloads"),
            PLENWICK_TEXT("Installer downloads retained by mise backends. Installed tools and configuration are "
                          "excluded."),
            PLENWICK_TEXT("Stop active installations first. Future installs may need to download these archives "
                          "again."),
            PLENWICK_TEXT("These are installer downloads mise kept after installing. The installed tools themselves "
                          "are not listed."),
            Regeneration::command(QStringLiteral("mise install")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("asdf"),
            QStringLiteral("asdf download archives"),
            QStringLiteral(".asdf/downloads"),
            PLENWICK_TEXT("Source archives and tarballs asdf kept after building a version. The installed versions "
                          "in ~/.asdf/installs are not touched."),
            PLENWICK_TEXT("Stop active installations first. Reinstalling a version downloads its archive again."),
            PLENWICK_TEXT("These are source archives kept after a build, not the installed versions. Reinstalling a "
                          "version downloads its archive again."),
            Regeneration::command(QStringLiteral("asdf install")),
            std::nullopt,
            Classification::review,
        },
    };
}

// Each row is a key, a title, a relative path under the home folder and one note, filled in the
// order of `ProtectedSpec`'s fields. These places are only measured and shown, not removed by this
// module.
QList<ProtectedSpec> measuredOnlyTable()
{
    return {
        {
            QStringLiteral("ollama"),
            PLENWICK_TEXT("Ollama models"),
            QStringLiteral(".ollama/models"),
            PLENWICK_TEXT("Models may include locally created data. Manage individual models using Ollama; direct "
                          "deletion is blocked."),
        },
        {
            QStringLiteral("aws"),
            PLENWICK_TEXT("AWS CLI session cache"),
            QStringLiteral(".aws/cli/cache"),
            PLENWICK_TEXT("This contains authentication/session material. Plenwick never removes AWS credentials or "
                          "session data."),
        },
    };
}

} // namespace

// The base receives the module's identifier together with the cache table. As a result, findings
// from both tables are filed under the same module.
DeveloperToolsModule::DeveloperToolsModule()
    : TableModule(ModuleID::tools, cacheTable()), measuredOnly(measuredOnlyTable())
{
}

bool DeveloperToolsModule::isPresent(const ScanContext& context) const
{
    // Because `||` short-circuits, the measured-only locations are probed only when no place of
    // any cache row exists.
    return TableModule::isPresent(context) || ProtectedSpec::anyExists(measuredOnly, context);
}

ModuleResult DeveloperToolsModule::scan(const ScanContext& context) const
{
    // The base result keeps whatever presence flag and other fields it set. This override changes
    // only its item list.
    ModuleResult result = TableModule::scan(context);
    // The measured-only findings are appended after the table findings, using the bare
    // presentation. They are added whatever the base scan returned.
    result.items.append(ProtectedSpec::items(measuredOnly, context, id(), ProtectedSpec::Presentation::bare));
    return result;
}

} // namespace plenwick
