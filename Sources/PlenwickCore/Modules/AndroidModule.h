#pragma once
// The Gradle caches and the Android build cache (from a location table, all safe) and two
// findings built here, both for review: the emulator's virtual devices and the SDK's system
// images. Unlike the other table modules it measures nothing on a machine that shows no sign
// of Android or Gradle use. Built with no arguments into the scanner's module list; an
// immutable value whose scan runs on the scanner's module task. Safe from any thread.

#include <QList>
#include <optional>

#include "Modules/CacheSpec.h"
#include "Modules/ScanModule.h"

namespace plenwick {

class AndroidModule : public ScanModule {
public:
    AndroidModule();

    ModuleID id() const override { return ModuleID::android; }
    // Something exists at ".gradle", ".android" or "Library/Android/sdk".
    bool isPresent(const ScanContext& context) const override;
    // The table findings, then the emulator images, then the SDK system images.
    ModuleResult scan(const ScanContext& context) const override;

    QList<CacheSpec> safeSpecs;

private:
    std::optional<CleanupItem> emulatorImages(const ScanContext& context) const;
    std::optional<CleanupItem> systemImages(const ScanContext& context) const;
};

} // namespace plenwick
