// Which copies of a comparison can never be moved to the Trash, and why: the duplicates screen
// shows them unticked with the reason, so that nothing is refused only after the confirmation.
// What copiesThatStay names, the move refuses on its path rules alone; what it leaves out, those
// rules let through.
#include "DuplicateFixture.h"

#include "Support/LanguageOverride.h"
#include "Support/NamesNearMarkers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

const QByteArray kArchive = "PK\x03\x04 an exported archive";

struct StayCase {
    const char* what;
    // The folder holding the pair (relative), and the name of the second copy.
    QString folder;
    QString second;
    std::function<void(DuplicateFixture&, DuplicateReport&, QSet<QString>& protectedPaths)> setUp;
    std::optional<QString> reason; // of the second copy; none when it may go
};

} // namespace

TEST(DuplicateStay, TheCopiesTheMoveWouldAlwaysRefuseAreNamedWithTheirReason)
{
    const auto nothing = [](DuplicateFixture&, DuplicateReport&, QSet<QString>&) {};
    const QList<StayCase> cases{
        {"a copy that may go", "r", "b.ipa", nothing, std::nullopt},
        {"in Downloads", "Downloads/web", "b.ipa", nothing,
         QStringLiteral("Copies inside Downloads always stay where they are.")},
        {"in a protected folder", "r", "b.ipa",
         [](DuplicateFixture& f, DuplicateReport&, QSet<QString>& p) { p = {f.abs("r")}; },
         QStringLiteral("It is inside a protected path: ~/r")},
        {"no export", "r", "b.zip", nothing,
         QStringLiteral("Only .ipa, .apk, .aab and .whl exports can be moved to the Trash.")},
        {"another volume", "r", "b.ipa",
         [](DuplicateFixture&, DuplicateReport& r, QSet<QString>&) {
             r.groups.first().files.last().identity.device ^= 1;
         },
         QStringLiteral("It is on another volume than the home folder.")},
        {"reached through a link", "r", "b.ipa",
         [](DuplicateFixture& f, DuplicateReport& r, QSet<QString>&) {
             f.home.symlink(f.abs("r"), "via");
             r.root = f.home.path();
             r.groups.first().files.last().path = f.abs("via/b.ipa");
         },
         QStringLiteral("It is reached through a link.")},
        {"a path that steps back up", "r", "b.ipa",
         [](DuplicateFixture& f, DuplicateReport& r, QSet<QString>&) {
             f.home.dir("r/sub");
             r.groups.first().files.last().path = f.abs("r/sub/../b.ipa");
         },
         QStringLiteral("It is reached through a link.")},
        {"inside a project", "r", "b.ipa",
         [](DuplicateFixture& f, DuplicateReport&, QSet<QString>&) { f.write("r/pubspec.yaml", "name: x"); },
         QStringLiteral("It is inside a project or a folder Plenwick leaves alone.")},
    };
    for (const StayCase& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageOverride english{QStringLiteral("en")};
        DuplicateFixture f;
        const QString first = f.write(c.folder + QStringLiteral("/a.ipa"), kArchive);
        const QString second = f.write(c.folder + u'/' + c.second, kArchive);
        DuplicateReport report{f.abs(c.folder.section(u'/', 0, 0)),
                               {DuplicateFixture::group({first, second})},
                               {},
                               false};
        QSet<QString> protectedPaths;
        c.setUp(f, report, protectedPaths);
        const SafetyGuard guard(f.home.path(), protectedPaths);
        const QString candidate = report.groups.first().files.last().path;

        const QHash<QString, QString> staying = f.scanner.copiesThatStay(report, guard);
        EXPECT_EQ(staying.contains(candidate), c.reason.has_value());
        if (c.reason) {
            EXPECT_EQ(staying.value(candidate), *c.reason);
        }

        // The move agrees: what stays is refused, what may go goes.
        const Receipt receipt = f.scanner.trash(report, {candidate}, guard, neverCancelled());
        ASSERT_EQ(receipt.entries.size(), 1);
        EXPECT_EQ(receipt.entries.first().method, c.reason ? RemovalMethod::refused : RemovalMethod::trashed);
        EXPECT_EQ(f.moved.isEmpty(), c.reason.has_value());
    }
}

