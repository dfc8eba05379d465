// Times the history file at 1,000 and 10,000 receipts of five entries: HistoryStore::append of
// one more receipt, HistoryStore::loadChecked and HistoryStore::reserve (the room kept before an
// unattended clean-up of five findings), beside Qt's own parse and indented write of the very
// same file (QJsonDocument through QSaveFile, which also flushes to disk and renames).
// The clean road's own reading besides: what a clean-up the user confirmed does with the history
// before its first removal (hold it, and take the receipts it holds for the projects' measure),
// and that with the append of its receipt through the hold.
// One JSON line per size and operation with the median milliseconds, then the ratios the
// history is held to: append against Qt's round trip, and 10,000 receipts against 1,000; and
// the size of a history of 100,000 such receipts beside the largest the store reads.
// With --largest, also how long the program's own largest writes hold their file's lock, which
// LockedFile::lockWait must outlast: an append to a history just under the largest the store
// reads (about 360,000 receipts, 1 GB; some 4 GB of memory), and a change of a setting in a
// settings file at its largest (4 MB).
//
//   plenwick-history-bench [--runs N] [--dir PARENT] [--largest]

#include "BenchSupport.h"
#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "Platform/DefaultsStore.h"
#include "Platform/LockedFile.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace plenwick;

namespace {

Receipt receipt(int index)
{
    Receipt r{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1700000000 + index, Qt::UTC), {}, false};
    const ModuleID modules[] = {ModuleID::xcode, ModuleID::node, ModuleID::python, ModuleID::docker,
                                ModuleID::projects};
    for (int e = 0; e < 5; ++e) {
        ReceiptEntry entry;
        entry.itemID = QStringLiteral("module.item-%1-%2").arg(index).arg(e);
        entry.moduleID = modules[e];
        entry.title = QStringLiteral("Cached build products of project %1").arg(e);
        const QString path =
            QStringLiteral("/home/developer/Library/Caches/com.example.tool-%1/Build %2").arg(index).arg(e);
        entry.paths = {path};
        entry.bytes = quint64(1234567) * quint64(index + 1) + quint64(e);
        entry.method = e == 4 ? RemovalMethod::trashed : RemovalMethod::deleted;
        entry.regeneratedBy = e % 2 ? Regeneration::command(QStringLiteral("npm install"))
                                    : Regeneration::automatic(QStringLiteral("Rebuilt by the tool when it next runs."));
        entry.classification = e == 4 ? Classification::review : Classification::safe;
        entry.action = path;
        if (e == 4)
            entry.trashedPaths =
                QStringList{QStringLiteral("/home/developer/.local/share/Trash/files/Build %1").arg(index)};
        r.entries.append(entry);
    }
    return r;
}

// Five findings like the entries of receipt(), for the room an automatic clean keeps.
QList<CleanupItem> findings()
{
    QList<CleanupItem> items;
    for (int e = 0; e < 5; ++e) {
        const QString path = QStringLiteral("/home/developer/Library/Caches/com.example.tool/Build %1").arg(e);
        items.append(
            CleanupItem(QStringLiteral("module.item-%1").arg(e), ModuleID::system,
                        QStringLiteral("Cached build products of project %1").arg(e), QString(), DirectoryMeasurement(),
                        Classification::safe,
                        Explanation(QString(), QString(), std::nullopt,
                                    Regeneration::automatic(QStringLiteral("Rebuilt by the tool when it next runs."))),
                        RemovalStrategy::deletePaths({path})));
    }
    return items;
}

