/*
 * Tests how XdgApplicationLocator builds its lists of application folders and Flatpak
 * installations from a home folder, the XDG data variables and a folder of installation files. It
 * then answers isInstalled from desktop entries or Flatpak application folders in those places.
 * FixedApplicationLocator answers only from the identifiers it is given.
 */
#include "Platform/ApplicationLocator.h"

#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(ApplicationLocator, FollowsTheXdgDefaults)
{
    // With both variables empty, the user's folders fall back to the home's .local/share, and the
    // system's to /usr/local/share and /usr/share.
    const XdgApplicationLocator locator = XdgApplicationLocator::fromEnvironment("/home/al", {}, {}, {});
    EXPECT_EQ(locator.applicationFolders(),
              QStringList(
                  {"/home/al/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    EXPECT_EQ(locator.flatpakInstallations(), QStringList({"/home/al/.local/share/flatpak", "/var/lib/flatpak"}));
}

TEST(ApplicationLocator, HonoursTheXdgVariablesAndIgnoresRelativeEntries)
{
    // The data folders are split on colons, and empty or relative entries such as "relative/share"
    // are dropped.
    const XdgApplicationLocator locator =
        XdgApplicationLocator::fromEnvironment("/home/al", "/data/me", "/opt/share:relative/share::/usr/share", {});
    EXPECT_EQ(locator.applicationFolders(),
              QStringList({"/data/me/applications", "/opt/share/applications", "/usr/share/applications"}));
    // The home's own Flatpak installation stays first even when the data home is set elsewhere.
    EXPECT_EQ(locator.flatpakInstallations(),
              QStringList({"/home/al/.local/share/flatpak", "/data/me/flatpak", "/var/lib/flatpak"}));

    // A relative data home is ignored, as if unset.
    const XdgApplicationLocator relativeHome = XdgApplicationLocator::fromEnvironment("/home/al", "data/me", {}, {});
    EXPECT_EQ(relativeHome.applicationFolders().first(), "/home/al/.local/share/applications");
}

TEST(ApplicationLocator, ReadsTheSystemsOtherFlatpakInstallations)
{
    testkit::TempHome root;
    // The expected order follows the file names: a-first before extra. Only an unindented "Path="
    // with an absolute value counts, and a trailing slash is dropped.
    root.write("installations.d/extra.conf", "[Installation \"extra\"]\nPath=/mnt/apps/flatpak/\nDisplayName=Extra\n");
    root.write("installations.d/a-first.conf",
               "[Installation \"sd\"]\n  Path = ignored\nPath=relative/place\nPath=/media/sd\n");
    // A file not ending in .conf is never read.
    root.write("installations.d/notes.txt", "Path=/not/a/configuration\n");
    const XdgApplicationLocator locator =
        XdgApplicationLocator::fromEnvironment("/home/al", {}, {}, root.abs("installations.d"));
    EXPECT_EQ(locator.flatpakInstallations(),
              QStringList({"/home/al/.local/share/flatpak", "/var/lib/flatpak", "/media/sd", "/mnt/apps/flatpak"}));

    // An application installed there is installed.
    root.dir("extra/app/io.flat.Paint");
    // A file with no section header still gives its Path.
    root.write("installations.d/z.conf", ("Path=" + root.abs("extra") + "\n").toUtf8());
    EXPECT_TRUE(XdgApplicationLocator::fromEnvironment("/home/al", {}, {}, root.abs("installations.d"))
                    .isInstalled("io.flat.Paint"));
    EXPECT_TRUE(XdgApplicationLocator::configuredInstallations({}).isEmpty());
}

TEST(ApplicationLocator, KnowsDesktopEntriesAndFlatpakApplications)
{
    testkit::TempHome root;
    root.file("user/applications/org.example.Editor.desktop");
    root.file("system/applications/net.sample.Viewer.desktop");
    root.dir("flatpak-user/app/io.flat.Paint/current");
    root.dir("flatpak-system/app/io.flat.System");
    root.file("outside.desktop");
    const XdgApplicationLocator locator({root.abs("user/applications"), root.abs("system/applications")},
                                        {root.abs("flatpak-user"), root.abs("flatpak-system")});
    for (const char* id : {"org.example.Editor", "net.sample.Viewer", "io.flat.Paint", "io.flat.System"})
        EXPECT_TRUE(locator.isInstalled(QString::fromUtf8(id))) << id;
    // Identifiers are matched case by case. Empty, dot and climbing identifiers are refused, even
    // where "../../outside" would reach an existing outside.desktop.
    for (const char* id : {"org.example.Gone", "org.example.editor", "", ".", "..", "../outside", "../../outside"})
        EXPECT_FALSE(locator.isInstalled(QString::fromUtf8(id))) << id;
}

TEST(ApplicationLocator, TheFixedLocatorKnowsWhatItIsGiven)
{
    const FixedApplicationLocator locator({"org.example.Editor"});
    EXPECT_TRUE(locator.isInstalled("org.example.Editor"));
    EXPECT_FALSE(locator.isInstalled("org.example.Other"));
}

} // namespace
} // namespace plenwick
