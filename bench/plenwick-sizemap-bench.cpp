// The size map at 10,000 and 100,000 generated findings (long-tailed sizes, short titles),
// offscreen: choosing and ordering the findings, the plan at 900 points, the first render, a
// repaint from the cached image, a drag over 20 widths and 1,000 hit-tests. One JSON line per
// measured thing (and the cost of handing the map new findings), with the median of several runs in milliseconds. Run
// it on one core (taskset -c 0) to compare with the goals at 100,000: plan 50 ms, first render 100 ms, repaint 2 ms,
// hit-test 0.1 ms.

#include "BenchSupport.h"
#include "PictureSupport.h"

#include "InterfaceStrings.h"
#include "Screens/Overview/SizeMap.h"
#include "Screens/Overview/SizeMapView.h"
#include "Support/CoreStrings.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cmath>
#include <cstdio>

using namespace plenwick;

namespace {

constexpr qreal kWidth = 900;

QList<CleanupItem> generated(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    const QDateTime finished = QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc());
    QList<CleanupItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        CleanupItem item;
        item.id = QStringLiteral("finding-%1").arg(i);
        item.storedTitle = QStringLiteral("cache %1").arg(i);
        item.moduleID = ModuleID::node;
        item.classification = Classification(random.bounded(3));
        // Pareto-like: a few huge findings, a long tail of small ones.
        const double u = std::max(1e-9, random.generateDouble());
        item.measurement.allocatedBytes = quint64(4096.0 * std::pow(u, -1.4));
        if (random.bounded(10) > 0)
            item.measurement.newestModified = finished.addSecs(-qint64(random.bounded(200 * 86400)));
        items.append(item);
    }
    return items;
}

void line(const char* what, int findings, double milliseconds, int runs)
{
    std::printf("{\"bench\":\"sizemap\",\"what\":\"%s\",\"findings\":%d,\"milliseconds\":%.4f,\"runs\":%d}\n", what,
                findings, milliseconds, runs);
    std::fflush(stdout);
}

template <typename Work>
double medianMilliseconds(int runs, Work&& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(bench::secondsOf(work) * 1000);
    return bench::median(times);
}

void measure(int count)
{
    const QList<CleanupItem> findings = generated(count, 23);
    const QDateTime finished = QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc());
    constexpr int runs = 5;

    QList<CleanupItem> items;
    line("items", count,
         medianMilliseconds(runs, [&] { items = SizeMap::items(findings, SizeMap::Scope::everything); }), runs);

    SizeMapView view;
    line("new findings (titles, sizes, size texts)", count,
         medianMilliseconds(runs, [&] { view.setItems(items, finished); }), runs);
    SizeMapLayout::Plan plan;
    line("plan at 900", count,
         medianMilliseconds(runs,
                            [&] {
                                plan = view.layout().arrange(
                                    kWidth, [&view](int index) { return view.idealSize(index); }, &SizeMap::labelWidth);
                            }),
         runs);

    const int height = view.heightForWidth(int(kWidth));
    view.resize(int(kWidth), height);
    view.show();
    QApplication::processEvents();
    QImage target(QSize(int(kWidth), height) * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    const auto paint = [&] { view.render(&target, QPoint(), QRegion(), QWidget::DrawWindowBackground); };

    line("first render", count,
         medianMilliseconds(runs,
                            [&] {
                                view.setAgeMode(!view.ageMode()); // a new picture, the plan kept
                                paint();
                            }),
         runs);
    paint();
    line("repaint from the cache", count, medianMilliseconds(20, paint), 20);

    // A drag: 20 widths in a row, each painted, then the layout once the width settles.
    line("drag over 20 widths", count,
         medianMilliseconds(3,
                            [&] {
                                for (int step = 0; step < 20; ++step) {
                                    view.resize(int(kWidth) - 10 * step, height);
                                    paint();
                                }
                                view.settle();
                                paint();
                            }),
         3);
    view.resize(int(kWidth), height);
    view.settle();
    paint();

    QRandomGenerator random(7);
    QList<QPointF> points;
    for (int i = 0; i < 1000; ++i)
        points.append(QPointF(random.bounded(kWidth), random.bounded(double(height))));
    int hits = 0;
    const double total = medianMilliseconds(runs, [&] {
        for (const QPointF& point : points)
            hits += view.hitTest(point).kind != SizeMapView::Hit::Kind::none;
    });
    line("hit-test (one of 1,000)", count, total / points.size(), runs);
    if (hits < 0)
        std::printf("unreachable\n");
}

} // namespace

// What --help prints.
constexpr const char kUsage[] = "usage: plenwick-sizemap-bench\n"
                                "Times the size map offscreen at 10,000 and 100,000 generated findings.\n";

int main(int argc, char** argv)
{
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next())
        arguments.unknown();
    picturekit::OffscreenPictures offscreen;
    QApplication app(argc, argv);
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    for (const int count : {10'000, 100'000})
        measure(count);
    return 0;
}
