// How the duplicates screen, its review and the clean-up confirmation answer at thousands of
// rows, offscreen, with copies whose paths run onto several lines. For each number of groups
// (200, 1,000, 5,000 and 20,000 by default: two to four copies each, a third of them in folders
// with a letter beyond ASCII) and each language (English and German, whose longer buttons leave
// the paths less room), in a process of its own so that its memory is its own: the report's
// first show (from the comparison's end to the window drawn), the show after a second
// comparison, a step of the window's width (a drag), a tick (the review button's count
// changes), a step of scrolling (the longest of a wheel's steps and a few jumps), the review's
// opening with 1,000 copies, the confirmation's opening with 4,000 findings selected, the rows
// made, and the memory after the first show, after each comparison and at its peak. One JSON
// line per measured thing, in milliseconds (the median, the longest and every run) or
// megabytes. Nothing of the real home is read.
//
//     plenwick-duplicates-screen-bench [--groups N,N,…] [--languages en,de] [--findings N]

#include "BenchJson.h"
#include "BenchSupport.h"
#include "PictureSupport.h"

#include "AppModel.h"
#include "InterfaceStrings.h"
#include "Operations/DuplicatesOperation.h"
#include "Platform/DefaultsStore.h"
#include "Platform/HeapPolicy.h"
#include "Screens/CleanFlow/ConfirmSheet.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Screens/Duplicates/DuplicatesReviewDialog.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/StagedModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace plenwick;

