/*
 * Tests HomebrewModule in two parts. A parameterised table covers parseAutoremove, which accepts a
 * dry-run listing only when its header, count and names all agree. Fixture tests cover scan, which
 * offers the download cache, cleared by brew cleanup. When an executable is known, scan also runs
 * autoremove --dry-run and then --cellar, and measures the listed packages' Cellar folders as one
 * review item. A fake brew shell script answers from files written beside it and logs each call,
 * so tests can check which queries ran and in what order. A failed or unusable answer becomes one
 * UnreachableLocation while the cache offer stays.
 */
#include "Modules/HomebrewModule.h"

#include "Cleaning/SafetyGuard.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"
#include "Support/TestKit.h"
#include "Support/QtValues.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

// One parse case: a name gtest prints for the case, the raw brew output, and the expected list, or
// nullopt when the output must be rejected.
struct AutoremoveCase {
    const char* name;
    const char* output;
    std::optional<QStringList> expected;
};

// Lets gtest show a failing case by its name rather than by its raw fields.
std::ostream& operator<<(std::ostream& out, const AutoremoveCase& c)
{
    return out << c.name;
}

class ParseAutoremove : public ::testing::TestWithParam<AutoremoveCase> {};

TEST_P(ParseAutoremove, TrustsOnlyACompleteListOfValidNames)
{
    const AutoremoveCase c = GetParam();
    // Comparing optionals tells a rejected output (nullopt) apart from an accepted empty list, so
    // "nothing to remove" and "could not parse" never pass for each other.
    EXPECT_EQ(HomebrewModule::parseAutoremove(QString::fromUtf8(c.output)), c.expected);
}

// Every Invalid case expects this: the parser gives no list at all, never a partial one.
const std::optional<QStringList> kNoList = std::nullopt;

// Accepted outputs: empty or white-space output means nothing to remove. Otherwise the text after
// the last "Would autoremove" marker gives a count that must equal the number of distinct
// non-empty names. For example, "+2" followed by libfoo and gcc+extra_1, split across \r\n and
// U+2028 breaks, gives two names. Lines before the header are ignored, names are trimmed, and
// tapped names of up to three segments pass.
INSTANTIATE_TEST_SUITE_P(
    Valid, ParseAutoremove,
    ::testing::Values(
        AutoremoveCase{"nothing printed", "", QStringList()},
        AutoremoveCase{"only white space", " \n\t\r\n \n", QStringList()},
        AutoremoveCase{"two names with an empty line between",
                       "==> Would autoremove 2 unneeded formulae:\nlibyaml\n\nopenssl@3\n",
                       QStringList{"libyaml", "openssl@3"}},
        AutoremoveCase{"lines before the header and spaces around names",
                       "Warning: something\n==> Would autoremove 1 unneeded formula:\n  \t python@3.12  \n",
                       QStringList{"python@3.12"}},
        AutoremoveCase{"carriage returns and other line breaks",
                       "==> Would autoremove +2 unneeded formulae:\r\nlibfoo\u2028gcc+extra_1\r\n",
                       QStringList{"libfoo", "gcc+extra_1"}},
        AutoremoveCase{"tapped names of two and three segments",
                       "Would autoremove 2 unneeded formulae:\nhomebrew/core/jq\nvendor/tool-x\n",
                       QStringList{"homebrew/core/jq", "vendor/tool-x"}},
        AutoremoveCase{"the last marker counts", "Would autoremove Would autoremove 1 formula:\nxz\n",
                       QStringList{"xz"}}));

