#pragma once
// What a start does once the main window is up, in order: the locale probe (answered by main()
// before any window exists, so here only for completeness), snapshot mode (first scan, pictures,
// exit with the pictures' status), or a normal start: eject the volume the previous copy ran
// from, offer the move into the applications folder, the first scan when onboarding is done and
// no report exists, then, unless "--validation" or "--demo-data" (whose scheduled runs would
// scan and clean the real disk under the sample), the notification permission (with scheduled
// scans on) and the scheduler. Each outside step is a seam; a start fills them with the
// program's own. GUI thread only.

#include "LaunchOptions.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>

namespace plenwick {

class AppModel;

class LaunchTask : public QObject {
    Q_OBJECT
public:
    struct Steps {
        std::function<void()> printProbeLine;
        // Ends the program with a status (after the probe and after the pictures).
        std::function<void(int)> exit;
        // Draws every screen into the folder; the future gives the exit status (1 when a file
        // could not be written). Missing: nothing is drawn and the status is 0.
        std::function<QFuture<int>(AppModel&, const QString& folder)> renderSnapshot;
        // The two move-into-applications steps; nothing until the installer exists.
        std::function<QFuture<void>()> ejectLaunchVolumeIfRequested;
        std::function<QFuture<void>()> offerInstallIfNeeded;
        std::function<QFuture<void>()> requestNotificationPermission;
        std::function<bool()> scheduledScansEnabled;
    };

    // Missing steps do nothing (the exit step ends the event loop).
    LaunchTask(AppModel& model, LaunchOptions options, Steps steps, QObject* parent = nullptr);

    // Runs the sequence; the future finishes when the task ends.
    QFuture<void> run();

private:
    void normalStart(const std::shared_ptr<QPromise<void>>& promise);
    void afterFirstScan(const std::shared_ptr<QPromise<void>>& promise);

    AppModel& m_model;
    LaunchOptions m_options;
    Steps m_steps;
};

} // namespace plenwick
