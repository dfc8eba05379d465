// How fast the projects screen answers where people wait: opening it, a keystroke in the search
// (filter, selection, layout and paint), clearing the search, a new report and a click on a row.
// N generated projects (default 500) with generated folders, audits, worktrees and look-alike
// names; offscreen, nothing of the machine read. One JSON line per step, median milliseconds.
//
//     plenwick-projects-screen-bench [--projects N]

#include "AppModel.h"
#include "Support/StagedModel.h"
#include "BenchSupport.h"
#include "InterfaceStrings.h"
#include "PictureSupport.h"
#include "Platform/DefaultsStore.h"
#include "Screens/Projects/ProjectList.h"
#include "Screens/Projects/ProjectRows.h"
#include "Screens/Projects/ProjectsView.h"
#include "Support/CoreStrings.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <memory>

using namespace plenwick;

namespace {

// Timed repetitions per step; every printed figure is the median over them. The
// background-relations step uses 5 instead, and the row click twice this many.
constexpr int kRuns = 15;

// A fixed "now", also handed to the view as its clock, so dormancy, worktree ages and
// last-modified days come out the same on every run.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());

// Every artifact, the build folder included, gets the same regeneration command.
ProjectArtifact artifact(const QString& path, const QString& name, ArtifactCategory category, quint64 bytes)
{
    ProjectArtifact a;
    a.path = path + QLatin1Char('/') + name;
    a.name = name;
    a.category = category;
    a.measurement.allocatedBytes = bytes;
    a.regeneratedBy = Regeneration::command(QStringLiteral("npm install"));
    return a;
}

// Builds a report from the index alone. For example, i = 7 gives stem service-5 (7 / 5 * 5), name
// service-5-copy2 under team-7, and the remote repo-0, shared with every other i divisible by 7.
ScanReport generated(int count, const QString& home, const QDateTime& finishedAt)
{
    ScanReport report;
    report.finishedAt = finishedAt;
    QList<CleanupItem> offers;
    for (int i = 0; i < count; ++i) {
        // Every fifth project is a copy of the one before it; every seventh shares its remote.
        const QString stem = QStringLiteral("service-%1").arg(i / 5 * 5);
        const QString name = i % 5 == 0 ? stem : QStringLiteral("%1-copy%2").arg(stem).arg(i % 5);
        const QString path = home + QStringLiteral("/Projects/team-%1/%2").arg(i % 12).arg(name);
        // The remaining counters cycle with i, so neighbouring projects differ in these Git
        // values.
        GitState git(true, {QStringLiteral("origin")}, QStringLiteral("main"), QStringLiteral("origin/main"), i % 3,
                     i % 4, i % 2, i % 6 == 0);
        const QString remote = QStringLiteral("https://example.com/team/repo-%1.git").arg(i % 7 == 0 ? 0 : i);
        git.remoteURLs = {remote};
        git.remotePushURLs.insert(QStringLiteral("origin"), remote);
        git.localBranches = {QStringLiteral("main"), QStringLiteral("feature-%1").arg(i)};
        // Every tenth project gets three worktrees, last used 0, 40 and 80 days before kNow, with
        // 0, 1 and 2 modified files.
        if (i % 10 == 0) {
            for (int w = 0; w < 3; ++w) {
                Worktree worktree;
                worktree.path = path + QStringLiteral("-wt%1").arg(w);
                worktree.branch = QStringLiteral("topic-%1").arg(w);
                worktree.lastUsed = kNow.addDays(-40 * w);
                worktree.modifiedFiles = w;
                git.worktrees.append(worktree);
            }
        }
        // Sizes in bytes. For i = 0 of 500, deps is 40,000,000, build is 10,000,000 and whole is
        // 50,000,000 + 20,000,000 + 1,000,000,000 = 1,070,000,000. Whole mostly shrinks as i
        // grows, but build's cycle of nine breaks that order.
        const quint64 deps = 40'000'000ULL + quint64(i) * 1'000'000ULL;
        const quint64 build = 10'000'000ULL + quint64(i % 9) * 3'000'000ULL;
        DirectoryMeasurement whole;
        whole.allocatedBytes = deps + build + 20'000'000ULL + quint64(count - i) * 2'000'000ULL;
        const auto confidence = ProjectSafety::Confidence(i % 4);
        // Odd indices are node projects and even ones rust. The last change lies i * 7 % 400 days
        // back, so i = 100 gives 300 days.
        Project project(path, name, {i % 2 ? ProjectKind::node : ProjectKind::rust}, kNow.addDays(-(i * 7 % 400)),
                        whole,
                        {artifact(path, QStringLiteral("node_modules"), ArtifactCategory::dependencies, deps),
                         artifact(path, QStringLiteral("dist"), ArtifactCategory::build, build)},
                        ProjectSafety(confidence,
                                      {SafetySignal(SafetySignal::Weight::caution,
                                                    QStringLiteral("Uncommitted changes"))},
                                      git),
                        std::nullopt);
        // Only dormant projects get a cleanup offer. It covers deps plus build, and is marked
        // review when i is a multiple of 3.
        if (project.isDormant(kNow)) {
            CleanupItem offer;
            offer.id = QStringLiteral("projects:") + path;
            offer.moduleID = ModuleID::projects;
            offer.storedTitle = name;
            offer.classification = i % 3 ? Classification::safe : Classification::review;
            offer.measurement.allocatedBytes = deps + build;
            offer.projectPath = path;
            offers.append(offer);
        }
        report.projects.append(project);
    }
    // The engine hands projects over largest first.
    std::sort(report.projects.begin(), report.projects.end(), [](const Project& a, const Project& b) {
        return a.measurement.allocatedBytes > b.measurement.allocatedBytes;
    });
    report.modules.append(ModuleResult(ModuleID::projects, offers, {}, true));
    return report;
}

// Lays out and paints what the window shows.
void paint(QWidget& view)
{
    // Running pending events applies layout and queued updates. The grab then forces a real paint
    // into a pixmap, which is thrown away.
    QApplication::processEvents();
    const QPixmap picture = view.grab();
    Q_UNUSED(picture);
}

// A press and a release of the left button at `point`.
void click(QWidget& widget, const QPoint& point)
{
    // sendEvent delivers synchronously, so the click is fully handled when this returns. The
    // release carries no held buttons.
    const QPointF global = widget.mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&widget, &release);
}