namespace {

constexpr int kWidth = 1044;
constexpr int kHeight = 820;

// Resident and peak memory of this process, in megabytes.
double memoryMB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

QJsonArray millis(const std::vector<double>& seconds)
{
    QJsonArray each;
    for (const double s : seconds)
        each.append(std::round(s * 10000.0) / 10.0);
    return each;
}

void printTimes(const QString& name, const std::vector<double>& seconds, QJsonObject line)
{
    line.insert(QStringLiteral("name"), name);
    line.insert(QStringLiteral("medianMs"), std::round(bench::median(seconds) * 10000.0) / 10.0);
    line.insert(QStringLiteral("longestMs"),
                std::round(*std::max_element(seconds.begin(), seconds.end()) * 10000.0) / 10.0);
    line.insert(QStringLiteral("runsMs"), millis(seconds));
    bench::printJsonLine(line);
}

// Everything the user would see drawn now: the posted layouts, then the window.
void paint(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    (void)window.grab();
}

// Folders of a developer's exports in the language's words; one in three with a letter beyond
// ASCII, as real names have.
DuplicateReport duplicateReport(int groups, const QString& home, const QString& language)
{
    const bool german = language == QLatin1String("de");
    const QStringList projects = german
        ? QStringList{QStringLiteral("Projekte/orbit-android-kundenportal"), QStringLiteral("Entwürfe/orbit-mobile"),
                      QStringLiteral("Projekte/orbit-ml-auswertung")}
        : QStringList{QStringLiteral("Projects/orbit-android-customer-portal"),
                      QStringLiteral("Drafts/orbit-mobile-café"), QStringLiteral("Projects/orbit-ml-evaluation")};
    const QString builds =
        german ? QStringLiteral("Übergaben/release-kandidat") : QStringLiteral("handoffs/release-candidate");
    DuplicateReport report;
    report.root = home;
    report.groups.reserve(groups);
    for (int g = 0; g < groups; ++g) {
        DuplicateGroup group;
        group.hash = QStringLiteral("%1").arg(g, 64, 16, QLatin1Char('0'));
        const int files = 2 + g % 3;
        for (int f = 0; f < files; ++f) {
            DuplicateFile file;
            file.path = home + u'/' + projects.at((g + f) % projects.size())
                + QStringLiteral(
                      "-%1/app/build/outputs/apk/production/%2-%3/orbit-android-production-release-2.4.%4-build-%5.apk")
                      .arg(f)
                      .arg(builds)
                      .arg(g)
                      .arg(g % 10)
                      .arg(g);
            file.logicalBytes = 5'000'000'000ull - quint64(g) * 1000;
            file.allocatedBytes = file.logicalBytes;
            group.files.append(file);
        }
        report.groups.append(group);
    }
    return report;
}

ScanReport confirmReport(int count, const QString& home)
{
    const QList<ModuleID> modules{ModuleID::xcode, ModuleID::node,   ModuleID::docker,
                                  ModuleID::rust,  ModuleID::python, ModuleID::go};
    ScanReport report;
    for (const ModuleID id : modules)
        report.modules.append(ModuleResult(id, {}, {}, true));
    for (int i = 0; i < count; ++i) {
        DirectoryMeasurement measurement;
        measurement.allocatedBytes = quint64(1 + (i * 7919) % 100'000) * 4096;
        measurement.logicalBytes = measurement.allocatedBytes;
        const QString name = QStringLiteral("package-%1").arg(i);
        const QString path = home
            + QStringLiteral("/code/project-%1/node_modules/.pnpm/%2@1.4.%3/node_modules/%2")
                  .arg(i % 97)
                  .arg(name)
                  .arg(i % 10);
        ModuleResult& group = report.modules[i % modules.size()];
        group.items.append(CleanupItem(QStringLiteral("bench.%1").arg(i), group.moduleID, name, path, measurement,
                                       i % 2 ? Classification::safe : Classification::review, Explanation(),
                                       RemovalStrategy::deletePaths({path})));
    }
    report.disk = DiskInfo{QStringLiteral("Data"), 500'000'000'000ULL, 100'000'000'000ULL};
    report.finishedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    return report;
}

// Compares (the comparison answers at once) and waits until the report is drawn.
double compare(DuplicatesView& view, const QString& root)
{
    QElapsedTimer clock;
    clock.start();
    view.scan(root);
    while (view.state().busy)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    paint(view);
    return double(clock.nsecsElapsed()) / 1e9;
}

int rowsMade(const QWidget& view)
{
    return int(view.findChildren<DuplicateFileRow*>().size());
}

// One number of groups in one language.
int measureOne(int groupCount, const QString& language, int findings, bool confirm)
{
    QTemporaryDir home;
    InterfaceStrings::setLanguage(language);
    CoreStrings::setOverrideLanguage(language);
    const QJsonObject what{{"groups", groupCount}, {"language", language}};

    AppModel::Services services;
    auto defaults = std::make_shared<InMemoryDefaultsStore>();
    services.preferences = Preferences(defaults, home.path());
    services.home = home.path();
    services.historyDirectory = home.filePath(QStringLiteral("history"));
    services.recordsDiskState = false;
    services.scanOperation = [](const ScanContext&, const AppModel::ModuleFinished&) { return ScanReport(); };
    testkit::StagedModel model(services);

    const DuplicateReport report = duplicateReport(groupCount, home.path(), language);
    qsizetype copies = 0;
    for (const DuplicateGroup& group : report.groups)
        copies += group.files.size();
    QJsonObject sized = what;
    sized.insert(QStringLiteral("copies"), int(copies));
    DuplicatesOperation::Services duplicates;
    duplicates.compare = [report](const QString&, const QString&, const CancellationTest&) { return report; };
    duplicates.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
    model.installDuplicates(duplicates);

    const double before = memoryMB("VmRSS:");
    std::vector<double> firstShows;
    std::vector<double> secondShows;
    QJsonArray memoryAfterComparisons;
    QJsonArray rowsAfterComparisons;
    double afterFirstShow = 0;
    std::vector<double> widthSteps;
    std::vector<double> ticks;
    std::vector<double> scrolls;
    for (int run = 0; run < 3; ++run) {
        DuplicatesView view(model);
        view.resize(kWidth, kHeight);
        view.show();
        paint(view);
        firstShows.push_back(compare(view, report.root));
        if (run == 0) {
            afterFirstShow = memoryMB("VmRSS:");
            memoryAfterComparisons.append(std::round(afterFirstShow * 10) / 10);
            rowsAfterComparisons.append(rowsMade(view));
        }
        secondShows.push_back(compare(view, report.root));
        if (run == 0) {
            memoryAfterComparisons.append(std::round(memoryMB("VmRSS:") * 10) / 10);
            rowsAfterComparisons.append(rowsMade(view));
            // More comparisons: the memory stays where it was.
            for (int more = 0; more < 3; ++more) {
                compare(view, report.root);
                memoryAfterComparisons.append(std::round(memoryMB("VmRSS:") * 10) / 10);
                rowsAfterComparisons.append(rowsMade(view));
            }
        }
        // A drag of the window's edge: narrower by 16 pixels at a time, then wider again.
        for (int step = 1; step <= 8; ++step) {
            const int width = step <= 4 ? kWidth - 16 * step : kWidth - 16 * (8 - step);
            widthSteps.push_back(bench::secondsOf([&] {
                view.resize(width, kHeight);
                paint(view);
            }));
        }
        // Ticks of copies in view: the review button's count changes with each.
        for (int i = 0; i < std::min(4, groupCount); ++i) {
            DuplicateFileRow* row = view.groupList()->rowFor(report.groups.at(i).files.at(1).path);
            auto* tick = row ? row->findChild<QAbstractButton*>(QStringLiteral("tickBox")) : nullptr;
            if (!tick)
                continue;
            ticks.push_back(bench::secondsOf([&] {
                tick->click();
                paint(view);
            }));
        }
        // Scrolling: a wheel's steps down from the top, then jumps through the report and back.
        if (auto* page = view.findChild<QScrollArea*>()) {
            QScrollBar* bar = page->verticalScrollBar();
            bar->setValue(0);
            paint(view);
            for (int step = 0; step < 30; ++step)
                scrolls.push_back(bench::secondsOf([&] {
                    bar->setValue(bar->value() + 120);
                    paint(view);
                }));
            for (const double at : {0.25, 0.5, 0.75, 1.0, 0.0})
                scrolls.push_back(bench::secondsOf([&] {
                    bar->setValue(int(bar->maximum() * at));
                    paint(view);
                }));
        }
    }
    printTimes(QStringLiteral("duplicatesFirstShow"), firstShows, sized);
    printTimes(QStringLiteral("duplicatesSecondShow"), secondShows, sized);
    printTimes(QStringLiteral("duplicatesWidthStep"), widthSteps, sized);
    printTimes(QStringLiteral("duplicatesTick"), ticks, sized);
    printTimes(QStringLiteral("duplicatesScrollStep"), scrolls, sized);

    // The review of a thousand copies (or all that can go, in a smaller report).
    QStringList going;
    for (const DuplicateGroup& group : report.groups)
        for (qsizetype f = 1; f < group.files.size() && going.size() < 1000; ++f)
            going.append(group.files.at(f).path);
    std::vector<double> reviews;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        auto* dialog = new DuplicatesReviewDialog(going);
        dialog->open();
        paint(*dialog);
        reviews.push_back(double(clock.nsecsElapsed()) / 1e9);
        delete dialog;
        QCoreApplication::processEvents();
    }
    QJsonObject reviewed = what;
    reviewed.insert(QStringLiteral("copies"), int(going.size()));
    printTimes(QStringLiteral("reviewOpen"), reviews, reviewed);

    if (confirm) {
        const ScanReport findingsReport = confirmReport(findings, home.path());
        QSet<QString> all;
        for (const ModuleResult& module : findingsReport.modules)
            for (const CleanupItem& item : module.items)
                all.insert(item.id);
        model.setReport(findingsReport);
        model.setPhase(AppModel::Phase::done());
        model.setSelection(all);
        model.requestClean();
        std::vector<double> opens;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer clock;
            clock.start();
            auto* sheet = new ConfirmSheet(model);
            sheet->show();
            paint(*sheet);
            opens.push_back(double(clock.nsecsElapsed()) / 1e9);
            delete sheet;
            QCoreApplication::processEvents();
        }
        printTimes(QStringLiteral("confirmOpen"), opens,
                   QJsonObject{{"findings", int(model.selectedItems().size())}, {"language", language}});
    }

