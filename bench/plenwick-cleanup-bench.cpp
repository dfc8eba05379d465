// The clean-up screen's speed on generated reports of 1,000 and 10,000 findings, offscreen: its
// first show, the first search keystroke on a new screen, one search keystroke (filter, layout
// and paint) and one toggle, with the area a toggle repaints; then, with a screen reader that
// has read every row of the list, that reading and the keystroke and toggle again. Prints one JSON
// line per measured thing, in milliseconds (the median of several runs). Nothing of the real
// home is read: the model runs on in-memory preferences over a temporary folder.
//
//     build/bin/plenwick-cleanup-bench

#include "AppModel.h"
#include "Support/StagedModel.h"
#include "BenchSupport.h"
#include "InterfaceStrings.h"
#include "PictureSupport.h"
#include "Platform/DefaultsStore.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Cleanup/CleanupView.h"
#include "Support/CoreStrings.h"

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>

using namespace plenwick;

namespace {

ScanReport generatedReport(int count)
{
    const QList<ModuleID> modules{ModuleID::xcode,  ModuleID::node, ModuleID::docker,  ModuleID::rust,
                                  ModuleID::python, ModuleID::go,   ModuleID::projects};
    const Classification classes[] = {Classification::safe, Classification::review, Classification::protected_};
    ScanReport report;
    for (const ModuleID id : modules)
        report.modules.append(ModuleResult(id, {}, {}, true));
    for (int i = 0; i < count; ++i) {
        DirectoryMeasurement measurement;
        measurement.allocatedBytes = quint64(1 + (i * 7919) % 100'000) * 4096;
        measurement.logicalBytes = measurement.allocatedBytes;
        const QString name = QStringLiteral("package-%1").arg(i);
        const QString path = QStringLiteral("/home/dev/code/project-%1/node_modules/%2").arg(i % 97).arg(name);
        ModuleResult& group = report.modules[i % modules.size()];
        group.items.append(CleanupItem(QStringLiteral("bench.%1").arg(i), group.moduleID, name, path, measurement,
                                       classes[i % 3], Explanation(), RemovalStrategy::deletePaths({path})));
    }
    report.disk = DiskInfo{QStringLiteral("Data"), 500'000'000'000ULL, 100'000'000'000ULL};
    report.finishedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    return report;
}

void print(const char* name, int findings, const std::vector<double>& seconds)
{
    std::printf("{\"bench\":\"%s\",\"findings\":%d,\"median_ms\":%.2f,\"runs\":%zu}\n", name, findings,
                bench::median(seconds) * 1000, seconds.size());
    std::fflush(stdout);
}

// Counts the pixels painted in a window's widgets, to show what a change repaints.
class PaintedArea : public QObject {
public:
    qint64 pixels = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(r.width()) * r.height();
        return QObject::eventFilter(watched, event);
    }
    void watch(QWidget& root)
    {
        root.installEventFilter(this);
        for (QWidget* child : root.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
};

// Lays out and paints what changed, as the window would before the next frame: the posted
// layout requests, then the window's pending repaint of what its widgets marked as changed.
void settle(QWidget&)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void measure(int count, const QString& home)
{
    auto defaults = std::make_shared<InMemoryDefaultsStore>();
    AppModel::Services services;
    services.scanOperation = AppModel::demoScanOperation();
    services.preferences = Preferences(defaults, home);
    services.home = home;
    services.recordsDiskState = false;
    services.historyDirectory = home + QStringLiteral("/history");
    testkit::StagedModel model(services);
    model.setReport(generatedReport(count));
    model.setPhase(AppModel::Phase::done());
    model.selectAllSafe();

    std::vector<double> firstShow;
    for (int run = 0; run < 5; ++run) {
        firstShow.push_back(bench::secondsOf([&] {
            CleanupView view(model);
            view.resize(1044, 820);
            view.show();
            settle(view);
        }));
    }
    print("first show", count, firstShow);

    // The first keystroke on a newly shown screen also folds the report's search texts.
    std::vector<double> firstKeystrokes;
    for (int run = 0; run < 5; ++run) {
        CleanupView fresh(model);
        fresh.resize(1044, 820);
        fresh.show();
        settle(fresh);
        firstKeystrokes.push_back(bench::secondsOf([&] {
            model.setSearchQuery(QStringLiteral("p"));
            settle(fresh);
        }));
        model.setSearchQuery(QString());
        settle(fresh);
    }
    print("first search keystroke", count, firstKeystrokes);

    CleanupView view(model);
    view.resize(1044, 820);
    view.show();
    settle(view);
    const QStringList typed{QStringLiteral("p"),         QStringLiteral("pa"),        QStringLiteral("pac"),
                            QStringLiteral("pack"),      QStringLiteral("package-1"), QStringLiteral("package-12"),
                            QStringLiteral("package-1"), QStringLiteral("pack"),      QString(),
                            QStringLiteral("project-3")};
    // Each text in turn in the search field, each timed until the list shows it.
    const auto typeEach = [&] {
        std::vector<double> keystrokes;
        for (const QString& text : typed)
            keystrokes.push_back(bench::secondsOf([&] {
                model.setSearchQuery(text);
                settle(view);
            }));
        return keystrokes;
    };
    print("search keystroke", count, typeEach());

    model.setSearchQuery(QString());
    settle(view);
    const QList<CleanupItem> items = model.report()->allItems();
    PaintedArea painted;
    painted.watch(view);
    std::vector<double> toggles;
    std::vector<double> areas;
    for (int i = 0; i < 20; ++i) {
        const CleanupItem& item = items[(i * 3) % items.size()]; // safe findings: they toggle
        const qint64 before = painted.pixels;
        toggles.push_back(bench::secondsOf([&] {
            model.toggle(item);
            settle(view);
        }));
        areas.push_back(double(painted.pixels - before));
    }
    print("toggle", count, toggles);
    // What a toggle repaints, summed over the nested widgets that paint each region (the
    // window is 1044 × 820).
    std::printf("{\"bench\":\"toggle painted area\",\"findings\":%d,\"median_px\":%.0f,\"runs\":%zu}\n", count,
                bench::median(areas), areas.size());
    std::fflush(stdout);

    // A screen reader reads the whole list (each row's name and its check box's name and value),
    // and keeps what it read while the user types and toggles.
    QAccessible::setActive(true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.findChild<CleanupChecklist*>());
    std::vector<double> readings;
    qsizetype read = 0;
    for (int run = 0; run < 3; ++run) {
        readings.push_back(bench::secondsOf([&] {
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface* row = list->child(i);
                read += row->text(QAccessible::Name).size();
                if (row->childCount() > 0)
                    read +=
                        row->child(0)->text(QAccessible::Name).size() + row->child(0)->text(QAccessible::Value).size();
            }
        }));
    }
    print("reader reads every row", count, readings);
    print("search keystroke, rows read", count, typeEach());
    model.setSearchQuery(QString());
    settle(view);
    std::vector<double> readToggles;
    for (int i = 0; i < 20; ++i)
        readToggles.push_back(bench::secondsOf([&] {
            model.toggle(items[(i * 3) % items.size()]);
            settle(view);
        }));
    print("toggle, rows read", count, readToggles);
    QAccessible::setActive(false);
    if (read == 0)
        std::fprintf(stderr, "the reader read nothing\n");
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-cleanup-bench\n"
    "Times the clean-up screen offscreen over generated reports of 1,000 and 10,000 findings.\n";

int main(int argc, char** argv)
{
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next())
        arguments.unknown();
    picturekit::OffscreenPictures offscreen;
    QApplication app(argc, argv);
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    QTemporaryDir home;
    for (const int count : {1'000, 10'000})
        measure(count, home.path());
    return 0;
}