// Rejected outputs: a missing or lower-case header; a count that is zero, negative, not a number,
// beyond 64 bits or unequal to the distinct names; or any name that could act as a path or option:
// four segments, a leading dash or dot, a .. segment, a space, a leading slash, a non-ASCII letter
// or a shell character.
INSTANTIATE_TEST_SUITE_P(
    Invalid, ParseAutoremove,
    ::testing::Values(
        AutoremoveCase{"no header", "Error: Permission denied @ rb_sysopen\n", kNoList},
        AutoremoveCase{"header in another case", "would autoremove 1 formula:\nxz\n", kNoList},
        AutoremoveCase{"fewer names than the count", "Would autoremove 3 unneeded formulae:\na\nb\n", kNoList},
        AutoremoveCase{"more names than the count", "Would autoremove 2 unneeded formulae:\na\nb\nc\n", kNoList},
        AutoremoveCase{"a name listed twice", "Would autoremove 2 unneeded formulae:\na\na\n", kNoList},
        AutoremoveCase{"a count of zero", "Would autoremove 0 unneeded formulae:\n", kNoList},
        AutoremoveCase{"a negative count", "Would autoremove -1 unneeded formulae:\na\n", kNoList},
        AutoremoveCase{"a count that is not a number", "Would autoremove two unneeded formulae:\na\nb\n", kNoList},
        AutoremoveCase{"a count beyond 64 bits", "Would autoremove 99999999999999999999 formulae:\na\n", kNoList},
        AutoremoveCase{"nothing after the marker", "Would autoremove \n", kNoList},
        AutoremoveCase{"four segments", "Would autoremove 1 formula:\na/b/c/d\n", kNoList},
        AutoremoveCase{"a name beginning with a dash", "Would autoremove 1 formula:\n-rf\n", kNoList},
        AutoremoveCase{"a name beginning with a dot", "Would autoremove 1 formula:\n.hidden\n", kNoList},
        AutoremoveCase{"a parent segment", "Would autoremove 1 formula:\ntap/..\n", kNoList},
        AutoremoveCase{"a name with a space", "Would autoremove 1 formula:\nfoo bar\n", kNoList},
        AutoremoveCase{"an absolute name", "Would autoremove 1 formula:\n/etc\n", kNoList},
        AutoremoveCase{"a non-ASCII letter", "Would autoremove 1 formula:\nl\u00e9a\n", kNoList},
        AutoremoveCase{"a shell character", "Would autoremove 1 formula:\na;rm\n", kNoList}));

using testkit::FakeTools;
using testkit::TempHome;

namespace {

const QString kCache = QStringLiteral("Library/Caches/Homebrew");
// The single unreachable entry expected whenever a brew query fails or answers unusably, whichever
// query it was, including a timeout.
const UnreachableLocation kBrewFailed(
    QStringLiteral("brew autoremove --dry-run"), UnreachableLocation::Reason::toolchainNotRunning,
    QStringLiteral("Homebrew could not list unused dependencies. Run brew doctor, then scan again."));

// Item identifiers in result order, so tests check both which items appear and their order.
QStringList ids(const ModuleResult& result)
{
    QStringList out;
    for (const CleanupItem& item : result.items)
        out.append(item.id);
    return out;
}

class HomebrewModuleTest : public ::testing::Test {
protected:
    TempHome home;
    FakeTools tools;
    // Built from this fixture's home; tests that need several homes make their own context.
    ScanContext context = ScanContext::fresh(home.path());

    // A fake brew answering the dry run and the Cellar query with the given outputs and
    // statuses; every call's arguments are appended to "brew.calls".
    void fakeBrew(const QByteArray& dryRun, int dryRunStatus = 0, const QByteArray& cellar = {},
                  int cellarStatus = 0) const
    {
        // The script reads its answers from these files instead of embedding them, so any bytes,
        // including quotes and newlines, pass through unchanged. %1 is the tool folder, %2 and %3
        // the exit statuses.
        writeFile(QStringLiteral("dryrun.out"), dryRun);
        writeFile(QStringLiteral("cellar.out"), cellar);
        const QString dir = tools.path();
        // Any other first argument exits with 64, so an unexpected query gets a nonzero status
        // rather than an empty success.
        tools.add(QStringLiteral("brew"),
                  QStringLiteral("echo \"$*\" >> '%1/brew.calls'\n"
                                 "case \"$1\" in\n"
                                 "  autoremove) cat '%1/dryrun.out'; exit %2 ;;\n"
                                 "  --cellar) cat '%1/cellar.out'; exit %3 ;;\n"
                                 "esac\nexit 64")
                      .arg(dir)
                      .arg(dryRunStatus)
                      .arg(cellarStatus));
    }

