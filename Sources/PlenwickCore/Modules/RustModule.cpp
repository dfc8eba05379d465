#include "Modules/RustModule.h"

#include "Modules/ScanContext.h"

namespace plenwick {

namespace {

QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("cargoRegistry"),
            QStringLiteral("Cargo registry"),
            QStringLiteral(".cargo/registry"),
            QStringLiteral("Downloaded and unpacked sources for every crate your Rust projects depend on."),
            QStringLiteral("`cargo build` re-downloads what a project needs. Slower once, per project."),
            QStringLiteral("It is a download cache. Every crate in it is published on the public crate registry and "
                           "is fetched again when a build needs it."),
            Regeneration::command(QStringLiteral("cargo build")),
            std::nullopt,
            Classification::safe,
        },
    };
}

} // namespace

RustModule::RustModule() : TableModule(ModuleID::rust, cacheTable()) {}

bool RustModule::isPresent(const ScanContext& context) const
{
    return TableModule::isPresent(context) || ScanContext::exists(context.path(QStringLiteral(".cargo/bin")))
        || ScanContext::exists(context.path(QStringLiteral(".rustup")));
}

} // namespace plenwick
