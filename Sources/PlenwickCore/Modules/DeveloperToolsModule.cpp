#include "Modules/DeveloperToolsModule.h"

namespace plenwick {

namespace {

QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("pub"),
            QStringLiteral("Dart / Flutter hosted packages"),
            QStringLiteral(".pub-cache/hosted"),
            QStringLiteral("Packages downloaded by Dart pub. Git checkouts and global activations are excluded."),
            QStringLiteral("Close Dart and Flutter builds first. Packages download again; offline builds may fail "
                           "until then."),
            QStringLiteral("Only the hosted package cache is listed; Git checkouts and global activations are not. "
                           "Every package in it came from a published version."),
            Regeneration::command(QStringLiteral("flutter pub get")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("terraform"),
            QStringLiteral("Terraform provider cache"),
            QStringLiteral(".terraform.d/plugin-cache"),
            QStringLiteral("The conventional shared provider cache. Project state, configuration and credentials are "
                           "excluded."),
            QStringLiteral("Stop Terraform operations first. Providers download on the next initialization. Custom "
                           "cache locations are not scanned."),
            QStringLiteral("Every provider in it is downloaded from a registry. It is review rather than safe because "
                           "a custom cache location elsewhere would not be scanned, so this may not be the whole "
                           "picture."),
            Regeneration::command(QStringLiteral("terraform init")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("hf"),
            QStringLiteral("Hugging Face model cache"),
            QStringLiteral(".cache/huggingface/hub"),
            QStringLiteral("Downloaded Hub models and snapshots. Authentication tokens outside this cache are "
                           "excluded."),
            QStringLiteral("Stop model workloads first. Models may be large, gated or no longer available; review "
                           "before moving this cache to Trash."),
            QStringLiteral("Every model here was downloaded from the Hub, which is normally the way back. It is "
                           "review rather than safe because a model can be gated or withdrawn after you fetched it, "
                           "and then it is not."),
            Regeneration::action(QStringLiteral("Download the required models again using the original model IDs")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("nvm"),
            QStringLiteral("nvm download archives"),
            QStringLiteral(".nvm/.cache/bin"),
            QStringLiteral("Downloaded Node distribution archives. Installed Node versions are excluded."),
            QStringLiteral("Stop nvm installations first. Future installations download the archives again."),
            QStringLiteral("These are the downloaded archives, not the installed Node versions. nvm downloads an "
                           "archive again when a version is installed."),
            Regeneration::action(QStringLiteral("Install the required Node version with nvm")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("mise"),
            QStringLiteral("mise retained downloads"),
            QStringLiteral(".local/share/mise/downloads"),
            QStringLiteral("Installer downloads retained by mise backends. Installed tools and configuration are "
                           "excluded."),
            QStringLiteral("Stop active installations first. Future installs may need to download these archives "
                           "again."),
            QStringLiteral("These are installer downloads mise kept after installing. The installed tools themselves "
                           "are not listed."),
            Regeneration::command(QStringLiteral("mise install")),
            std::nullopt,
            Classification::review,
        },
        {
            QStringLiteral("asdf"),
            QStringLiteral("asdf download archives"),
            QStringLiteral(".asdf/downloads"),
            QStringLiteral("Source archives and tarballs asdf kept after building a version. The installed versions "
                           "in ~/.asdf/installs are not touched."),
            QStringLiteral("Stop active installations first. Reinstalling a version downloads its archive again."),
            QStringLiteral("These are source archives kept after a build, not the installed versions. Reinstalling a "
                           "version downloads its archive again."),
            Regeneration::command(QStringLiteral("asdf install")),
            std::nullopt,
            Classification::review,
        },
    };
}

QList<ProtectedSpec> measuredOnlyTable()
{
    return {
        {
            QStringLiteral("ollama"),
            QStringLiteral("Ollama models"),
            QStringLiteral(".ollama/models"),
            QStringLiteral("Models may include locally created data. Manage individual models using Ollama; direct "
                           "deletion is blocked."),
        },
        {
            QStringLiteral("aws"),
            QStringLiteral("AWS CLI session cache"),
            QStringLiteral(".aws/cli/cache"),
            QStringLiteral("This contains authentication/session material. Plenwick never removes AWS credentials or "
                           "session data."),
        },
    };
}

} // namespace

DeveloperToolsModule::DeveloperToolsModule()
    : TableModule(ModuleID::tools, cacheTable()), measuredOnly(measuredOnlyTable())
{
}

bool DeveloperToolsModule::isPresent(const ScanContext& context) const
{
    return TableModule::isPresent(context) || ProtectedSpec::anyExists(measuredOnly, context);
}

ModuleResult DeveloperToolsModule::scan(const ScanContext& context) const
{
    ModuleResult result = TableModule::scan(context);
    result.items.append(ProtectedSpec::items(measuredOnly, context, id(), ProtectedSpec::Presentation::bare));
    return result;
}

} // namespace plenwick
