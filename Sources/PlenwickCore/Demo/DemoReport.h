#pragma once
// The fixed sample scan that stands in for a real one in demonstrations and screen pictures:
// one imaginary developer's machine with a nearly full one-terabyte volume, fifteen findings in
// nine module results, and seven projects with their Git evidence, one repository carrying
// three linked worktrees. Every date is the anchor moved back by a fixed number of seconds, so
// the sample reads the same on every run, day and time zone.
//
// Building it reads no clock, runs no tool and contacts nothing. The one touch of the real
// machine is the finding initialiser's identity lstat of each path to be deleted: a sample path
// that happens to exist is recorded like any other. The paths all lie under `home()`, which
// callers use as the home folder of screens and guards while the sample is shown, so that
// nothing of the real home folder is ever offered in its place.
//
// All members are static; any thread may call them. `anchor()` and `storage()` are made once,
// on first use; the other lists are built afresh on every call, so two reads give equal values.

#include <QDateTime>
#include <QList>
#include <QString>

#include "Model/ModuleResult.h"
#include "Model/ScanReport.h"
#include "Model/StorageCategory.h"
#include "Projects/Project.h"
#include "Projects/Worktree.h"
#include "Model/DiskInfo.h"

namespace plenwick {

class DemoReport {
public:
    DemoReport() = delete;

    // The sample's home folder ("/Users/morrow"); finding details write it as "~".
    static QString home();
    // The moment the sample scan finished, 1789300000 s after the epoch (2026-09-13 11:46:40
    // UTC), in UTC; every sample date is counted back from it.
    static QDateTime anchor();
    // The sample volume: "Macintosh HD", 1000240963584 bytes, 84825604096 free.
    static DiskInfo disk();
    // Developer, applications, documents (unmeasured, with its reason), other and free, adding
    // up to the volume's capacity.
    static QList<StorageCategory> storage();
    // The nine module results in the sample's own order (not by size).
    static QList<ModuleResult> modules();
    // The seven sample projects, largest first.
    static QList<Project> projects();
    // The whole sample report: the modules, disk, storage and projects above, a duration of
    // 21.4 s and `anchor()` as its end.
    static ScanReport report();

private:
    // The linked worktrees of the "orbit-web" sample repository.
    static QList<Worktree> orbitWebWorktrees();
};

} // namespace plenwick