// The receipts a clean-up takes from its hold of the history: what the hold read.
QList<Receipt> heldHistory(const HistoryStore&, const HistoryStore::Reservation& held)
{
    return held.history();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work>
double milliseconds(Work&& work)
{
    return 1000 * bench::secondsOf(std::forward<Work>(work));
}

// The program's own largest writes, each timed whole: the lock is held from the read to the
// rename, nearly all of it. Medians of `runs` (at most 3 for the history: each run rewrites 1 GB).
bool measureLargestWrites(const QString& folder, int runs)
{
    {
        const QString history = folder + QStringLiteral("/largest");
        QDir().mkpath(history);
        const HistoryStore store(history);
        // As many receipts as the store reads, less a few for the appends' headroom; a receipt
        // takes a little more in a list than alone (its indentation), and its numbers are
        // longest among the last, so it is measured there.
        QList<Receipt> sample;
        for (int i = 0; i < 100; ++i)
            sample.append(receipt(400000 + i));
        const qint64 perReceipt = HistoryCodec::encode(sample).size() / 100 + 1;
        const int count = int(HistoryStore::sizeLimit / perReceipt) - std::min(runs, 3) - 8;
        qint64 size = 0;
        {
            QList<Receipt> receipts;
            receipts.reserve(count);
            for (int i = 0; i < count; ++i)
                receipts.append(receipt(i));
            const QByteArray bytes = HistoryCodec::encode(receipts);
            size = bytes.size();
            QFile file(store.url);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fputs("the largest history could not be written\n", stderr);
                return false;
            }
        }
        std::vector<double> append;
        for (int run = 0; run < std::min(runs, 3); ++run) {
            bool stored = false;
            const Receipt next = receipt(count + run);
            append.push_back(milliseconds([&] { stored = store.append(next); }));
            if (!stored) {
                std::fputs("an append to the largest history failed\n", stderr);
                return false;
            }
        }
        std::printf("{\"bench\":\"history\",\"what\":\"largestAppend\",\"receipts\":%d,\"fileBytes\":%lld,"
                    "\"sizeLimit\":%lld,\"median_ms\":%.2f,\"max_ms\":%.2f,\"lockWait_ms\":%lld,\"runs\":%d}\n",
                    count, (long long)size, (long long)HistoryStore::sizeLimit, bench::median(append),
                    *std::max_element(append.begin(), append.end()),
                    (long long)LockedFile(store.url).writerWait(HistoryStore::sizeLimit).count(), int(append.size()));
        QFile::remove(store.url);
    }
    {
        // A settings file just under its bound, its bulk one key of text.
        const QString path = folder + QStringLiteral("/settings/preferences.json");
        QDir().mkpath(folder + QStringLiteral("/settings"));
        const QByteArray filler(FileDefaultsStore::sizeLimit - 1024, 'x');
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("{\"plenwick.autoClean\": false, \"filler\": \"" + filler + "\"}") < 0)
            return false;
        file.close();
        FileDefaultsStore store(path);
        std::vector<double> write;
        for (int run = 0; run < runs; ++run) {
            bool stored = false;
            write.push_back(
                milliseconds([&] { stored = store.setBoolean(QStringLiteral("plenwick.autoClean"), run % 2); }));
            if (!stored)
                return false;
        }
        std::printf("{\"bench\":\"settings\",\"what\":\"largestWrite\",\"fileBytes\":%lld,\"sizeLimit\":%lld,"
                    "\"median_ms\":%.2f,\"max_ms\":%.2f,\"lockWait_ms\":%lld,\"runs\":%d}\n",
                    (long long)QFileInfo(path).size(), (long long)FileDefaultsStore::sizeLimit, bench::median(write),
                    *std::max_element(write.begin(), write.end()),
                    (long long)LockedFile(path).writerWait(FileDefaultsStore::sizeLimit).count(), runs);
    }
    return true;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] = "usage: plenwick-history-bench [--runs N] [--dir PARENT] [--largest]\n"
                                "Times appending to and loading histories of 1,000 and 10,000 receipts, N runs each\n"
                                "(default 5), in a folder under PARENT (default the temporary folder); --largest\n"
                                "also times the program's largest writes (a history at its size limit, a settings\n"
                                "file at its bound), which hold their file's lock longest.\n";

