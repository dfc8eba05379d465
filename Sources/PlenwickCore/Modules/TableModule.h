#pragma once
// A scan module that describes what it looks for as a table of cache rows: present when one
// row's location exists, and its scan builds every row in table order into the findings that
// exist. Modules with a presence test or findings of their own derive from it and extend
// `isPresent` or `scan`. Holds only its constant identifier and table, so one instance may
// serve several scans at once from any thread; `scan` blocks while the rows are measured.

#include <QList>

#include "Modules/CacheSpec.h"
#include "Modules/ScanModule.h"

namespace plenwick {

class TableModule : public ScanModule {
public:
    TableModule(ModuleID id, QList<CacheSpec> specs) : specs(std::move(specs)), m_id(id) {}

    ModuleID id() const override { return m_id; }
    // Something exists at one row's location, rows in order.
    bool isPresent(const ScanContext& context) const override;
    // The rows' findings in table order, no unreachable locations, and the module's own
    // presence answer (a derived test included) as the installed flag. Rows are scanned
    // whether or not the module is present.
    ModuleResult scan(const ScanContext& context) const override;

    QList<CacheSpec> specs;

private:
    ModuleID m_id;
};

} // namespace plenwick
