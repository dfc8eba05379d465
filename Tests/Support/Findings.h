#pragma once
// Findings and reports built field by field for tests that need a report's shape, not a scan,
// and what tests read back of a clean-up's receipt: nothing here touches the disk. Header-only.

#include "Cleaning/Receipt.h"
#include "Support/CalendarClock.h"
#include "Model/CleanupItem.h"
#include "Model/ScanReport.h"

#include <QStringList>
#include <QUuid>

namespace plenwick::testkit {

// A finding with its identifier (also its title), module, class, allocated bytes and removal.
inline CleanupItem finding(const QString& id, ModuleID module, Classification classification, quint64 bytes,
                           const RemovalStrategy& removal = RemovalStrategy::deletePaths({}))
{
    CleanupItem item;
    item.id = id;
    item.moduleID = module;
    item.storedTitle = id;
    item.classification = classification;
    item.measurement.allocatedBytes = bytes;
    item.removal = removal;
    return item;
}

// A receipt of `entries` under an identifier of its own.
inline Receipt receiptOf(QList<ReceiptEntry> entries,
                         const QDateTime& performedAt = CalendarClock().nowInWholeSeconds(), bool dryRun = false)
{
    return Receipt{QUuid::createUuid(), performedAt, std::move(entries), dryRun};
}

// The identifiers of the findings `entries` record, in entry order.
inline QStringList itemIDs(const QList<ReceiptEntry>& entries)
{
    QStringList ids;
    for (const ReceiptEntry& entry : entries)
        ids.append(entry.itemID);
    return ids;
}
inline QStringList itemIDs(const Receipt& receipt)
{
    return itemIDs(receipt.entries);
}

} // namespace plenwick::testkit