// A copy stays for the project above it exactly when a name near the marker rules makes its
// folder, or the home folder, a project: a bare clone beside the copies, or in the home folder,
// keeps none.
TEST(DuplicateStay, NamesNearTheMarkerRulesKeepACopyOnlyAsTheRuleSays)
{
    for (const NameNearMarkers& near : namesNearMarkers()) {
        for (const QString& holder : {QStringLiteral("r/p"), QString()}) {
            SCOPED_TRACE(describe(near) + (holder.isEmpty() ? " in the home folder" : " beside the copies"));
            LanguageOverride english{QStringLiteral("en")};
            DuplicateFixture f;
            const QString first = f.write(QStringLiteral("r/p/a.ipa"), kArchive);
            const QString second = f.write(QStringLiteral("r/p/b.ipa"), kArchive);
            makeNear(f.home, holder, near);
            const DuplicateReport report{f.abs("r"), {DuplicateFixture::group({first, second})}, {}, false};

            const QHash<QString, QString> staying = f.scanner.copiesThatStay(report, SafetyGuard(f.home.path()));
            if (near.project) {
                EXPECT_EQ(staying.value(second),
                          QStringLiteral("It is inside a project or a folder Plenwick leaves alone."));
            } else {
                EXPECT_FALSE(staying.contains(second));
            }
        }
    }
}

namespace {

// A report of `groups` pairs of identical archives in "Exports", beside `others` entries that are
// no copies: all in "Exports" itself, or each pair in a folder of its own below it.
DuplicateReport exportsOf(DuplicateFixture& f, int groups, int others, bool ownFolders)
{
    for (int i = 0; i < others; ++i)
        f.write(QStringLiteral("Exports/notes-%1.txt").arg(i), "notes");
    DuplicateReport report{f.abs("Exports"), {}, {}, false};
    for (int g = 0; g < groups; ++g) {
        const QString folder = ownFolders ? QStringLiteral("Exports/build-%1").arg(g) : QStringLiteral("Exports");
        const QByteArray content = kArchive + QByteArray::number(g);
        const QString first = f.write(folder + QStringLiteral("/app-%1.apk").arg(g), content);
        const QString second = f.write(folder + QStringLiteral("/app-%1-2.apk").arg(g), content);
        report.groups.append(DuplicateFixture::group({first, second}));
    }
    return report;
}

} // namespace

// Saying which copies stay reads each folder above them once for the report, however many copies
// lie below it: a folder of thousands of entries is not listed once a copy.
TEST(DuplicateStay, EachFolderAboveTheCopiesIsReadOnceForTheReport)
{
    for (const bool ownFolders : {false, true}) {
        for (const bool project : {false, true}) {
            SCOPED_TRACE(std::string(ownFolders ? "each pair in a folder of its own" : "all in one folder")
                         + (project ? ", a project" : ""));
            LanguageOverride english{QStringLiteral("en")};
            DuplicateFixture f;
            const DuplicateReport report = exportsOf(f, 200, 1000, ownFolders);
            if (project)
                f.write("Exports/main.tf", "");
            FolderReads exportsRead(f.abs("Exports"));
            FolderReads homeRead(f.home.path());

            const QHash<QString, QString> staying = f.scanner.copiesThatStay(report, SafetyGuard(f.home.path()));
            EXPECT_EQ(staying.size(), project ? 400 : 0);
            if (project) {
                EXPECT_EQ(staying.value(report.groups.last().files.last().path),
                          QStringLiteral("It is inside a project or a folder Plenwick leaves alone."));
            }
            EXPECT_EQ(exportsRead.count(), 1);
            // Above a project nothing more need be read.
            EXPECT_EQ(homeRead.count(), project ? 0 : 1);
        }
    }
}