    QJsonObject memory = sized;
    memory.insert(QStringLiteral("name"), QStringLiteral("memory"));
    memory.insert(QStringLiteral("beforeMB"), std::round(before * 10) / 10);
    memory.insert(QStringLiteral("afterFirstShowMB"), std::round(afterFirstShow * 10) / 10);
    memory.insert(QStringLiteral("afterComparisonsMB"), memoryAfterComparisons);
    memory.insert(QStringLiteral("rowsAfterComparisons"), rowsAfterComparisons);
    memory.insert(QStringLiteral("peakMB"), std::round(memoryMB("VmHWM:") * 10) / 10);
    bench::printJsonLine(memory);
    return 0;
}

QList<int> numbers(const char* text, bench::CommandLine& arguments)
{
    QList<int> made;
    for (const QByteArray& part : QByteArray(text).split(',')) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 1)
            arguments.fail(std::string("--groups takes whole numbers of at least 1, not \"") + text + "\"");
        made.append(value);
    }
    return made;
}

} // namespace

constexpr const char kUsage[] =
    "usage: plenwick-duplicates-screen-bench [--groups N,N,...] [--languages en,de] [--findings N]\n"
    "Times the duplicates screen offscreen over reports of N groups of long paths (default\n"
    "200,1000,5000,20000), each in English and German: its first show, the show after a second\n"
    "comparison, a width step, a tick, scrolling, the review's opening with 1,000 copies and the\n"
    "confirmation's opening with N findings (default 4,000); and the memory each takes. Each\n"
    "report runs in a process of its own (--one GROUPS LANGUAGE [--confirm]).\n";

