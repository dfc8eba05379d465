/*
 * Tests FullDiskAccess, which judges access from a list of probes, each a path with the kind of
 * entry expected there. The helper over injects a chosen list through the constructor's provider,
 * and temporary homes supply the paths. Access counts as granted when no probe exists or when an
 * existing probe can be read. report prints one line per probe, then the verdict.
 */
#include "Platform/FullDiskAccess.h"

#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using Probe = FullDiskAccess::Probe;
using Kind = FullDiskAccess::Probe::Kind;

// The lambda captures its own copy of the list, so the instance outlives the caller's list.
FullDiskAccess over(const QList<Probe>& probes)
{
    return FullDiskAccess([probes] { return probes; });
}

TEST(FullDiskAccess, ThisPlatformHasNoProbesAndReadsAsGranted)
{
    EXPECT_TRUE(FullDiskAccess::platformProbes().isEmpty());
    EXPECT_TRUE(FullDiskAccess().isGranted());
    // With no probes, the report is only the empty line before the verdict.
    EXPECT_EQ(FullDiskAccess().report(), QStringLiteral("\nisGranted() = true\n"));
}

TEST(FullDiskAccess, GrantedWhenNoProbeExists)
{
    testkit::TempHome home;
    EXPECT_TRUE(
        over({{Kind::file, home.abs("Library/TCC.db")}, {Kind::directory, home.abs("Library/Mail")}}).isGranted());
}

// Root reads everything, so "cannot be read" is made with the wrong kind of entry: a file probed
// as a folder cannot be listed, a folder probed as a file cannot be read.
TEST(FullDiskAccess, TheFirstReadableProbeDecides)
{
    testkit::TempHome home;
    home.file("Library/Mail", 3);                   // "folder" that cannot be listed
    home.file("Library/Safari/Bookmarks.plist", 0); // empty file: readable
    const QList<Probe> probes{{Kind::directory, home.abs("Library/Mail")},
                              {Kind::file, home.abs("Library/Safari/Bookmarks.plist")}};
    // The folder probe at Mail exists but is denied; the second probe can be read, so access is
    // granted.
    EXPECT_TRUE(over(probes).isGranted());
}

TEST(FullDiskAccess, NotGrantedWhenEveryExistingProbeIsDenied)
{
    testkit::TempHome home;
    home.file("Library/Mail", 3);
    home.dir("Library/TCC.db");
    // Two probes exist, and each is denied by its wrong kind. The absent Cookies probe does not
    // turn the verdict.
    EXPECT_FALSE(over({{Kind::file, home.abs("Library/TCC.db")},
                       {Kind::directory, home.abs("Library/Mail")},
                       {Kind::directory, home.abs("Library/Cookies")}})
                     .isGranted());
}

TEST(FullDiskAccess, ReportsEveryProbeInTheFixedColumns)
{
    testkit::TempHome home;
    home.dir("Library/Messages");
    home.file("Library/Mail", 1);
    home.dir("Library/TCC.db");
    const FullDiskAccess denied = over({{Kind::directory, home.abs("Library/Mail")},
                                        {Kind::file, home.abs("Library/TCC.db")},
                                        {Kind::directory, home.abs("Library/Suggestions")}});
    // The state is padded to ten characters and the kind to six, then the path follows. Only
    // denied lines add an error number.
    EXPECT_EQ(denied.report(),
              QStringLiteral("denied    dir   %1/Library/Mail   POSIX 20\n"
                             "denied    file  %1/Library/TCC.db   POSIX 21\n"
                             "absent    dir   %1/Library/Suggestions\n"
                             "\n"
                             "isGranted() = false\n")
                  .arg(home.path()));

    const FullDiskAccess granted =
        over({{Kind::directory, home.abs("Library/Messages")}, {Kind::file, home.abs("Library/Mail")}});
    EXPECT_EQ(granted.report(),
              QStringLiteral("READABLE  dir   %1/Library/Messages\n"
                             "READABLE  file  %1/Library/Mail\n"
                             "\n"
                             "isGranted() = true\n")
                  .arg(home.path()));
}

TEST(FullDiskAccess, BlockedPathsAreThoseThatExistAndCannotBeListed)
{
    testkit::TempHome home;
    home.dir("lists");
    home.file("refuses", 1);
    // Absent paths are skipped and a folder that lists is fine. That leaves only the file, which
    // cannot be listed.
    EXPECT_EQ(FullDiskAccess::blockedPaths({home.abs("missing"), home.abs("lists"), home.abs("refuses")}),
              QStringList({home.abs("refuses")}));
}

} // namespace
} // namespace plenwick
