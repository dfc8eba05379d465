#pragma once
// Snapshot mode: started with "--snapshot" and a folder, the program scans, draws every screen,
// the scanning panel, the clean-up sheets, onboarding and the menu bar views, dark then light,
// into "<stem>-dark.png" and "<stem>-light.png" in that folder beside "access.txt", and quits.
// The clean-up sheets are fed by a dry run (off the GUI thread, never in the history). Each
// picture is built through the factory its view has for the program (RootView::makeScreen for
// the screens, the sheets' and onboarding's own classes), so whatever a screen draws for the
// user it draws here. Every file is written whole or not at all; each failure is one line on
// standard error and makes the status 1, while every other picture is still drawn.
//
//     Snapshot::render(model, folder)  // from the launch task's render step

#include "AppModel.h"
#include "Cleaning/Cleaner.h"
#include "Cleaning/Receipt.h"
#include "Desktop/Appearance.h"
#include "Route.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace plenwick::Snapshot {

// What the pictures of one run are drawn from, beside the model.
struct Stage {
    AppModel& model;
    Receipt dryRun;         // the dry run's receipt (done sheet, cleaning figure)
    Receipt issues;         // the dry run's entries, two sample issues in place of theirs
    CleanProgress progress; // the cleaning sheet's figures

    // Puts the model in the phases a picture shows, as its roads would (render puts them back
    // after each picture).
    void pose(const AppModel::Phase& phase, const AppModel::CleanPhase& cleanPhase);
};

// How a picture is laid out: at `width` (0: the view's own width), `height` high (none: what
// its content asks for at that width).
struct Frame {
    int width = 0;
    std::optional<int> height;
    bool operator==(const Frame&) const = default;
};

// One picture: its file stem, how to build its view (which may change the model: render puts
// the phase back after each picture) and its frame.
struct Picture {
    QString stem;
    std::function<std::unique_ptr<QWidget>(Stage&)> build;
    Frame frame;
};

inline constexpr int kRouteWidth = 1040;
inline constexpr int kScanningWidth = 900;
inline constexpr int kScanningHeight = 620;

// Every picture of a pass, in drawing order.
const QList<Picture>& pictures();

// "<stem>-dark.png" or "<stem>-light.png".
QString fileName(const QString& stem, Appearance appearance);

// The screen the main window shows for `route` (the main window's own factory). GUI thread.
std::unique_ptr<QWidget> screen(Route route, AppModel& model);

// The scanning picture's phase: the first half (rounded down) of the enabled modules finished.
QList<ModuleID> halfFinished(const QList<ModuleID>& enabled);

// The cleaning sheet's figures for `selected` findings after a dry run that freed `bytesFreed`:
// max(n − 3, 1) of max(n, 1), "~/Library/Caches/pip", 2 × B ÷ 3 (without wrapping).
CleanProgress cleaningProgress(qint64 selected, quint64 bytesFreed);

// A new dry-run receipt, dated `performedAt`, with `dryRun`'s entries followed by a refused
// "DerivedData" and a failed "uv cache", which take the place of the dry run's entries of the
// same group and title (what was skipped or failed was not removed).
Receipt issuesReceipt(const Receipt& dryRun, const QDateTime& performedAt);

// A dry run of the model's selection, on one of the model's threads, with the guard a clean-up of
// its report would have (the report's home; none of the user's protected paths), dated by
// AppClock. Nothing is removed and nothing reaches the history. GUI thread.
QFuture<Receipt> dryRun(AppModel& model);

// Draws `view` in `appearance` as a picture laid out by `frame` at two pixels per point and
// saves it as PNG at `path` through a temporary file. False when nothing was written.
bool write(QWidget& view, const QString& path, Appearance appearance, const Frame& frame);

// The whole run into `folder`: "access.txt", the dry run, then both passes. The application is
// left in the light appearance, the model with the settings route and its phase and selection
// as they were. The future gives the exit status: 0, or 1 when the folder, a file or a font
// could not be had (each failure one line on standard error). GUI thread.
QFuture<int> render(AppModel& model, const QString& folder);

} // namespace plenwick::Snapshot