int main(int argc, char** argv)
{
    QList<int> groups{200, 1000, 5000, 20000};
    QStringList languages{QStringLiteral("en"), QStringLiteral("de")};
    int findings = 4000;
    // One measurement in this process (how the program runs each of its own).
    std::optional<std::pair<int, QString>> one;
    bool confirm = false;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--groups"))
            groups = numbers(arguments.value(), arguments);
        else if (arguments.is("--languages"))
            languages = QString::fromUtf8(arguments.value()).split(u',', Qt::SkipEmptyParts);
        else if (arguments.is("--findings"))
            findings = arguments.count();
        else if (arguments.is("--one")) {
            const int count = arguments.count();
            one = std::pair(count, QString::fromUtf8(arguments.value()));
        } else if (arguments.is("--confirm"))
            confirm = true;
        else
            arguments.unknown();
    }
    picturekit::OffscreenPictures offscreen;
    QApplication app(argc, argv);
    if (one) {
        // The program's own heap, as it sets it when it starts.
        HeapPolicy::apply();
        CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
        return measureOne(one->first, one->second, findings, confirm);
    }
    int status = 0;
    for (const QString& language : languages) {
        for (qsizetype i = 0; i < groups.size(); ++i) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList childArguments{QStringLiteral("--one"), QString::number(groups.at(i)), language,
                                       QStringLiteral("--findings"), QString::number(findings)};
            // The confirmation once per language, beside the first report.
            if (i == 0)
                childArguments.append(QStringLiteral("--confirm"));
            child.start(QCoreApplication::applicationFilePath(), childArguments);
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
            std::fputs(child.readAllStandardOutput().constData(), stdout);
            std::fflush(stdout);
        }
    }
    return status;
}
