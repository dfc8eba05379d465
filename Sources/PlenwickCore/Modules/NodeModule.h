#pragma once
// Finds the package caches JavaScript package managers keep in the home folder: npm's content
// cache and the pnpm store (each removed by its tool's own command; pnpm prunes only what no
// project links to any more), and the Yarn and Bun caches (deleted). It reads the file system
// only. One instance lives in the scanner's module list; it holds nothing, so a scan may run on
// any thread and several at once.

#include "Modules/ScanModule.h"

#include <QString>
#include <optional>

namespace plenwick {

class NodeModule : public ScanModule {
public:
    NodeModule() = default;

    ModuleID id() const override { return ModuleID::node; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    // The pnpm store: the first of its usual places that exists, later ones not looked at.
    static std::optional<QString> storePath(const ScanContext& context);
    // Those places, relative to the home folder, in the order they are tried.
    static const QStringList& storeCandidates();
};

} // namespace plenwick
