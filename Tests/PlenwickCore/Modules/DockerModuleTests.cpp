#include "Modules/DockerModule.h"

#include "Cleaning/SafetyGuard.h"
#include "Support/ByteFormat.h"
#include "Support/LanguageOverride.h"
#include "Support/StandInTools.h"
#include "Support/TestKit.h"
#include "Support/QtValues.h"

#include <QFile>

#include <gtest/gtest.h>

namespace plenwick {

using testkit::FakeTools;
using testkit::TempHome;

namespace {

const QString kImage = QStringLiteral("Library/Containers/com.docker.docker/Data/vms/0");
const QString kData = QStringLiteral("Library/Containers/com.docker.docker/Data");
const QString kNotRunningRemedy = QStringLiteral("Start Docker Desktop and scan again to see what can be reclaimed.");
// Without Docker Desktop's data the docker command talks to the system's daemon.
const QString kDaemonRemedy = QStringLiteral("Start the Docker daemon and scan again to see what can be reclaimed.");
const QString kFinderSentence = QStringLiteral("Space inside the disk image is returned to the system by Docker in the "
                                               "background, so the file manager may take a few minutes to agree.");

const QByteArray kReport =
    "WARNING: Plugin \"/usr/libexec/docker/cli-plugins/docker-scan\" is not valid\n"
    "{\"Active\":\"2\",\"Reclaimable\":\"1.2GB (45%)\",\"Size\":\"2.7GB\",\"TotalCount\":\"5\",\"Type\":\"Images\"}\n"
    "{\"Active\":\"1\",\"Reclaimable\":\"0B (0%)\",\"Size\":\"12kB\",\"TotalCount\":\"1\",\"Type\":\"Containers\"}\n"
    "{\"Active\":0,\"Reclaimable\":\"20MB (100%)\",\"Size\":\"20MB\",\"TotalCount\":2,\"Type\":\"Local Volumes\"}\n"
    "{\"Active\":0,\"Reclaimable\":\"5MB\",\"Size\":\"5MB\",\"TotalCount\":1,\"Type\":\"Networks\"}\n"
    "{\"Active\":0,\"Reclaimable\":\"1.5GB (100%)\",\"Size\":\"1.5GB\",\"TotalCount\":40,\"Type\":\"Build Cache\"}\n";

const QByteArray kDaemonDown =
    "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?\n";

class DockerModuleTest : public ::testing::Test {
protected:
    TempHome home;
    FakeTools tools;
    ScanContext context = ScanContext::fresh(home.path());

    DockerModule module(double timeLimit = DockerModule::kTimeLimitSeconds) const
    {
        return DockerModule(ProcessRunner(tools.searchPath()), timeLimit);
    }

    // The engine the client's context names: Docker Desktop's, in the test's home.
    QString socket() const { return home.abs(QStringLiteral(".docker/desktop/docker.sock")); }
    // Shell text by which a stand-in docker names that engine when asked for its context.
    QString answersContext(const QString& host = {}) const
    {
        return QStringLiteral("if [ \"$1 $2\" = 'context inspect' ]; then echo '%1'; exit 0; fi\n")
            .arg(host.isEmpty() ? QStringLiteral("unix://") + socket() : host);
    }
    // A docker that names the engine, then prints `out` and `err` and exits with `status`.
    void reporting(const QByteArray& out, int status = 0, const QByteArray& err = {}) const
    {
        tools.canned(QStringLiteral("docker-report"), out, status, err);
        tools.add(QStringLiteral("docker"), answersContext() + QStringLiteral("exec docker-report \"$@\""));
    }
    // What the report was asked with: the engine, then the report's own arguments.
    QStringList reportArguments() const
    {
        return {QStringLiteral("--host"), QStringLiteral("unix://") + socket(), QStringLiteral("system"),
                QStringLiteral("df"),     QStringLiteral("--format"),           QStringLiteral("json")};
    }