int main(int argc, char** argv)
{
    int runs = 5;
    QString parent = QDir::tempPath();
    bool largest = false;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--runs"))
            runs = arguments.count();
        else if (arguments.is("--dir"))
            parent = PathCodec::decode(arguments.value());
        else if (arguments.is("--largest"))
            largest = true;
        else
            arguments.unknown();
    }
    QTemporaryDir temporary(parent + QStringLiteral("/plenwick-history-bench-XXXXXX"));
    if (!temporary.isValid())
        return 1;

    std::map<int, std::map<std::string, double>> medians;
    for (const int count : {1000, 10000}) {
        const QString folder = temporary.path() + QStringLiteral("/") + QString::number(count);
        QDir().mkpath(folder);
        const HistoryStore store(folder);
        QList<Receipt> receipts;
        for (int i = 0; i < count; ++i)
            receipts.append(receipt(i));
        {
            QFile file(store.url);
            if (!file.open(QIODevice::WriteOnly) || file.write(HistoryCodec::encode(receipts)) < 0)
                return 1;
        }
        const qint64 size = QFileInfo(store.url).size();

        std::vector<double> append, load, record, qt, beforeRemoval, cleanRoad;
        for (int run = 0; run < runs; ++run) {
            bool stored = false;
            const Receipt next = receipt(count + 2 * run);
            append.push_back(milliseconds([&] { stored = store.append(next); }));
            if (!stored)
                return 1;
            {
                const auto start = std::chrono::steady_clock::now();
                HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
                std::optional<HistoryStore::Reservation> held = store.hold(&refusal);
                if (!held)
                    return 1;
                const QList<Receipt> past = heldHistory(store, *held);
                beforeRemoval.push_back(millisecondsSince(start));
                if (past.size() != count + 2 * run + 1 || !store.append(receipt(count + 2 * run + 1), &*held))
                    return 1;
                cleanRoad.push_back(millisecondsSince(start));
            }
            qsizetype loaded = 0;
            load.push_back(milliseconds([&] { loaded = store.loadChecked().size(); }));
            if (loaded != count + 2 * run + 2)
                return 1;
            bool reserved = false;
            record.push_back(milliseconds([&] {
                HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
                reserved = store.reserve(findings(), 1, &refusal).has_value();
            }));
            if (!reserved)
                return 1;
            const QString copy = folder + QStringLiteral("/qt.json");
            qt.push_back(milliseconds([&] {
                QFile in(store.url);
                in.open(QIODevice::ReadOnly);
                const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
                QSaveFile out(copy);
                out.open(QIODevice::WriteOnly);
                out.write(document.toJson(QJsonDocument::Indented));
                out.commit();
            }));
        }
        medians[count]["append"] = bench::median(append);
        medians[count]["loadChecked"] = bench::median(load);
        medians[count]["reserve"] = bench::median(record);
        medians[count]["qtRoundTrip"] = bench::median(qt);
        medians[count]["cleanRoadBeforeRemoval"] = bench::median(beforeRemoval);
        medians[count]["cleanRoad"] = bench::median(cleanRoad);
        for (const char* what :
             {"append", "loadChecked", "reserve", "qtRoundTrip", "cleanRoadBeforeRemoval", "cleanRoad"})
            std::printf("{\"bench\":\"history\",\"what\":\"%s\",\"receipts\":%d,\"entries\":%d,\"fileBytes\":%lld,"
                        "\"median_ms\":%.2f,\"runs\":%d}\n",
                        what, count, count * 5, (long long)size, medians[count][what], runs);
    }
    for (const int count : {1000, 10000})
        std::printf(
            "{\"bench\":\"history\",\"what\":\"append/qtRoundTrip\",\"receipts\":%d,\"ratio\":%.2f,\"goal\":2}\n",
            count, medians[count]["append"] / medians[count]["qtRoundTrip"]);
    for (const char* what : {"append", "loadChecked"})
        std::printf("{\"bench\":\"history\",\"what\":\"%s 10000/1000\",\"ratio\":%.2f,\"goal\":12}\n", what,
                    medians[10000][what] / medians[1000][what]);

    // What the store's size bound must leave room for: a history of 100,000 receipts, as the
    // store writes it.
    {
        constexpr int many = 100000;
        QList<Receipt> receipts;
        receipts.reserve(many);
        for (int i = 0; i < many; ++i)
            receipts.append(receipt(i));
        const qint64 bytes = HistoryCodec::encode(receipts).size();
        std::printf("{\"bench\":\"history\",\"what\":\"fileBytes\",\"receipts\":%d,\"entries\":%d,\"bytes\":%lld,"
                    "\"sizeLimit\":%lld,\"receiptsWithinLimit\":%lld}\n",
                    many, many * 5, (long long)bytes, (long long)HistoryStore::sizeLimit,
                    (long long)(HistoryStore::sizeLimit / (bytes / many)));
    }
    if (largest && !measureLargestWrites(temporary.path(), runs))
        return 1;
    return 0;
}