    QStringList brewCalls() const
    {
        QFile f(tools.path() + QStringLiteral("/brew.calls"));
        // No log file means brew was never called, which gives an empty list rather than a
        // failure.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each call appended one line of "$*", so a full scan logs e.g. "autoremove --dry-run"
        // then "--cellar".
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    void writeFile(const QString& name, const QByteArray& contents) const
    {
        QFile f(tools.path() + u'/' + name);
        // An ASSERT in a void helper returns only from the helper; the failure is still recorded
        // against the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
    }

    HomebrewModule module(double timeLimit = HomebrewModule::kTimeLimitSeconds) const
    {
        // The runner looks tools up through the fake tools' search path. A small timeLimit lets
        // the hang test end quickly.
        return HomebrewModule(ProcessRunner(tools.searchPath()), timeLimit);
    }

    // Stands for brew --cellar's answer: one absolute path and a newline, pointing into the
    // temporary home.
    QByteArray cellarLine() const { return (home.abs(QStringLiteral("homebrew/Cellar")) + u'\n').toUtf8(); }
};

} // namespace

TEST_F(HomebrewModuleTest, WithoutBrewOrCacheItIsAbsentAndReportsNothing)
{
    // With no brew in the fake tool folder no executable is resolved.
    EXPECT_FALSE(module().executable.has_value());
    EXPECT_FALSE(module().isPresent(context));
    // Absent means no items, no unreachable entries and isToolchainInstalled false.
    EXPECT_EQ(module().scan(context), ModuleResult(ModuleID::homebrew, {}, {}, false));
}

TEST_F(HomebrewModuleTest, CacheWithoutBrewIsOfferedAndNothingIsRun)
{
    home.file(kCache + QStringLiteral("/downloads/abc--wget-1.24.bottle.tar.gz"), 40'000);
    home.file(kCache + QStringLiteral("/wget-1.24.tar.gz"), 20'000);
    home.file(kCache + QStringLiteral("/api/formula.jws.json"), 500'000);
    home.file(kCache + QStringLiteral("/bootsnap/cache"), 500'000);

    // No executable plus a run function that fails the test proves the cache offer alone never
    // starts brew.
    const HomebrewModule brewless(std::nullopt,
                                  [](const QString&, const QStringList&, const ScanContext&) -> ProcessResult {
                                      ADD_FAILURE() << "brew was run";
                                      return {};
                                  });
    EXPECT_TRUE(brewless.isPresent(context));
    const ModuleResult result = brewless.scan(context);

    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.unreachable.isEmpty());
    ASSERT_EQ(ids(result), QStringList{QStringLiteral("homebrew.cache")});
    const CleanupItem& cache = result.items.first();
    const QString folder = home.abs(kCache);
    EXPECT_EQ(cache.classification, Classification::safe);
    EXPECT_EQ(cache.storedTitle, QStringLiteral("Homebrew downloads"));
    EXPECT_EQ(cache.storedDetail, HomePath::display(folder));
    EXPECT_EQ(cache.clears, folder);
    // The cache is removed by brew cleanup --prune=all through /usr/bin/env, not by deleting the
    // folder.
    EXPECT_EQ(cache.removal,
              RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                          {QStringLiteral("brew"), QStringLiteral("cleanup"),
                                           QStringLiteral("--prune=all")}));
    EXPECT_EQ(cache.explanation.regeneratedBy,
              Regeneration::action(QStringLiteral("Homebrew re-downloads when needed")));
    EXPECT_EQ(cache.explanation.facts,
              QList<Fact>{Fact(QStringLiteral("Removed via"), QStringLiteral("brew cleanup --prune=all"))});
    // The two kept entries are left out: only the 60,000 bytes of downloads count.
    EXPECT_GE(cache.measurement.logicalBytes, 60'000u);
    // The api and bootsnap entries hold 1,000,000 bytes between them, so an upper bound of 100,000
    // proves both were excluded.
    EXPECT_LT(cache.measurement.logicalBytes, 100'000u);
}

TEST_F(HomebrewModuleTest, DownloadsNamedWithBytesThatAreNotUtf8AreCountedUnderTheirOwnNames)
{
    // 0xFF and "caf" 0xE9 are not UTF-8; beside them a file really named U+FFFD. Each counts once,
    // by its own bytes, and none stands in for another.
    const QString odd = PathCodec::decode(QByteArray("\xFF"));
    const QString latin = PathCodec::decode(QByteArray("caf\xE9.tar.gz"));
    home.file(kCache + u'/' + odd, 1'000'000);
    home.file(kCache + u'/' + latin, 2'000'000);
    home.file(kCache + QStringLiteral("/\uFFFD"), 4'000);

    const ModuleResult result = HomebrewModule(std::nullopt, {}).scan(context);
    ASSERT_EQ(ids(result), QStringList{QStringLiteral("homebrew.cache")});
    EXPECT_EQ(result.items.first().measurement.fileCount, 3);
    // 1,000,000 + 2,000,000 + 4,000 = 3,004,000: each file counted once, by its logical size.
    EXPECT_EQ(result.items.first().measurement.logicalBytes, 3'004'000u);
    // An empty diagnostics log shows the undecodable names raised no reading problems.
    EXPECT_TRUE(context.diagnostics->entries().isEmpty());
}

TEST_F(HomebrewModuleTest, ACacheHoldingOnlyWhatCleanupKeepsIsNotOffered)
{
    home.file(kCache + QStringLiteral("/api/formula.jws.json"), 500'000);
    home.file(kCache + QStringLiteral("/bootsnap/cache"), 500'000);
    home.file(kCache + QStringLiteral("/.hidden"), 500'000);
    // api, bootsnap and a hidden entry are all left out, so nothing remains to offer; the result
    // still reports the toolchain as installed.
    EXPECT_EQ(HomebrewModule(std::nullopt, {}).scan(context), ModuleResult(ModuleID::homebrew, {}, {}, true));
}

TEST_F(HomebrewModuleTest, NothingToAutoremoveAsksNoCellarAndReportsNoFailure)
{
    // White space alone parses as an empty list, so the Cellar is never asked for, as the call log
    // shows.
    fakeBrew("  \n");
    home.file(kCache + QStringLiteral("/x.tar.gz"), 10'000);
    const ModuleResult result = module().scan(context);
    EXPECT_EQ(ids(result), QStringList{QStringLiteral("homebrew.cache")});
    EXPECT_TRUE(result.unreachable.isEmpty());
    EXPECT_EQ(brewCalls(), QStringList{QStringLiteral("autoremove --dry-run")});
}

TEST_F(HomebrewModuleTest, ListedPackagesAreMeasuredInTheCellarAndOfferedTogether)
{
    // Three names: a plain one, a tapped one whose Cellar folder is its last segment, and one with
    // no folder, which is named but not measured.
    fakeBrew("==> Would autoremove 3 unneeded formulae:\nlibyaml\nvendor/tap/openssl@3\nmissing-one\n", 0,
             cellarLine());
    home.file(QStringLiteral("homebrew/Cellar/libyaml/0.2.5/lib/libyaml.a"), 30'000);
    home.file(QStringLiteral("homebrew/Cellar/openssl@3/3.3.1/lib/libssl.a"), 70'000);
    // If the whole Cellar were measured, this unlisted 900,000-byte package would push the total
    // past the 200,000 upper bound.
    home.file(QStringLiteral("homebrew/Cellar/unlisted/1.0/big"), 900'000);

    const ModuleResult result = module().scan(context);
    EXPECT_EQ(brewCalls(), (QStringList{QStringLiteral("autoremove --dry-run"), QStringLiteral("--cellar")}));
    EXPECT_TRUE(result.unreachable.isEmpty());
    ASSERT_EQ(ids(result), QStringList{QStringLiteral("homebrew.autoremove")});

    const CleanupItem& unused = result.items.first();
    const QString yaml = home.abs(QStringLiteral("homebrew/Cellar/libyaml"));
    const QString ssl = home.abs(QStringLiteral("homebrew/Cellar/openssl@3"));
    EXPECT_EQ(unused.classification, Classification::review);
    // Every listed name appears in the detail and the reinstall command, missing-one included;
    // only the measured paths leave it out.
    EXPECT_EQ(unused.storedDetail, QStringLiteral("libyaml, vendor/tap/openssl@3, missing-one"));
    EXPECT_GE(unused.measurement.logicalBytes, 100'000u);
    EXPECT_LT(unused.measurement.logicalBytes, 200'000u);
    EXPECT_EQ(unused.explanation.regeneratedBy,
              Regeneration::command(QStringLiteral("brew install libyaml vendor/tap/openssl@3 missing-one")));
    EXPECT_EQ(unused.explanation.facts,
              (QList<Fact>{Fact(QStringLiteral("Packages"),
                                QStringLiteral("libyaml, vendor/tap/openssl@3, missing-one")),
                           Fact(QStringLiteral("Measured paths"), yaml + u'\n' + ssl),
                           Fact(QStringLiteral("Removed via"), QStringLiteral("brew autoremove"))}));
    EXPECT_EQ(unused.removal,
              RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                          {QStringLiteral("brew"), QStringLiteral("autoremove")}));
    // brew names no total: its receipt counts what the Cellar lost.
    EXPECT_EQ(unused.clears, home.abs(QStringLiteral("homebrew/Cellar")));
}

// Brew's answer is outside input: a Cellar, or a package folder in it, that leads to "/" or
// anywhere outside Homebrew's prefixes and the home folder is reported, never measured.
TEST_F(HomebrewModuleTest, ACellarOrPackageLeadingOutsideHomebrewIsNeverMeasured)
{
    struct Row {
        const char* what;
        const char* cellarTarget;  // where the Cellar link leads (none: a real folder)
        const char* packageTarget; // where the package folder's link leads (none: a real folder)
        const char* unreachable;   // the path reported, relative to the home
    };
    const Row rows[] = {
        {"a Cellar linked to the root", "/", nullptr, "homebrew/Cellar"},
        {"a Cellar linked to a system folder", "/etc", nullptr, "homebrew/Cellar"},
        {"a package folder linked to the root", nullptr, "/", "homebrew/Cellar/usr"},
        {"a package folder linked outside the home", nullptr, "/usr", "homebrew/Cellar/usr"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row shadows the fixture's home and context with fresh ones so one row's links
        // cannot affect the next. fakeBrew still writes into the shared tool folder, replacing the
        // previous row's answers.
        const TempHome home;
        const ScanContext context = ScanContext::fresh(home.path());
        fakeBrew("==> Would autoremove 2 unneeded formulae:\nusr\nlibyaml\n", 0,
                 (home.abs(QStringLiteral("homebrew/Cellar")) + u'\n').toUtf8());
        if (row.cellarTarget) {
            // The Cellar itself becomes a link to the row's target; no real package folder exists
            // in these rows.
            home.symlink(QString::fromUtf8(row.cellarTarget), QStringLiteral("homebrew/Cellar"));
        } else {
            home.file(QStringLiteral("homebrew/Cellar/libyaml/0.2.5/lib/libyaml.a"), 30'000);
            // libyaml stays a real folder, so the package-link rows still give one item, measured
            // from libyaml alone.
            home.symlink(QString::fromUtf8(row.packageTarget), QStringLiteral("homebrew/Cellar/usr"));
        }
        const ModuleResult result = module().scan(context);
        ASSERT_EQ(result.unreachable.size(), 1);
        EXPECT_EQ(result.unreachable.first().path, home.abs(QString::fromUtf8(row.unreachable)));
        EXPECT_EQ(result.unreachable.first().reason, UnreachableLocation::Reason::toolchainNotRunning);
        // Nothing of the system was measured: at most the one real package folder.
        for (const CleanupItem& item : result.items)
            EXPECT_LT(item.measurement.allocatedBytes, 1'000'000u) << item.id.toStdString();
        if (!row.cellarTarget) {
            ASSERT_EQ(ids(result), QStringList{QStringLiteral("homebrew.autoremove")});
            // facts[1] is Measured paths; it names libyaml only, not the linked usr folder.
            EXPECT_EQ(result.items.first().explanation.facts.at(1),
                      Fact(QStringLiteral("Measured paths"), home.abs(QStringLiteral("homebrew/Cellar/libyaml"))));
        }
    }
}

// Two tapped names with the same short name point at one Cellar folder: it is counted once.
TEST_F(HomebrewModuleTest, TwoNamesForOneCellarFolderCountItOnce)
{
    fakeBrew("Would autoremove 2 unneeded formulae:\nvendor/libyaml\nother/tap/libyaml\n", 0, cellarLine());
    home.file(QStringLiteral("homebrew/Cellar/libyaml/0.2.5/lib/libyaml.a"), 30'000);

    const ModuleResult result = module().scan(context);
    ASSERT_EQ(ids(result), QStringList{QStringLiteral("homebrew.autoremove")});
    const CleanupItem& unused = result.items.first();
    // Counting the one 30,000-byte file twice would reach 60,000; a fileCount of 1 confirms it was
    // counted once.
    EXPECT_GE(unused.measurement.logicalBytes, 30'000u);
    EXPECT_LT(unused.measurement.logicalBytes, 60'000u);
    EXPECT_EQ(unused.measurement.fileCount, 1);
    EXPECT_EQ(unused.storedDetail, QStringLiteral("vendor/libyaml, other/tap/libyaml"));
    EXPECT_EQ(unused.explanation.facts.at(1).storedValue, home.abs(QStringLiteral("homebrew/Cellar/libyaml")));
}

TEST_F(HomebrewModuleTest, ListedPackagesWithoutFoldersGiveNothing)
{
    fakeBrew("Would autoremove 1 unneeded formula:\nlibgone\n", 0, cellarLine());
    home.dir(QStringLiteral("homebrew/Cellar"));
    // A listed package with no Cellar folder gives no item and no failure.
    EXPECT_EQ(module().scan(context), ModuleResult(ModuleID::homebrew, {}, {}, true));
}

TEST_F(HomebrewModuleTest, AnUnusableAnswerFromBrewIsReportedAndKeepsTheCacheOffer)
{
    struct Case {
        const char* name;
        QByteArray dryRun;
        int dryRunStatus;
        QByteArray cellar;
        int cellarStatus;
    };
    const QByteArray list = "Would autoremove 1 unneeded formula:\nlibyaml\n";
    const QByteArray cellar = cellarLine();
    // Each case makes one query fail or answer unusably. The dry run either exits nonzero or gives
    // a listing the parser rejects. Or the Cellar answer is relative, spread over two lines, a
    // folder other than a Cellar, or the root.
    const Case cases[] = {
        {"dry run exits 1", list, 1, cellar, 0},
        {"dry run without a header", "Error: No such keg\n", 0, cellar, 0},
        {"dry run with too few names", "Would autoremove 2 unneeded formulae:\nlibyaml\n", 0, cellar, 0},
        {"dry run with an unsafe name", "Would autoremove 1 unneeded formula:\n../../etc\n", 0, cellar, 0},
        {"cellar query exits 1", list, 0, cellar, 1},
        {"relative cellar", list, 0, "homebrew/Cellar\n", 0},
        {"cellar on two lines", list, 0, "/opt/homebrew/Cellar\n/usr/local/Cellar\n", 0},
        {"cellar in another folder", list, 0, "/opt/homebrew/lib\n", 0},
        {"cellar root", list, 0, "/\n", 0},
    };
    // The package folder and cache file are shared by every case; each iteration only rewrites the
    // fake brew's answers and statuses.
    home.file(QStringLiteral("homebrew/Cellar/libyaml/lib/libyaml.a"), 30'000);
    home.file(kCache + QStringLiteral("/x.tar.gz"), 10'000);
    for (const Case& c : cases) {
        fakeBrew(c.dryRun, c.dryRunStatus, c.cellar, c.cellarStatus);
        const ModuleResult result = module().scan(context);
        EXPECT_EQ(ids(result), QStringList{QStringLiteral("homebrew.cache")}) << c.name;
        EXPECT_EQ(result.unreachable, QList<UnreachableLocation>{kBrewFailed}) << c.name;
        EXPECT_TRUE(result.isToolchainInstalled) << c.name;
    }
}

TEST_F(HomebrewModuleTest, ACellarPathWithATrailingSlashIsAccepted)
{
    // The trailing slash must not reach the measured path: it comes out as libyaml directly under
    // Cellar.
    fakeBrew("Would autoremove 1 unneeded formula:\nlibyaml\n", 0,
             (home.abs(QStringLiteral("homebrew/Cellar/")) + u'\n').toUtf8());
    home.file(QStringLiteral("homebrew/Cellar/libyaml/lib/libyaml.a"), 30'000);
    const ModuleResult result = module().scan(context);
    ASSERT_EQ(ids(result), QStringList{QStringLiteral("homebrew.autoremove")});
    EXPECT_EQ(result.items.first().explanation.facts.at(1).storedValue,
              home.abs(QStringLiteral("homebrew/Cellar/libyaml")));
}

TEST_F(HomebrewModuleTest, ABrewThatHangsIsStoppedAtTheTimeLimitAndReported)
{
    // The script never answers; with a 0.2-second limit the dry run is stopped and reported, and
    // with no cache there are no items.
    tools.add(QStringLiteral("brew"), QStringLiteral("sleep 30"));
    EXPECT_EQ(module(0.2).scan(context), ModuleResult(ModuleID::homebrew, {}, {kBrewFailed}, true));
}

TEST_F(HomebrewModuleTest, EveryQueryGoesThroughTheInjectedRunFunction)
{
    QList<QStringList> calls;
    // The injected function replaces the process runner. It records the executable and arguments
    // and answers autoremove with a one-item list. Any other query gets a Cellar path under the
    // home.
    const HomebrewModule
        injected(QStringLiteral("/opt/homebrew/bin/brew"),
                 [&](const QString& executable, const QStringList& arguments, const ScanContext&) {
                     calls.append(QStringList{executable} + arguments);
                     if (arguments.first() == QLatin1String("autoremove"))
                         return ProcessResult{0, QStringLiteral("Would autoremove 1 formula:\nxz\n"), {}, {}};
                     return ProcessResult{0, home.abs(QStringLiteral("Cellar")), {}, {}};
                 });
    home.file(QStringLiteral("Cellar/xz/5.6/bin/xz"), 10'000);
    const ModuleResult result = injected.scan(context);
    // The executable is passed through as given, and the dry run comes before the Cellar query.
    EXPECT_EQ(calls,
              (QList<QStringList>{{QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("autoremove"),
                                   QStringLiteral("--dry-run")},
                                  {QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("--cellar")}}));
    EXPECT_EQ(ids(result), QStringList{QStringLiteral("homebrew.autoremove")});
}

TEST_F(HomebrewModuleTest, CancellingDuringTheDryRunReportsNoFailureAndKeepsTheCacheOffer)
{
    const auto flag = CancellationFlag::make();
    const ScanContext cancellable = ScanContext::fresh(home.path(), flag->checker());
    home.file(kCache + QStringLiteral("/x.tar.gz"), 10'000);
    // Cancellation arrives during the first query, as a thrown ProcessError with the flag already
    // set.
    const HomebrewModule injected(QStringLiteral("/opt/homebrew/bin/brew"),
                                  [&](const QString&, const QStringList&, const ScanContext&) -> ProcessResult {
                                      flag->cancel();
                                      throw ProcessError::cancelled();
                                  });
    const ModuleResult result = injected.scan(cancellable);
    EXPECT_EQ(ids(result), QStringList{QStringLiteral("homebrew.cache")});
    // A cancelled query is not reported as a brew failure, so no unreachable entry is added.
    EXPECT_TRUE(result.unreachable.isEmpty());
}

TEST_F(HomebrewModuleTest, BothRemovalCommandsAreApprovedByTheSafetyGuard)
{
    fakeBrew("Would autoremove 1 unneeded formula:\nlibyaml\n", 0, cellarLine());
    home.file(QStringLiteral("homebrew/Cellar/libyaml/lib/libyaml.a"), 30'000);
    home.file(kCache + QStringLiteral("/x.tar.gz"), 10'000);
    const ModuleResult result = module().scan(context);
    // The cache item comes before the autoremove item.
    ASSERT_EQ(ids(result), (QStringList{QStringLiteral("homebrew.cache"), QStringLiteral("homebrew.autoremove")}));
    // The guard is rooted at the temporary home and judges each item's removal; here both are
    // commands run through /usr/bin/env.
    const SafetyGuard guard(home.path());
    for (const CleanupItem& item : result.items) {
        const SafetyVerdict verdict = guard.verdict(item);
        EXPECT_TRUE(verdict.isAllowed()) << item.id.toStdString() << ": "
                                         << verdict.reason().value_or(QString()).toStdString();
    }
}

} // namespace plenwick