    // Docker Desktop's remedy where its data folder is, the daemon's at the location "docker".
    static UnreachableLocation notRunning(const QString& path)
    {
        return UnreachableLocation(path, UnreachableLocation::Reason::toolchainNotRunning,
                                   path == QStringLiteral("docker") ? kDaemonRemedy : kNotRunningRemedy);
    }
};

} // namespace

TEST_F(DockerModuleTest, WithoutDataFolderOrToolItIsAbsentAndReportsNothing)
{
    EXPECT_FALSE(module().isPresent(context));
    EXPECT_EQ(module().scan(context), ModuleResult(ModuleID::docker, {}, {}, false));
}

TEST_F(DockerModuleTest, IsPresentWithTheToolOnTheSearchPathOrTheDataFolderAlone)
{
    tools.canned(QStringLiteral("docker"), {});
    EXPECT_TRUE(module().isPresent(context));

    FakeTools empty;
    home.dir(kData);
    EXPECT_TRUE(DockerModule(ProcessRunner(empty.searchPath())).isPresent(context));
}

TEST_F(DockerModuleTest, StoppedDaemonShowsTheDiskImageAsProtectedAndSaysDockerIsNotRunning)
{
    home.file(kImage + QStringLiteral("/Docker.raw"), 300'000);
    home.file(kData + QStringLiteral("/log/host.log"), 50'000);
    // No docker on the search path at all: the report is absent just as for a stopped daemon.
    const ModuleResult result = module().scan(context);

    const QString image = home.abs(kImage);
    ASSERT_EQ(result.items.size(), 1);
    const CleanupItem& footprint = result.items.first();
    EXPECT_EQ(footprint.id, QStringLiteral("docker.footprint"));
    EXPECT_EQ(footprint.classification, Classification::protected_);
    EXPECT_EQ(footprint.storedTitle, QStringLiteral("Docker disk image"));
    EXPECT_EQ(footprint.storedDetail, image);
    EXPECT_EQ(footprint.measurement.source, DirectoryMeasurement::Source::measured);
    // The disk image, not its parent folder with the log beside it.
    EXPECT_GE(footprint.measurement.logicalBytes, 300'000u);
    EXPECT_LT(footprint.measurement.logicalBytes, 350'000u);
    EXPECT_EQ(footprint.removal, RemovalStrategy::deletePaths({}));
    EXPECT_TRUE(footprint.explanation.storedWhatItIs.contains(image));
    EXPECT_EQ(footprint.explanation.facts,
              (QList<Fact>{Fact(QStringLiteral("On disk"), ByteFormat::short_(footprint.measurement.allocatedBytes)),
                           Fact(QStringLiteral("Reported size"),
                                ByteFormat::short_(footprint.measurement.logicalBytes) + QStringLiteral(" (sparse)")),
                           Fact(QStringLiteral("Status"), QStringLiteral("Daemon not reachable"))}));
    EXPECT_EQ(result.unreachable, QList<UnreachableLocation>{notRunning(image)});
    EXPECT_TRUE(result.isToolchainInstalled);
}

TEST_F(DockerModuleTest, ToolWithoutDataFolderAndDaemonDownGivesOnlyTheLocationDocker)
{
    tools.canned(QStringLiteral("docker"), {}, 1, kDaemonDown);
    const ModuleResult result = module().scan(context);
    EXPECT_EQ(result, ModuleResult(ModuleID::docker, {}, {notRunning(QStringLiteral("docker"))}, true));
}

TEST_F(DockerModuleTest, AnsweringDaemonGivesOneOfferPerPrunableRowSizedAsDockerReports)
{
    reporting(kReport);
    home.file(kData + QStringLiteral("/Docker.raw"), 100'000);
    const ModuleResult result = module().scan(context);

    EXPECT_EQ(tools.arguments(QStringLiteral("docker")), reportArguments());
    EXPECT_TRUE(result.unreachable.isEmpty());
    EXPECT_TRUE(result.isToolchainInstalled);

    // Rows in report order; the empty containers row and the networks row (no offer) give nothing.
    QStringList ids;
    for (const CleanupItem& item : result.items)
        ids.append(item.id);
    ASSERT_EQ(ids,
              (QStringList{QStringLiteral("docker.images"), QStringLiteral("docker.volumes"),
                           QStringLiteral("docker.buildCache")}));

    const CleanupItem& images = result.items.at(0);
    EXPECT_EQ(images.storedTitle, QStringLiteral("Unused images"));
    EXPECT_EQ(images.storedDetail, QStringLiteral("5 total · 2 in use"));
    EXPECT_EQ(images.classification, Classification::review);
    EXPECT_EQ(images.removal,
              RemovalStrategy::runCommand(QStringLiteral("docker"),
                                          {QStringLiteral("image"), QStringLiteral("prune"), QStringLiteral("-a"),
                                           QStringLiteral("-f")}));
    EXPECT_TRUE(images.pathIdentities.isEmpty());
    // Held to the engine that gave these figures.
    EXPECT_EQ(images.actsOn, std::optional<QString>(socket()));
    EXPECT_EQ(images.explanation.facts,
              (QList<Fact>{Fact(QStringLiteral("Total"), QStringLiteral("5")),
                           Fact(QStringLiteral("In use"), QStringLiteral("2")),
                           Fact(QStringLiteral("Reclaimable"), ByteFormat::short_(1'200'000'000)),
                           Fact(QStringLiteral("Removed via"), QStringLiteral("docker image prune -a -f"))}));

    const CleanupItem& buildCache = result.items.at(2);
    EXPECT_EQ(buildCache.classification, Classification::safe);
    DirectoryMeasurement reported;
    reported.source = DirectoryMeasurement::Source::reported;
    reported.allocatedBytes = reported.logicalBytes = 1'500'000'000;
    EXPECT_EQ(buildCache.measurement, reported);
    EXPECT_EQ(buildCache.explanation.regeneratedBy, Regeneration::command(QStringLiteral("docker build")));

    // The offer's sentence, then what Docker occupies (the data folder was measured), then Finder.
    EXPECT_TRUE(buildCache.explanation.storedWhatHappensNext.startsWith(QStringLiteral(
        "Your next build of each image is slower once, then back to normal. Docker currently occupies ")));
    EXPECT_TRUE(
        buildCache.explanation.storedWhatHappensNext.endsWith(QStringLiteral(" of this computer. ") + kFinderSentence));
}

TEST_F(DockerModuleTest, WithoutDataFolderTheOfferLeavesTheDiskImageOut)
{
    reporting("{\"Active\":\"0\",\"Reclaimable\":\"1.5GB (100%)\",\"TotalCount\":\"3\",\"Type\":\"Build Cache\"}\n");
    const ModuleResult result = module().scan(context);
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items.first().bytes(), 1'500'000'000u);
    // No disk image: neither what it occupies nor how it gives space back.
    EXPECT_EQ(result.items.first().explanation.storedWhatHappensNext,
              QStringLiteral("Your next build of each image is slower once, then back to normal."));
}

TEST_F(DockerModuleTest, NothingReclaimableGivesNoFindingsAndNoLocations)
{
    reporting("{\"Active\":\"3\",\"Reclaimable\":\"0B (0%)\",\"TotalCount\":\"3\",\"Type\":\"Images\"}\n"
              "{\"Active\":0,\"Reclaimable\":\"0B\",\"TotalCount\":0,\"Type\":\"Build Cache\"}\n");
    home.file(kData + QStringLiteral("/Docker.raw"), 10'000);
    EXPECT_EQ(module().scan(context), ModuleResult(ModuleID::docker, {}, {}, true));
}

// Whatever keeps Docker from giving a usable report, the user is told Docker is not running,
// never that it holds nothing to reclaim.
TEST_F(DockerModuleTest, AnyUnusableAnswerIsReportedAsDockerNotRunning)
{
    struct Case {
        const char* name;
        QByteArray out;
        int status;
        QByteArray err;
    };
    const Case cases[] = {
        {"daemon down", {}, 1, kDaemonDown},
        {"non-zero exit with valid rows", kReport, 1, {}},
        {"broken JSON", "{\"Type\":\"Images\",\"TotalCount\":1,\"Active\":0,\"Reclaimable\":\"1GB\"\n", 0, {}},
        {"nothing printed", {}, 0, {}},
        {"an old client's table",
         "TYPE   TOTAL  ACTIVE  SIZE   RECLAIMABLE\nImages 5      2       2.7GB  1.2GB (45%)\n",
         0,
         {}},
        {"an old client refusing the flag", {}, 0, "unknown flag: --format\n"},
    };
    home.file(kData + QStringLiteral("/Docker.raw"), 10'000);
    for (const Case& c : cases) {
        reporting(c.out, c.status, c.err);
        const ModuleResult result = module().scan(context);
        EXPECT_EQ(result.unreachable, QList<UnreachableLocation>{notRunning(home.abs(kData))}) << c.name;
        ASSERT_EQ(result.items.size(), 1) << c.name;
        EXPECT_EQ(result.items.first().id, QStringLiteral("docker.footprint")) << c.name;
        EXPECT_TRUE(result.isToolchainInstalled) << c.name;
    }
}

TEST_F(DockerModuleTest, ADaemonThatHangsIsStoppedAtTheTimeLimit)
{
    tools.add(QStringLiteral("docker"), QStringLiteral("sleep 30"));
    const ModuleResult result = module(0.2).scan(context);
    EXPECT_EQ(result, ModuleResult(ModuleID::docker, {}, {notRunning(QStringLiteral("docker"))}, true));
}

// The prune commands run without DOCKER_HOST and held to the engine the scan asked, so the report
// must describe that same engine.
TEST_F(DockerModuleTest, AsksTheDaemonThePruneCommandsWillActOn)
{
    tools.add(QStringLiteral("docker"),
              QStringLiteral("[ -z \"$DOCKER_HOST$DOCKER_CONTEXT\" ] || exit 3\n") + answersContext()
                  + QStringLiteral(
                      "echo '{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Images\"}'"));
    const testkit::VariableScope host("DOCKER_HOST", "tcp://192.0.2.1:2375");
    const testkit::VariableScope dockerContext("DOCKER_CONTEXT", "remote");
    const ModuleResult result = module().scan(context);
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_TRUE(result.unreachable.isEmpty());
    EXPECT_EQ(tools.arguments(QStringLiteral("docker")), reportArguments());
    EXPECT_EQ(result.items.first().actsOn, std::optional<QString>(socket()));
}

// A context that names an engine on another machine (or on a port) is never asked, and nothing
// of it is offered: Docker reads as not running here.
TEST_F(DockerModuleTest, AnEngineElsewhereIsNeitherAskedNorOffered)
{
    home.file(kData + QStringLiteral("/Docker.raw"), 10'000);
    for (const char* host : {"ssh://builder@prod.example", "tcp://192.0.2.1:2376", "npipe:////./pipe/docker_engine"}) {
        tools.canned(QStringLiteral("docker-report"), kReport);
        tools.add(QStringLiteral("docker"),
                  answersContext(QString::fromUtf8(host)) + QStringLiteral("exec docker-report \"$@\""));
        QFile::remove(tools.path() + QStringLiteral("/docker-report.args"));
        const ModuleResult result = module().scan(context);
        EXPECT_FALSE(tools.ran(QStringLiteral("docker-report"))) << host;
        EXPECT_EQ(result.unreachable, QList<UnreachableLocation>{notRunning(home.abs(kData))}) << host;
        ASSERT_EQ(result.items.size(), 1) << host;
        EXPECT_EQ(result.items.first().id, QStringLiteral("docker.footprint")) << host;
    }
}

TEST_F(DockerModuleTest, EveryPruneOfferIsACommandTheSafetyGuardApproves)
{
    reporting("{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Images\"}\n"
              "{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Containers\"}\n"
              "{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Local Volumes\"}\n"
              "{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Build Cache\"}\n");
    const ModuleResult result = module().scan(context);
    ASSERT_EQ(result.items.size(), 4);
    const SafetyGuard guard(home.path());
    for (const CleanupItem& item : result.items) {
        const SafetyVerdict verdict = guard.verdict(item);
        EXPECT_TRUE(verdict.isAllowed()) << item.id.toStdString() << ": "
                                         << verdict.reason().value_or(QString()).toStdString();
    }
}

// Where the client's files could send the build cache's prune to another builder (here buildx's
// own store keeps one named "default"), the scan says so before anything is chosen: that offer
// is not selected for the user, not counted in what can go, and the guard refuses it; the
// client's own prunes of images and the rest are not concerned.
TEST_F(DockerModuleTest, ABuildCacheThePruneCannotBeHeldToIsToldBeforeConfirmation)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    const testkit::VariableScope homeVariable("HOME", QFile::encodeName(home.path()));
    const testkit::VariableScope noConfig("DOCKER_CONFIG", QByteArray());
    testkit::addBuilderPlugin(home.abs(QStringLiteral(".docker/cli-plugins")));
    home.write(QStringLiteral(".docker/buildx/instances/default"), "{\"Name\":\"default\",\"Driver\":\"remote\"}");
    reporting("{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Images\"}\n"
              "{\"Active\":0,\"Reclaimable\":\"1GB\",\"TotalCount\":1,\"Type\":\"Build Cache\"}\n");
    const ModuleResult result = module().scan(context);
    ASSERT_EQ(result.items.size(), 2);
    const QString reason = QStringLiteral(
        "buildx keeps a builder of its own named \"default\" at ~/.docker/buildx/instances/default, which may be "
        "another engine than the one Plenwick measured, so Plenwick does not prune the build cache.");
    const CleanupItem& images = result.items.at(0);
    const CleanupItem& cache = result.items.at(1);
    EXPECT_EQ(images.toolUnavailable, std::nullopt);
    EXPECT_EQ(cache.toolUnavailable, std::optional<QString>(reason));
    EXPECT_FALSE(cache.isSelectedByDefault());
    EXPECT_EQ(result.reclaimableBytes(), 1'000'000'000u);
    EXPECT_EQ(SafetyGuard(home.path()).verdict(cache).reason(), std::optional<QString>(reason));
}

} // namespace plenwick
