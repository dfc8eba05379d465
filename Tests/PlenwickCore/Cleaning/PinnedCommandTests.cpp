#include "Cleaning/PinnedCommand.h"

#include "Cleaning/Cleaner.h"
#include "Cleaning/SafetyGuard.h"
#include "Modules/DockerModule.h"
#include "Modules/GoModule.h"
#include "Modules/HomebrewModule.h"
#include "Modules/NodeModule.h"
#include "Modules/PythonModule.h"
#include "Support/Findings.h"
#include "Support/LanguageOverride.h"
#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/StandInEngine.h"
#include "Support/StandInTools.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include <unistd.h>

namespace plenwick {

using testkit::exists;
using testkit::s;
using testkit::StandIn;
using testkit::TempHome;

namespace {

CleanupItem command(const QString& executable, const QStringList& arguments, const std::optional<QString>& actsOn,
                    const std::optional<QString>& clears = std::nullopt)
{
    CleanupItem item = testkit::finding(s("tools.command"), ModuleID::tools, Classification::safe, 4096,
                                        RemovalStrategy::runCommand(executable, arguments));
    item.actsOn = actsOn;
    item.clears = clears;
    return item;
}

} // namespace

// Each tool is held to its place in the way it ranks above its own configuration files, and asked
// where it would act under the same pin where it can say so.
TEST(PinnedCommand, EachToolIsHeldToItsPlaceItsOwnWay)
{
    const QString h = s("/home/ada");
    const struct Case {
        const char* what;
        CleanupItem item;
        QString program;
        QStringList arguments;
        QStringList variables;
        std::optional<QStringList> question;
    } cases[] = {
        {"npm",
         command(s("/usr/bin/env"), {s("npm"), s("cache"), s("clean"), s("--force")}, h + s("/.npm"),
                 h + s("/.npm/_cacache")),
         s("npm"),
         {s("cache"), s("clean"), s("--force"), s("--cache"), h + s("/.npm")},
         {},
         QStringList{s("config"), s("get"), s("cache"), s("--cache"), h + s("/.npm")}},
        {"pnpm",
         command(s("/usr/bin/env"), {s("pnpm"), s("store"), s("prune")}, h + s("/.pnpm-store")),
         s("pnpm"),
         {s("store"), s("prune"), s("--store-dir"), h + s("/.pnpm-store")},
         {},
         QStringList{s("store"), s("path"), s("--store-dir"), h + s("/.pnpm-store")}},
        {"uv",
         command(s("/usr/bin/env"), {s("uv"), s("cache"), s("clean")}, h + s("/.cache/uv"), h + s("/.cache/uv")),
         s("uv"),
         {s("cache"), s("clean"), s("--cache-dir"), h + s("/.cache/uv"), s("--no-config")},
         {s("UV_NO_CONFIG=1")},
         QStringList{s("cache"), s("dir"), s("--cache-dir"), h + s("/.cache/uv"), s("--no-config")}},
        {"go",
         command(s("/usr/bin/env"), {s("go"), s("clean"), s("-modcache")}, h + s("/go/pkg/mod"), h + s("/go/pkg/mod")),
         s("go"),
         {s("clean"), s("-modcache")},
         {s("GOMODCACHE=") + h + s("/go/pkg/mod"), s("GOENV=off"), s("GOTOOLCHAIN=local"), s("GOFLAGS=")},
         QStringList{s("env"), s("GOMODCACHE")}},
        {"brew cleanup",
         command(s("/usr/bin/env"), {s("brew"), s("cleanup"), s("--prune=all")}, h + s("/.cache/Homebrew")),
         s("brew"),
         {s("cleanup"), s("--prune=all")},
         {s("HOMEBREW_CACHE=") + h + s("/.cache/Homebrew")},
         QStringList{s("--cache")}},
        {"brew autoremove",
         command(s("/usr/bin/env"), {s("brew"), s("autoremove")}, s("/home/linuxbrew/.linuxbrew/Cellar")),
         s("brew"),
         {s("autoremove")},
         {},
         QStringList{s("--cellar")}},
        {"docker's build cache, through its builder plugin",
         command(s("docker"), {s("builder"), s("prune"), s("-af")}, s("/var/run/docker.sock")),
         s("docker"),
         {s("--host"), s("unix:///var/run/docker.sock"), s("builder"), s("prune"), s("-af")},
         {s("BUILDX_BUILDER=default")},
         std::nullopt},
        {"docker's images",
         command(s("docker"), {s("image"), s("prune"), s("-a"), s("-f")}, s("/var/run/docker.sock")),
         s("docker"),
         {s("--host"), s("unix:///var/run/docker.sock"), s("image"), s("prune"), s("-a"), s("-f")},
         {},
         std::nullopt},
        {"simctl",
         command(s("/usr/bin/xcrun"), {s("simctl"), s("delete"), s("unavailable")},
                 h + s("/Library/Developer/CoreSimulator/Devices")),
         s("/usr/bin/xcrun"),
         {s("simctl"), s("--set"), h + s("/Library/Developer/CoreSimulator/Devices"), s("delete"), s("unavailable")},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto pinned = PinnedCommand::forFinding(c.item);
        ASSERT_TRUE(std::holds_alternative<PinnedCommand>(pinned)) << c.what;
        const PinnedCommand& p = std::get<PinnedCommand>(pinned);
        EXPECT_EQ(p.program, c.program) << c.what;
        EXPECT_EQ(p.arguments, c.arguments) << c.what;
        EXPECT_EQ(p.variables, c.variables) << c.what;
        EXPECT_EQ(p.question, c.question) << c.what;
        EXPECT_EQ(p.place, *c.item.actsOn) << c.what;
        // The guard approves each, the place being the tool's own.
        EXPECT_TRUE(SafetyGuard(h).verdictForPinned(p).isAllowed()) << c.what;
    }
}

TEST(PinnedCommand, WithoutAPlaceOrAWayToHoldTheToolNothingRuns)
{
    testkit::LanguageOverride english{s("en")};
    const QString h = s("/home/ada");
    const QString cannotHold = s("Plenwick cannot hold %1 to the place it measured, so it did not run it.");
    const struct {
        const char* what;
        CleanupItem item;
        QString reason;
    } cases[] = {
        {"no place", command(s("/usr/bin/env"), {s("npm"), s("cache"), s("clean"), s("--force")}, std::nullopt),
         cannotHold.arg(s("npm"))},
        {"a relative place", command(s("npm"), {s("cache"), s("clean"), s("--force")}, s(".npm")),
         cannotHold.arg(s("npm"))},
        {"measured outside the place it acts on",
         command(s("npm"), {s("cache"), s("clean"), s("--force")}, h + s("/.npm"), h + s("/.cache/npm")),
         cannotHold.arg(s("npm"))},
        {"a tool with no pin", command(s("pod"), {s("cache"), s("clean"), s("--all")}, h + s("/.cocoapods")),
         cannotHold.arg(s("pod"))},
        {"env with nothing to run", command(s("/usr/bin/env"), {}, h + s("/.npm")), cannotHold.arg(s("/usr/bin/env"))},
    };
    for (const auto& c : cases) {
        const auto pinned = PinnedCommand::forFinding(c.item);
        ASSERT_TRUE(std::holds_alternative<SafetyVerdict>(pinned)) << c.what;
        EXPECT_EQ(std::get<SafetyVerdict>(pinned).reason(), std::optional<QString>(c.reason)) << c.what;
    }
    // Held to a place that is not the tool's own, the guard refuses it.
    const auto elsewhere =
        PinnedCommand::forFinding(command(s("npm"), {s("cache"), s("clean"), s("--force")}, h + s("/mirror")));
    EXPECT_EQ(SafetyGuard(h).verdictForPinned(std::get<PinnedCommand>(elsewhere)).reason(),
              std::optional<QString>(
                  s("npm would act on /home/ada/mirror, which is not a place of its own Plenwick may clean")));
}

TEST(PinnedCommand, TheToolsAnswerMustNameThePlace)
{
    TempHome home;
    const QString store = home.dir(s("store"));
    home.symlink(store, s("store-link"));
    PinnedCommand pnpm;
    pnpm.tool = s("pnpm");
    pnpm.place = store;
    PinnedCommand npm = pnpm;
    npm.tool = s("npm");
    const struct {
        const PinnedCommand* pinned;
        QString answer;
        bool names;
    } cases[] = {
        {&npm, store + u'\n', true},
        {&npm, s("  ") + store + s("/\n"), true},
        {&npm, home.abs(s("store-link")), true},
        {&npm, home.abs(s("elsewhere")), false},
        {&npm, store + s("/v3"), false},
        {&npm, s("store"), false},
        {&npm, store + u'\n' + store, false},
        {&npm, QString(), false},
        {&pnpm, store + s("/v3\n"), true},
        {&pnpm, store + s("/v10"), true},
        {&pnpm, store + s("/other"), false},
        {&pnpm, home.abs(s("elsewhere/v3")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pinned->answerNames(c.answer), c.names)
            << c.pinned->tool.toStdString() << ": " << c.answer.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Through the cleaner, with stand-ins that read their configuration the way the real tools do.

namespace {

class PinnedRemoval : public ::testing::Test {
public:
    PinnedRemoval()
    {
        cleaner.run = [this](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                             const CancellationTest& isCancelled, const QStringList& variables) {
            return ProcessRunner(tools.searchPath())
                .run(executable, arguments, 20, isCancelled, phrases, ProcessRunner::removalCommandVariables(),
                     variables);
        };
    }

    // The scan reads this system's places (~/.cache and the like), with no base moved.
    ScanContext context() const
    {
        return ScanContext::fresh(HomeLocations::fromEnvironment(home.path(), QProcessEnvironment()));
    }

    testkit::LanguageOverride english{s("en")};
    TempHome home;
    // The tools read their configuration under HOME.
    testkit::VariableScope homeVariable{"HOME", QFile::encodeName(home.path())};
    testkit::VariableScope noConfigHome{"XDG_CONFIG_HOME", QByteArray()};
    testkit::FakeTools tools;
    Cleaner cleaner;
};

// One tool: where the scan measured it, how its configuration sends it elsewhere, and the finding
// its module makes.
struct ToolCase {
    const char* name;
    const char* tool;
    const char* measured;   // a file inside the place the scan measures
    const char* configured; // a file inside the place the configuration names
    std::function<void(const TempHome&)> configure;
    std::function<CleanupItem(const PinnedRemoval&, const ScanContext&)> find;
    // The configuration outranks anything the tool can be given (a brew.env): the command is
    // refused rather than run.
    bool configurationWins = false;
    // An older release of the tool lets its configuration file outrank the pin (brew has none:
    // its brew.env outranks every variable in every release).
    bool hasReleaseIgnoringThePin = true;
};

std::ostream& operator<<(std::ostream& out, const ToolCase& c)
{
    return out << c.name;
}

CleanupItem moduleFinding(const ModuleResult& result, const char* id)
{
    const CleanupItem* found = testkit::finding(result, QString::fromUtf8(id));
    return found ? *found : CleanupItem();
}

class ToolPin : public PinnedRemoval, public ::testing::WithParamInterface<ToolCase> {
protected:
    void SetUp() override
    {
        const ToolCase& c = GetParam();
        measured = home.file(QString::fromUtf8(c.measured), 20'000);
        configured = home.file(QString::fromUtf8(c.configured), 20'000);
        c.configure(home);
    }
    void TearDown() override { qunsetenv("HOMEBREW_CACHE"); }
    CleanupItem finding() { return GetParam().find(*this, context()); }

    QString measured;
    QString configured;
};

} // namespace

// With the tool's own configuration sending it to another folder the user protected, the command
// still empties only the place the scan measured; the receipt counts what that place lost.
TEST_P(ToolPin, ThePinnedPlaceIsUsedAndTheConfigurationIgnored)
{
    const ToolCase& c = GetParam();
    testkit::addStandIn(tools, QString::fromUtf8(c.tool));
    const CleanupItem item = finding();
    ASSERT_TRUE(item.removal.isCommand()) << "the module made no finding";
    const SafetyGuard guard(home.path(), {home.abs(s("mirror"))});
    const Receipt receipt = cleaner.clean({item}, guard, false);
    ASSERT_EQ(receipt.entries.size(), 1);
    const ReceiptEntry& entry = receipt.entries.first();
    EXPECT_TRUE(exists(configured)) << "the command acted where the configuration pointed";
    if (c.configurationWins) {
        EXPECT_EQ(entry.method, RemovalMethod::refused);
        EXPECT_TRUE(entry.note.value_or(QString()).contains(s("~/mirror")))
            << entry.note.value_or(QString()).toStdString();
        EXPECT_TRUE(exists(measured));
        return;
    }
    EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
    EXPECT_FALSE(exists(measured));
    if (item.clears) {
        EXPECT_GE(entry.bytes, 20'000u);
    }
}

// A tool that does not honour the pin (an old release reading its file last; for brew, a brew.env,
// which outranks every variable) says so when asked where it would act: nothing runs, nothing goes
// anywhere, and the note names where it would act.
TEST_P(ToolPin, AToolThatWouldActElsewhereIsRefused)
{
    const ToolCase& c = GetParam();
    if (c.hasReleaseIgnoringThePin) {
        testkit::addStandIn(tools, QString::fromUtf8(c.tool), StandIn::ignoresPin);
    } else {
        testkit::addStandIn(tools, QString::fromUtf8(c.tool));
        home.write(s(".homebrew/brew.env"), "HOMEBREW_CACHE=" + QFile::encodeName(home.abs(s("mirror"))) + "\n");
    }
    const CleanupItem item = finding();
    ASSERT_TRUE(item.removal.isCommand());
    for (const bool protectsMirror : {false, true}) {
        SCOPED_TRACE(protectsMirror ? "the other place protected" : "the other place unprotected");
        const SafetyGuard guard(home.path(), protectsMirror ? QSet<QString>{home.abs(s("mirror"))} : QSet<QString>{});
        const ReceiptEntry entry = cleaner.clean({item}, guard, false).entries.value(0);
        EXPECT_EQ(entry.method, RemovalMethod::refused);
        const QString note = entry.note.value_or(QString());
        EXPECT_TRUE(note.contains(protectsMirror ? s("inside a protected path: ~/mirror") : home.abs(s("mirror"))))
            << note.toStdString();
        EXPECT_TRUE(exists(measured));
        EXPECT_TRUE(exists(configured));
    }
}

// The place the scan measured is itself protected: the guard refuses before the tool is started.
TEST_P(ToolPin, AProtectedPlaceIsRefusedBeforeTheToolRuns)
{
    const ToolCase& c = GetParam();
    testkit::addStandIn(tools, QString::fromUtf8(c.tool));
    const CleanupItem item = finding();
    ASSERT_TRUE(item.actsOn);
    const SafetyGuard guard(home.path(), {*item.actsOn});
    const ReceiptEntry entry = cleaner.clean({item}, guard, false).entries.value(0);
    EXPECT_EQ(entry.method, RemovalMethod::refused);
    EXPECT_TRUE(entry.note.value_or(QString()).startsWith(s("inside a protected path: ")))
        << entry.note.value_or(QString()).toStdString();
    EXPECT_FALSE(tools.ran(QString::fromUtf8(c.tool))
                 && tools.arguments(QString::fromUtf8(c.tool)).contains(s("prune")));
    EXPECT_TRUE(exists(measured));
}

// Without the tool (or with it only where another account can change it) the finding says so
// before anything is confirmed: it is not chosen for the user, and its row and inspector tell why.
TEST_P(ToolPin, AToolThatCannotRunIsToldBeforeConfirmation)
{
    const ToolCase& c = GetParam();
    testkit::addStandIn(tools, QString::fromUtf8(c.tool));
    CleanupItem item = finding();
    ASSERT_TRUE(item.removal.isCommand());
    const QString tool = QString::fromUtf8(c.tool);
    EXPECT_EQ(PinnedCommand::toolUnavailable(item, ProcessRunner(tools.searchPath())), std::nullopt);
    const testkit::FakeTools empty;
    EXPECT_EQ(PinnedCommand::toolUnavailable(item, ProcessRunner(empty.searchPath())),
              std::optional<QString>(s("Could not find %1 on this computer.").arg(tool)));
    testkit::FakeTools shared;
    testkit::addStandIn(shared, tool);
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0775), 0);
    EXPECT_EQ(PinnedCommand::toolUnavailable(item, ProcessRunner(shared.searchPath())),
              std::optional<QString>(ProcessError::untrusted(tool, shared.path()).description()));
    item.toolUnavailable = PinnedCommand::toolUnavailable(item, ProcessRunner(empty.searchPath()));
    EXPECT_FALSE(item.isSelectedByDefault());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolPin,
    ::testing::Values(
        ToolCase{"npm", "npm", ".npm/_cacache/index", "mirror/_cacache/index",
                 [](const TempHome& home) {
                     home.write(s(".npmrc"), "cache=" + QFile::encodeName(home.abs(s("mirror"))) + "\n");
                 },
                 [](const PinnedRemoval&, const ScanContext& context) {
                     return moduleFinding(NodeModule().scan(context), "node.npmCache");
                 }},
        ToolCase{"pnpm", "pnpm", ".local/share/pnpm/store/v3/files/00/a", "mirror/v3/files/00/a",
                 [](const TempHome& home) {
                     home.write(s(".npmrc"), "store-dir=" + QFile::encodeName(home.abs(s("mirror"))) + "\n");
                 },
                 [](const PinnedRemoval&, const ScanContext& context) {
                     return moduleFinding(NodeModule().scan(context), "node.pnpmStore");
                 }},
        ToolCase{"uv", "uv", ".cache/uv/wheels/a.whl", "mirror/wheels/a.whl",
                 [](const TempHome& home) {
                     home.write(s(".config/uv/uv.toml"),
                                "cache-dir = \"" + QFile::encodeName(home.abs(s("mirror"))) + "\"\n");
                 },
                 [](const PinnedRemoval& fixture, const ScanContext& context) {
                     return moduleFinding(PythonModule(fixture.tools.searchPath(), s("/nonexistent/")).scan(context),
                                          "python.uv");
                 }},
        ToolCase{"go", "go", "go/pkg/mod/cache/download/a.zip", "mirror/cache/download/a.zip",
                 [](const TempHome& home) {
                     // What "go env -w GOMODCACHE=…" writes.
                     home.write(s(".config/go/env"), "GOMODCACHE=" + QFile::encodeName(home.abs(s("mirror"))) + "\n");
                 },
                 [](const PinnedRemoval& fixture, const ScanContext& context) {
                     return moduleFinding(GoModule(fixture.tools.searchPath()).scan(context), "go.goModules");
                 }},
        ToolCase{"brew, moved by a variable", "brew", ".cache/Homebrew/downloads/a.tar.gz", "mirror/downloads/a.tar.gz",
                 // Set in the shell the program was started from: the run neither inherits it nor needs to.
                 [](const TempHome& home) { qputenv("HOMEBREW_CACHE", QFile::encodeName(home.abs(s("mirror")))); },
                 [](const PinnedRemoval& fixture, const ScanContext& context) {
                     return moduleFinding(HomebrewModule(ProcessRunner(fixture.tools.searchPath())).scan(context),
                                          "homebrew.cache");
                 },
                 false, false},
        ToolCase{"brew, moved by brew.env", "brew", ".cache/Homebrew/downloads/a.tar.gz", "mirror/downloads/a.tar.gz",
                 [](const TempHome& home) {
                     home.write(s(".homebrew/brew.env"),
                                "HOMEBREW_CACHE=" + QFile::encodeName(home.abs(s("mirror"))) + "\n");
                 },
                 [](const PinnedRemoval& fixture, const ScanContext& context) {
                     return moduleFinding(HomebrewModule(ProcessRunner(fixture.tools.searchPath())).scan(context),
                                          "homebrew.cache");
                 },
                 true, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Docker has no place on disk: what shows the pin held is the engine the prune reached, which is
// the one the scan asked, whatever context was chosen since.
TEST_F(PinnedRemoval, DockerPrunesTheEngineTheScanAsked)
{
    testkit::addStandIn(tools, s("docker"));
    const CleanupItem item =
        moduleFinding(DockerModule(ProcessRunner(tools.searchPath())).scan(context()), "docker.buildCache");
    ASSERT_EQ(item.actsOn, std::optional<QString>(s("/var/run/docker.sock")));
    home.write(s(".docker/config.json"), "{\n  \"currentContext\": \"remote\"\n}\n");
    const ReceiptEntry entry = cleaner.clean({item}, SafetyGuard(home.path()), false).entries.value(0);
    EXPECT_EQ(entry.method, RemovalMethod::command);
    EXPECT_EQ(entry.bytes, 2000u);
    EXPECT_EQ(testkit::readBytes(home.abs(s("docker-engines"))), QByteArray("unix:///var/run/docker.sock\n"));

    // Protected, the engine's place refuses the prune before docker is started.
    const ReceiptEntry refused =
        cleaner.clean({item}, SafetyGuard(home.path(), {s("/var/run/docker.sock")}), false).entries.value(0);
    EXPECT_EQ(refused.method, RemovalMethod::refused);
    EXPECT_EQ(refused.note, std::optional<QString>(s("inside a protected path: /var/run/docker.sock")));
    EXPECT_EQ(testkit::readBytes(home.abs(s("docker-engines"))), QByteArray("unix:///var/run/docker.sock\n"));
}

// An engine another tool started (colima, Rancher Desktop, Podman) behind a socket of the user's
// own is pruned there. What the guard approves is what the prune would connect to now: the same
// place replaced since the scan by a plain file, by a link leading out of the home folder or by
// another user's socket is refused before docker starts, and an engine elsewhere is told apart
// by the scan already, like a tool that cannot run.
TEST_F(PinnedRemoval, DockerPrunesAnEngineOfTheUsersOwnBehindAnotherSocketAndNoOther)
{
    QTemporaryDir outside(QDir::tempPath() + s("/plenwick-engine-XXXXXX"));
    const QString elsewhere = QFileInfo(outside.path()).canonicalFilePath() + s("/docker.sock");
    ASSERT_TRUE(testkit::bindUnixSocket(elsewhere));
    const QString colima = home.abs(s(".colima/default/docker.sock"));
    ASSERT_TRUE(testkit::bindUnixSocket(colima));
    // The client's current context names the engine in ~/engine.
    tools.add(
        s("docker"),
        s("if [ \"$1\" = --host ]; then host=\"$2\"; shift 2; fi\n"
          "case \"$1 $2\" in\n"
          "'context inspect') cat \"$HOME/engine\" ;;\n"
          "'system df') echo '{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":3,\"Type\":\"Build Cache\"}' ;;\n"
          "*' prune') echo \"$host\" >> \"$HOME/docker-engines\"; echo 'Total reclaimed space: 2kB' ;;\n"
          "esac\n"));
    const auto scanned = [&](const QString& socket) {
        home.write(s("engine"), "unix://" + QFile::encodeName(socket) + "\n");
        return moduleFinding(DockerModule(ProcessRunner(tools.searchPath())).scan(context()), "docker.buildCache");
    };
    const auto pruned = [&](const CleanupItem& item) {
        return cleaner.clean({item}, SafetyGuard(home.path()), false).entries.value(0);
    };
    const QString refusal =
        s(" is not an engine socket of your own in your home or runtime folder, so Plenwick does not prune "
          "through it.");

    const CleanupItem own = scanned(colima);
    EXPECT_EQ(own.actsOn, std::optional<QString>(colima));
    EXPECT_EQ(own.toolUnavailable, std::nullopt);
    EXPECT_TRUE(own.isSelectedByDefault());
    const ReceiptEntry entry = pruned(own);
    EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
    EXPECT_EQ(testkit::readBytes(home.abs(s("docker-engines"))), "unix://" + QFile::encodeName(colima) + "\n");

    const struct {
        const char* what;
        std::function<void()> meanwhile;
    } replaced[] = {
        {"a plain file",
         [&] {
             ASSERT_TRUE(QFile::remove(colima));
             home.write(s(".colima/default/docker.sock"), "not an engine");
         }},
        {"a link out of the home folder",
         [&] {
             ASSERT_TRUE(QFile::remove(colima));
             home.symlink(elsewhere, s(".colima/default/docker.sock"));
         }},
        {"another user's socket",
         [&] {
             ASSERT_TRUE(QFile::remove(colima));
             ASSERT_TRUE(testkit::bindUnixSocket(colima));
             ASSERT_EQ(::lchown(QFile::encodeName(colima).constData(), testkit::kNobody, testkit::kNobody), 0);
         }},
    };
    for (const auto& c : replaced) {
        SCOPED_TRACE(c.what);
        QFile::remove(colima);
        ASSERT_TRUE(testkit::bindUnixSocket(colima));
        const CleanupItem item = scanned(colima);
        ASSERT_EQ(item.toolUnavailable, std::nullopt);
        c.meanwhile();
        const ReceiptEntry refused = pruned(item);
        EXPECT_EQ(refused.method, RemovalMethod::refused);
        EXPECT_EQ(refused.note, std::optional<QString>(s("~/.colima/default/docker.sock") + refusal));
    }
    EXPECT_EQ(testkit::readBytes(home.abs(s("docker-engines"))), "unix://" + QFile::encodeName(colima) + "\n");

    // An engine outside the home and runtime folders: reported, never offered for selection,
    // never counted as what can go, and refused should it be handed to a clean-up all the same.
    const CleanupItem away = scanned(elsewhere);
    EXPECT_EQ(away.actsOn, std::optional<QString>(elsewhere));
    EXPECT_EQ(away.toolUnavailable, std::optional<QString>(elsewhere + refusal));
    EXPECT_FALSE(away.isSelectedByDefault());
    EXPECT_EQ(ModuleResult(ModuleID::docker, {away}, {}, true).reclaimableBytes(), 0u);
    EXPECT_EQ(pruned(away).note, std::optional<QString>(elsewhere + refusal));
    EXPECT_EQ(testkit::readBytes(home.abs(s("docker-engines"))), "unix://" + QFile::encodeName(colima) + "\n");
}

// The guard checks every link on the way to the engine's socket; the prune then connects to the
// socket it checked, not through the links again: one re-pointed in between (at another engine
// listening) leads it nowhere else.
TEST_F(PinnedRemoval, DockerConnectsToTheSocketTheGuardChecked)
{
    const QString engine = home.abs(s(".colima/default/docker.sock"));
    const QString other = home.abs(s("other/docker.sock"));
    ASSERT_TRUE(testkit::bindUnixSocket(engine));
    ASSERT_TRUE(testkit::bindUnixSocket(other));
    home.symlink(engine, s(".rd/docker.sock"));
    tools.add(s("docker"),
              s("if [ \"$1\" = --host ]; then echo \"$2 $3 $4\" >> \"$HOME/docker-engines\"; fi\n"
                "echo 'Total reclaimed space: 2kB'"));
    const CleanupItem item = command(s("docker"), {s("builder"), s("prune"), s("-af")}, home.abs(s(".rd/docker.sock")));
    const Cleaner::CommandRunner run = cleaner.run;
    cleaner.run = [&](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                      const CancellationTest& isCancelled, const QStringList& variables) {
        // Between the guard's answer and the prune.
        QFile::remove(home.abs(s(".rd/docker.sock")));
        home.symlink(other, s(".rd/docker.sock"));
        return run(executable, arguments, phrases, isCancelled, variables);
    };
    const ReceiptEntry entry = cleaner.clean({item}, SafetyGuard(home.path()), false).entries.value(0);
    EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
    EXPECT_EQ(QString::fromUtf8(testkit::readBytes(home.abs(s("docker-engines")))),
              s("unix://") + engine + s(" builder prune\n"));
}

// The check of what could send the build cache's prune to another builder is asked again right
// before the prune, not taken from the scan: a configuration made unsafe in between refuses the
// prune with the note a scan now gives, and docker is never started.
TEST_F(PinnedRemoval, ABuilderConfigurationMadeUnsafeAfterTheScanRefusesThePrune)
{
    const testkit::VariableScope noConfig("DOCKER_CONFIG", QByteArray());
    testkit::addStandIn(tools, s("docker"));
    const auto scanned = [&] {
        return moduleFinding(DockerModule(ProcessRunner(tools.searchPath())).scan(context()), "docker.buildCache");
    };
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        QString note;
    } changes[] = {
        {"buildx's store gains a builder named \"default\"",
         [&] { home.write(s(".docker/buildx/instances/default"), "{\"Name\":\"default\",\"Driver\":\"remote\"}"); },
         s("buildx keeps a builder of its own named \"default\" at ~/.docker/buildx/instances/default, which may be "
           "another engine than the one Plenwick measured, so Plenwick does not prune the build cache.")},
        {"the client's store gains a context named \"default\"",
         [&] {
             home.write(s(".docker/contexts/meta/a/meta.json"),
                        "{\"Name\":\"default\",\"Endpoints\":{\"docker\":{\"Host\":\"unix:///srv/other.sock\"}}}");
         },
         s("Docker keeps a context named \"default\" at ~/.docker/contexts/meta/a/meta.json, which its builder plugin "
           "would take before the engine Plenwick measured, so Plenwick does not prune the build cache.")},
        {"config.json hands the builder to a plugin of another account's",
         [&] {
             const QString theirs = home.abs(s(".docker/cli-plugins/docker-bx"));
             ASSERT_TRUE(QFile::rename(testkit::addBuilderPlugin(home.abs(s("theirs"))), theirs));
             ASSERT_EQ(::lchown(QFile::encodeName(theirs).constData(), testkit::kNobody, testkit::kNobody), 0);
             home.write(s(".docker/config.json"), "{\"aliases\": {\"builder\": \"bx\"}}");
         },
         s("Docker's way to its builder plugin passes through ~/.docker/cli-plugins/docker-bx, which another account "
           "can change, so Plenwick does not prune the build cache.")},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        QDir(home.abs(s(".docker"))).removeRecursively();
        QFile::remove(home.abs(s("docker-engines")));
        testkit::addBuilderPlugin(home.abs(s(".docker/cli-plugins")));
        const CleanupItem item = scanned();
        ASSERT_EQ(item.toolUnavailable, std::nullopt);

        change.meanwhile();
        const ReceiptEntry entry = cleaner.clean({item}, SafetyGuard(home.path()), false).entries.value(0);
        EXPECT_EQ(entry.method, RemovalMethod::refused);
        EXPECT_EQ(entry.note, std::optional<QString>(change.note));
        EXPECT_FALSE(exists(home.abs(s("docker-engines"))));
        // And a scan now says so before anything is chosen.
        EXPECT_EQ(scanned().toolUnavailable, std::optional<QString>(change.note));
    }
}

// The real docker client, where it is installed, hands the build cache's prune to its builder
// plugin (a stand-in that notes how it was started) with the host the prune names. Left to itself
// it names the builder only where nothing else does: a BUILDX_BUILDER of the environment goes
// through unchanged, and with the alias "docker buildx install" writes it names none, so the
// plugin would prune another builder while the measured engine's cache stays whole. Under every
// shape the plugin is told the default builder, the one of the engine at --host, and buildx's own
// store is not moved; and the receipt records the plugin's own total, not the scan's figure.
TEST_F(PinnedRemoval, TheRealClientHandsTheBuildCachesPruneToTheMeasuredEnginesOwnBuilder)
{
    const std::optional<QString> docker = testkit::installedDocker();
    if (!docker)
        GTEST_SKIP() << "the docker client is not installed here";
    const testkit::VariableScope noConfig("DOCKER_CONFIG", QByteArray());
    const testkit::StandInEngine engine(home.abs(s(".colima/default/docker.sock")));
    ASSERT_TRUE(engine.ok());
    testkit::addBuilderPlugin(home.abs(s(".docker/cli-plugins")));
    home.write(s("buildx-total"), "1.5kB");
    cleaner.run = testkit::removalCommands(testkit::installedTools());
    const QByteArray alias = "\"aliases\": {\"builder\": \"buildx\"}";
    const struct {
        const char* what;
        const char* builder; // BUILDX_BUILDER of the program's environment, if any
        QByteArray settings;
    } shapes[] = {
        {"nothing names a builder", nullptr, {}},
        {"BUILDX_BUILDER in the environment", "shared", {}},
        {"the alias docker buildx install writes", nullptr, alias},
        {"both", "shared", alias},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        QFile::remove(home.abs(s("buildx-runs")));
        ASSERT_TRUE(testkit::chooseEngine(*docker, engine.socket(), shape.settings));
        std::optional<testkit::VariableScope> builder;
        if (shape.builder)
            builder.emplace("BUILDX_BUILDER", shape.builder);
        const testkit::VariableScope store("BUILDX_CONFIG", QFile::encodeName(home.abs(s("team-builders"))));
        const CleanupItem item =
            moduleFinding(DockerModule(testkit::installedTools()).scan(context()), "docker.buildCache");
        ASSERT_EQ(item.actsOn, std::optional<QString>(engine.socket()));
        ASSERT_EQ(item.bytes(), 800'000'000u);
        EXPECT_EQ(item.toolUnavailable, std::nullopt);

        const ReceiptEntry entry = cleaner.clean({item}, SafetyGuard(home.path()), false).entries.value(0);
        EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
        EXPECT_EQ(QString::fromUtf8(testkit::readBytes(home.abs(s("buildx-runs")))),
                  s("builder=default store=(none) host=unix://") + engine.socket() + u'\n');
        EXPECT_EQ(entry.bytes, 1500u);
    }
}

// Where the client has no builder plugin it prunes through the engine's own interface, as it does
// images, containers and volumes: each prune prints its total in the client's own words, and the
// receipt records that total, whatever the scan saw.
TEST_F(PinnedRemoval, TheRealClientsTotalsAreWhatEachPruneRecords)
{
    const std::optional<QString> docker = testkit::installedDocker();
    if (!docker)
        GTEST_SKIP() << "the docker client is not installed here";
    const testkit::VariableScope noConfig("DOCKER_CONFIG", QByteArray());
    testkit::StandInEngine::Figures figures;
    figures.buildCache = 800'000'000;
    figures.reclaimed = 1'234'567;
    const testkit::StandInEngine engine(home.abs(s(".colima/default/docker.sock")), figures);
    ASSERT_TRUE(engine.ok());
    cleaner.run = testkit::removalCommands(testkit::installedTools());
    const struct {
        QStringList arguments;
        const char* request;
        quint64 bytes; // as the client prints it: four significant digits
    } prunes[] = {
        {{s("builder"), s("prune"), s("-af")}, "POST /build/prune", 800'000'000},
        {{s("image"), s("prune"), s("-a"), s("-f")}, "POST /images/prune", 1'235'000},
        {{s("container"), s("prune"), s("-f")}, "POST /containers/prune", 1'235'000},
        {{s("volume"), s("prune"), s("-f")}, "POST /volumes/prune", 1'235'000},
    };
    for (const auto& prune : prunes) {
        SCOPED_TRACE(prune.request);
        CleanupItem item = command(s("docker"), prune.arguments, engine.socket());
        item.measurement.allocatedBytes = 9'999'999'999;
        const ReceiptEntry entry = cleaner.clean({item}, SafetyGuard(home.path()), false).entries.value(0);
        EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
        EXPECT_EQ(entry.bytes, prune.bytes);
        EXPECT_TRUE(engine.requests().contains(s(prune.request)));
    }
}

// The real npm, where it is installed: a cache moved by ~/.npmrc into a protected folder stays
// whole, and the cache the scan measured is emptied.
TEST_F(PinnedRemoval, TheRealNpmIsHeldToTheMeasuredCache)
{
    const std::optional<QString> npm = ProcessRunner::locate(s("npm"), {s("/usr/bin"), s("/usr/local/bin")});
    if (!npm)
        GTEST_SKIP() << "npm is not installed here";
    const testkit::VariableScope quiet("npm_config_update_notifier", "false");
    const QString measured = home.file(s(".npm/_cacache/content-v2/sha512/aa/blob"), 20'000);
    const QString moved = home.file(s("moved/_cacache/content-v2/sha512/bb/blob"), 20'000);
    home.write(s(".npmrc"), "cache=" + QFile::encodeName(home.abs(s("moved"))) + "\n");
    cleaner.run = [](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                     const CancellationTest& isCancelled, const QStringList& variables) {
        return ProcessRunner({s("/usr/local/bin"), s("/usr/bin"), s("/bin")})
            .run(executable, arguments, 120, isCancelled, phrases, ProcessRunner::removalCommandVariables(), variables);
    };
    const CleanupItem item = moduleFinding(NodeModule().scan(context()), "node.npmCache");
    ASSERT_TRUE(item.removal.isCommand());
    const ReceiptEntry entry =
        cleaner.clean({item}, SafetyGuard(home.path(), {home.abs(s("moved"))}), false).entries.value(0);
    EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
    EXPECT_FALSE(exists(measured));
    EXPECT_TRUE(exists(moved));
    EXPECT_GE(entry.bytes, 20'000u);
}

} // namespace plenwick
