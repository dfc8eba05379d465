#pragma once
// Duplicate reports the screens program draws, and the duplicates work that answers them at once:
// shared by the duplicates screen's states and the smallest window's.

#include "Demo/DemoReport.h"
#include "Discovery/DuplicateReport.h"
#include "Operations/DuplicatesOperation.h"
#include "screens/ScreenStates.h"

#include <QDateTime>
#include <QUuid>
#include <chrono>
#include <thread>

namespace plenwick::DuplicateSamples {

// Copies whose paths are longer than their lines: an Android build's output in two projects and
// an export of it, and a wheel whose name alone outruns a line, where two copies differ only
// towards their ends.
inline DuplicateReport longPaths()
{
    const QString home = DemoReport::home();
    const QString apk = QStringLiteral("/app/build/outputs/apk/release/app-release.apk");
    const QString wheel = QStringLiteral("/orbit_ml-2.4.1-cp312-cp312-manylinux_2_17_x86_64.manylinux2014_x86_64.whl");
    const auto file = [](const QString& path, quint64 bytes) {
        DuplicateFile made;
        made.path = path;
        made.logicalBytes = bytes;
        made.allocatedBytes = bytes;
        return made;
    };
    DuplicateReport report;
    report.root = home;
    report.groups = {
        DuplicateGroup{QStringLiteral("a1"),
                       {file(home + QStringLiteral("/Downloads/Exports/orbit-android-2.4.1-release-candidate") + apk,
                             42'800'000),
                        file(home + QStringLiteral("/Projects/orbit-android") + apk, 42'800'000),
                        file(home + QStringLiteral("/Projects/orbit-android-backup") + apk, 42'800'000)}},
        DuplicateGroup{QStringLiteral("b2"),
                       {file(home + QStringLiteral("/Downloads") + wheel, 18'200'000),
                        file(home + QStringLiteral("/Projects/orbit-ml/dist") + wheel, 18'200'000)}},
    };
    return report;
}

// Makes the stage's duplicates work answer `report` at once (or, `blocking`, only when
// cancelled), move nothing to the Trash and never read the history.
inline void install(ScreenStage& stage, const DuplicateReport& report, bool blocking = false)
{
    DuplicatesOperation::Services services;
    services.compare = [blocking, report](const QString&, const QString&, const CancellationTest& isCancelled) {
        while (blocking && !isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return report;
    };
    services.trash = [](const DuplicateReport& compared, const QSet<QString>& selection, const SafetyGuard&,
                        const CancellationTest&) {
        Receipt receipt;
        receipt.id = QUuid::createUuid();
        receipt.performedAt = DemoReport::anchor();
        for (const DuplicateGroup& group : compared.groups)
            for (const DuplicateFile& file : group.files)
                if (selection.contains(file.path)) {
                    ReceiptEntry entry;
                    entry.itemID = file.path;
                    entry.paths = {file.path};
                    entry.method = receipt.entries.isEmpty() ? RemovalMethod::trashed : RemovalMethod::refused;
                    entry.bytes = entry.method == RemovalMethod::trashed ? file.logicalBytes : 0;
                    receipt.entries.append(entry);
                }
        return receipt;
    };
    services.holdHistory = [](HistoryStore::Refusal*) { return std::make_optional<HistoryStore::Reservation>(); };
    services.appendHistory = [](const Receipt&, HistoryStore::Reservation*) { return true; };
    // Made-up copies: every export may be ticked.
    services.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
    stage.model().installDuplicates(services);
}

} // namespace plenwick::DuplicateSamples