void print(const char* step, int projects, const std::vector<double>& seconds)
{
    // The JSON is written by hand, so step must be a plain literal. runs is the number of samples,
    // e.g. 120 for the keystroke step.
    std::printf("{\"bench\":\"projects-screen\",\"step\":\"%s\",\"projects\":%d,\"runs\":%zu,\"median_ms\":%.2f}\n",
                step, projects, seconds.size(), bench::median(seconds) * 1000);
    std::fflush(stdout);
}

} // namespace

// What --help prints.
constexpr const char kUsage[] = "usage: plenwick-projects-screen-bench [--projects N]\n"
                                "Times the projects screen offscreen over N generated projects (default 500).\n";

int main(int argc, char** argv)
{
    int count = 500;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--projects"))
            count = arguments.count();
        else
            arguments.unknown();
    }
    picturekit::OffscreenPictures offscreen;
    QApplication app(argc, argv);
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());

    // Home, history and preferences live in a temporary folder with in-memory defaults, and the
    // tool runner gets an empty folder list.
    QTemporaryDir home;
    auto defaults = std::make_shared<InMemoryDefaultsStore>();
    AppModel::Services services;
    services.scanOperation = AppModel::demoScanOperation();
    services.preferences = Preferences(defaults, home.path());
    services.home = home.path();
    services.recordsDiskState = false;
    services.historyDirectory = home.path() + QStringLiteral("/history");
    services.toolRunner = ProcessRunner(QStringList{});
    testkit::StagedModel model(services);
    // The initial report must be in place before any view is built.
    model.setReport(generated(count, home.path(), kNow));

    ProjectsView::Dependencies dependencies;
    dependencies.clock = [] { return kNow; };
    dependencies.home = home.path();

    // Each run builds a fresh view. The previous one is destroyed at the end of its loop pass,
    // outside the timed block, so teardown is not counted.
    std::vector<double> open;
    for (int run = 0; run < kRuns; ++run) {
        std::unique_ptr<ProjectsView> view;
        open.push_back(bench::secondsOf([&] {
            view = std::make_unique<ProjectsView>(model, nullptr, dependencies);
            view->resize(1044, 800);
            view->show();
            paint(*view);
        }));
    }
    print("open", count, open);

    // A single view is reused for all later steps, so they measure updates rather than
    // construction.
    ProjectsView view(model, nullptr, dependencies);
    view.resize(1044, 800);
    view.show();
    paint(view);

    std::vector<double> keystroke;
    std::vector<double> clearing;
    // Each of these eight queries is timed on its own, so keystroke collects 8 × 15 samples while
    // clear collects 15.
    const QStringList typed{QStringLiteral("s"),    QStringLiteral("se"),         QStringLiteral("ser"),
                            QStringLiteral("serv"), QStringLiteral("service-1"),  QStringLiteral("service-12"),
                            QStringLiteral("copy"), QStringLiteral("team-3 copy")};
    for (int run = 0; run < kRuns; ++run) {
        for (const QString& text : typed)
            keystroke.push_back(bench::secondsOf([&] {
                model.setSearchQuery(text);
                paint(view);
            }));
        clearing.push_back(bench::secondsOf([&] {
            model.setSearchQuery(QString());
            paint(view);
        }));
    }
    print("keystroke", count, keystroke);
    print("clear", count, clearing);

    std::vector<double> report;
    for (int run = 0; run < kRuns; ++run) {
        // Built outside the timing. Each report differs from all earlier ones in finishedAt (kNow
        // plus 1 to 15 seconds).
        const ScanReport next = generated(count, home.path(), kNow.addSecs(run + 1));
        report.push_back(bench::secondsOf([&] {
            model.setReport(next);
            paint(view);
        }));
    }
    print("newReport", count, report);

    // The relations of a large report are worked out on a worker; how long until their marks show.
    std::vector<double> relations;
    // finishedAt starts at kNow plus 100 seconds, clear of the earlier reports. The counter is
    // read before timing, and the wait spins in 5 ms slices until it changes; if the view never
    // updates it, this loop never ends.
    for (int run = 0; run < 5; ++run) {
        const ScanReport next = generated(count, home.path(), kNow.addSecs(100 + run));
        const int before = view.relationUpdates();
        relations.push_back(bench::secondsOf([&] {
            model.setReport(next);
            while (view.relationUpdates() == before)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            paint(view);
        }));
    }
    print("relationsInBackground", count, relations);

    std::vector<double> clicks;
    // The rows widget gets the events directly, and its row rectangles are used in its own
    // coordinates.
    ProjectRows* rows = view.list()->rows();
    for (int run = 0; run < kRuns * 2 && rows->count() > 0; ++run) {
        // The index cycles over the first rows: with 12 or more rows it is 1, 4, 7, 10, 1, and so
        // on. The count check in the loop condition keeps the modulo from being by zero.
        const QPoint row = rows->rowRect((run * 3 + 1) % std::min(rows->count(), 12)).center();
        clicks.push_back(bench::secondsOf([&] {
            click(*rows, row);
            paint(view);
        }));
    }
    print("rowClick", count, clicks);
    return 0;
}
