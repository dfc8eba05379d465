#include "Projects/ProjectManifest.h"

#include "Support/PathCodec.h"
#include "Support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace plenwick {

using testkit::TempHome;

struct ManifestCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;
    std::optional<const char*> expected;
};

std::ostream& operator<<(std::ostream& out, const ManifestCase& c)
{
    return out << c.what;
}

class DeclaredName : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(DeclaredName, ReadsTheFirstManifestThatDeclaresAName)
{
    const ManifestCase c = GetParam();
    TempHome home;
    QStringList entries;
    for (const auto& [name, contents] : c.files) {
        home.write(QStringLiteral("p/") + QString::fromUtf8(name), QByteArray(contents));
        entries.append(QString::fromUtf8(name));
    }
    const auto name = ProjectManifest::declaredName(home.abs(QStringLiteral("p")), entries);
    if (c.expected)
        EXPECT_EQ(name, std::optional<QString>(QString::fromUtf8(*c.expected)));
    else
        EXPECT_EQ(name, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredName,
    ::testing::Values(
        ManifestCase{"json before toml",
                     {{"package.json", R"({"name": "web"})"}, {"Cargo.toml", "name = \"core\"\n"}},
                     "web"},
        ManifestCase{"empty json name falls to toml",
                     {{"package.json", R"({"name": ""})"}, {"Cargo.toml", "name = \"core\"\n"}},
                     "core"},
        ManifestCase{"json without name falls to toml",
                     {{"package.json", R"({"version": "1"})"}, {"Cargo.toml", "name = \"core\"\n"}},
                     "core"},
        ManifestCase{"json name not a string", {{"package.json", R"({"name": 3})"}}, std::nullopt},
        ManifestCase{"json top level array", {{"package.json", R"(["name"])"}}, std::nullopt},
        ManifestCase{"broken json", {{"package.json", R"({"name": "x")"}}, std::nullopt},
        ManifestCase{"scoped package", {{"package.json", R"({"name": "@acme/widgets"})"}}, "widgets"},
        ManifestCase{"composer vendor name kept whole",
                     {{"composer.json", R"({"name": "acme/widgets"})"}},
                     "acme/widgets"},
        ManifestCase{"hash cuts json string", {{"package.json", R"({"name": "web#2"})"}}, "web"},
        ManifestCase{"toml comment", {{"Cargo.toml", "[package]\nname = \"engine\" # the core\n"}}, "engine"},
        ManifestCase{"toml dotted key skipped",
                     {{"Cargo.toml", "name.workspace = true\n[package]\nname = 'real'\n"}},
                     "real"},
        ManifestCase{"toml first name of any table",
                     {{"pyproject.toml", "[tool.x]\nname = \"tool\"\n[project]\nname = \"proj\"\n"}},
                     "tool"},
        ManifestCase{"toml empty name ends the file",
                     {{"Cargo.toml", "name = \"\"\nname = \"later\"\n"}},
                     std::nullopt},
        ManifestCase{"toml windows line ends",
                     {{"Cargo.toml", "[package]\r\nname = \"crlf\"\r\nversion = \"1\"\r\n"}},
                     "crlf"},
        ManifestCase{"yaml top level", {{"pubspec.yaml", "description: x\nname: flutter_app\n"}}, "flutter_app"},
        ManifestCase{"yaml indented only", {{"pubspec.yaml", "dependencies:\n  name: nested\n"}}, std::nullopt},
        ManifestCase{"yaml windows line ends", {{"pubspec.yaml", "name: dart_app\r\nversion: 1\r\n"}}, "dart_app"},
        ManifestCase{"swift first match anywhere",
                     {{"Package.swift", "// name: \"fromComment\"\nlet package = Package(name: \"Real\")\n"}},
                     "fromComment"},
        ManifestCase{"swift no match", {{"Package.swift", "let package = Package()\n"}}, std::nullopt},
        ManifestCase{"not in entries is not tried", {}, std::nullopt}));

TEST(ProjectManifestTests, ManifestsAreMatchedByExactFileName)
{
    TempHome home;
    home.write(QStringLiteral("p/Package.json"), R"({"name": "capital"})");
    EXPECT_EQ(ProjectManifest::declaredName(home.abs(QStringLiteral("p")), {QStringLiteral("Package.json")}),
              std::nullopt);
}

TEST(ProjectManifestTests, SizeLimitIsInclusive)
{
    TempHome home;
    const QByteArray head = "{\"name\": \"big\", \"pad\": \"";
    const QByteArray tail = "\"}";
    QByteArray exact = head + QByteArray(int(ProjectManifest::sizeLimit) - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), ProjectManifest::sizeLimit);
    home.write(QStringLiteral("a/package.json"), exact);
    EXPECT_EQ(ProjectManifest::declaredName(home.abs(QStringLiteral("a")), {QStringLiteral("package.json")}),
              QStringLiteral("big"));

    QByteArray over = head + QByteArray(int(ProjectManifest::sizeLimit) + 1 - head.size() - tail.size(), 'x') + tail;
    home.write(QStringLiteral("b/package.json"), over);
    EXPECT_EQ(ProjectManifest::declaredName(home.abs(QStringLiteral("b")), {QStringLiteral("package.json")}),
              std::nullopt);
}

TEST(ProjectManifestTests, InvalidUtf8YieldsNothing)
{
    TempHome home;
    home.write(QStringLiteral("p/Cargo.toml"), QByteArray("name = \"bad\xff\"\n"));
    EXPECT_EQ(ProjectManifest::declaredName(home.abs(QStringLiteral("p")), {QStringLiteral("Cargo.toml")}),
              std::nullopt);
}

TEST(ProjectManifestTests, HostileFilesYieldNothingWithoutHanging)
{
    TempHome home;
    const QString folder = home.dir(QStringLiteral("p"));
    // A FIFO without a writer would block a plain open; a link to /dev/zero never ends;
    // a link to a good manifest is still a link and is not followed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/package.json")).constData(), 0644), 0);
    home.symlink(QStringLiteral("/dev/zero"), QStringLiteral("p/composer.json"));
    home.write(QStringLiteral("elsewhere/Cargo.toml"), "name = \"outside\"\n");
    home.symlink(home.abs(QStringLiteral("elsewhere/Cargo.toml")), QStringLiteral("p/Cargo.toml"));
    // A huge manifest is refused after reading one byte past the limit.
    home.file(QStringLiteral("p/pyproject.toml"), 4 * 1024 * 1024);
    home.write(QStringLiteral("p/pubspec.yaml"), "name: last_resort\n");

    const QStringList entries{QStringLiteral("package.json"), QStringLiteral("composer.json"),
                              QStringLiteral("Cargo.toml"), QStringLiteral("pyproject.toml"),
                              QStringLiteral("pubspec.yaml")};
    EXPECT_EQ(ProjectManifest::declaredName(folder, entries), QStringLiteral("last_resort"));
    EXPECT_EQ(ProjectManifest::read(folder, QStringLiteral("composer.json")), std::nullopt);
}

// Opening some device nodes does something by itself: whatever stands in a manifest's place is
// looked at first, and only a regular file is ever opened.
TEST(ProjectManifestTests, NothingButARegularFileIsEverOpened)
{
    TempHome home;
    const QString folder = home.dir(QStringLiteral("p"));
    const QString fifo = folder + QStringLiteral("/package.json");
    ASSERT_EQ(::mkfifo(PathCodec::encode(fifo).constData(), 0644), 0);
    const QString device = folder + QStringLiteral("/composer.json");
    const bool madeDevice = testkit::makeNullDevice(device);
    if (!madeDevice)
        home.symlink(QStringLiteral("/dev/null"), QStringLiteral("p/composer.json"));
    home.symlink(QStringLiteral("/dev/null"), QStringLiteral("p/Cargo.toml"));
    home.write(QStringLiteral("p/pubspec.yaml"), "name: plain\n");

    const testkit::OpenWatch fifoWatch(fifo);
    const testkit::OpenWatch deviceWatch(device);
    ASSERT_TRUE(fifoWatch.ok());
    const QStringList entries{QStringLiteral("package.json"), QStringLiteral("composer.json"),
                              QStringLiteral("Cargo.toml"), QStringLiteral("pubspec.yaml")};
    EXPECT_EQ(ProjectManifest::declaredName(folder, entries), QStringLiteral("plain"));
    EXPECT_FALSE(fifoWatch.opened());
    if (madeDevice)
        EXPECT_FALSE(deviceWatch.opened());
    else
        GTEST_SKIP() << "this process may not make a device node; the link to /dev/null was still refused";
}

TEST(ProjectManifestTests, CleanRemovesDecoration)
{
    EXPECT_EQ(ProjectManifest::clean(QStringLiteral("  \"name\",  ")), QStringLiteral("name"));
    EXPECT_EQ(ProjectManifest::clean(QStringLiteral("'@scope/pkg' # c")), QStringLiteral("pkg"));
    EXPECT_EQ(ProjectManifest::clean(QStringLiteral("@noslash")), QStringLiteral("@noslash"));
    EXPECT_EQ(ProjectManifest::clean(QStringLiteral(" \"\" ")), std::nullopt);
    EXPECT_EQ(ProjectManifest::clean(QStringLiteral("# only a comment")), std::nullopt);
}

} // namespace plenwick
