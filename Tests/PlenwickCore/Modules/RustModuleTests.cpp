/*
 * Tests that RustModule reports only the cargo registry, as a safe finding. A rustup folder or
 * cargo's bin folder alone marks Rust as installed without producing any finding. The shared
 * fixture helpers check the finding table, and a final test checks the registry finding's title,
 * regeneration command and facts.
 */
#include "Modules/RustModule.h"

#include "Support/ModuleFixture.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Each row holds the finding's identifier, its path relative to home and its expected
// classification.
const QList<testkit::ExpectedFinding> kExpected{
    {"rust.cargoRegistry", ".cargo/registry", Classification::safe},
};

TEST(RustModule, TheCargoRegistryIsASafeDeletion)
{
    testkit::expectFindings(RustModule(), kExpected);
    // An absent or empty registry gives no finding.
    testkit::expectNothingWhenAbsentOrEmpty(RustModule(), kExpected);
}

TEST(RustModule, RustupAloneIsPresentWithoutFindings)
{
    // Each marker gets its own fresh home, and SCOPED_TRACE names whichever marker fails.
    for (const char* marker : {".rustup", ".cargo/bin"}) {
        SCOPED_TRACE(marker);
        testkit::TempHome home;
        home.dir(QString::fromUtf8(marker));
        const ModuleResult result = RustModule().scan(ScanContext::fresh(home.path()));
        EXPECT_TRUE(result.isToolchainInstalled);
        EXPECT_TRUE(result.items.isEmpty());
    }
}

TEST(RustModule, TheRegistryFindingCarriesItsTexts)
{
    testkit::TempHome home;
    home.file(".cargo/registry/cache/crate.crate", 8192);
    const ModuleResult result = RustModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(result.items.size(), 1);
    const CleanupItem& item = result.items[0];
    EXPECT_EQ(item.storedTitle, "Cargo registry");
    EXPECT_EQ(item.explanation.regeneratedBy, Regeneration::command("cargo build"));
    EXPECT_TRUE(item.explanation.storedWhySuggested->startsWith("It is a download cache. "));
    // The registry finding carries exactly two facts.
    EXPECT_EQ(item.explanation.facts.size(), 2);
}

} // namespace
} // namespace plenwick
