/*
 * Describes the Cargo registry as a one-row cache table and widens the presence test, so a machine
 * with Rust installed counts as present before the registry exists. Scanning is the table
 * module's, measuring that single row.
 */
#include "Modules/RustModule.h"

#include "Modules/ScanContext.h"
#include "Support/TextMarker.h"

namespace plenwick {

namespace {

// Called once by the constructor, so the instance keeps this table for its life. The row is
// classed safe because a build fetches every crate in it again.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("cargoRegistry"),
            PLENWICK_TEXT("Cargo registry"),
            QStringLiteral(".cargo/registry"),
            PLENWICK_TEXT("Downloaded and unpacked sources for every crate your Rust projects depend on."),
            PLENWICK_TEXT("`cargo build` re-downloads what a project needs. Slower once, per project."),
            PLENWICK_TEXT("It is a download cache. Every crate in it is published on the public crate registry and "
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
    // The extra folders only affect presence; the table's one row still points at the registry, so
    // a machine with only those folders reports no registry finding.
    return TableModule::isPresent(context) || ScanContext::exists(context.path(QStringLiteral(".cargo/bin")))
        || ScanContext::exists(context.path(QStringLiteral(".rustup")));
}

} // namespace plenwick
