/*
 * Draws every picture of snapshot mode into a folder. render loads the fonts, writes access.txt
 * and starts a dry run through dryRun. When that receipt arrives it builds a Stage from it and
 * runs drawPasses. drawPasses sets the application appearance, dark then light, and draws each
 * entry of pictures() through write. Each entry's build may pose the model, so drawPasses records
 * the model's phases before each build and restores them afterwards. Failures from every step are
 * added up into one exit status.
 */
#include "Snapshot.h"

#include "AppClock.h"
#include "Awaiting.h"
#include "Cleaning/SafetyGuard.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "LaunchOptions.h"
#include "Screens/MenuBar/MenuBarItemProof.h"
#include "Screens/CleanFlow/CleaningSheet.h"
#include "Screens/CleanFlow/ConfirmSheet.h"
#include "Screens/CleanFlow/DoneSheet.h"
#include "Screens/MenuBar/MenuBar.h"
#include "Screens/Onboarding/Onboarding.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Frame/FrameLogic.h"
#include "Screens/Frame/ScanningPanel.h"
#include "Support/CoreStrings.h"
#include "Platform/FullDiskAccess.h"
#include "ViewPicture.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPromise>
#include <QSaveFile>
#include <QUuid>
#include <QVBoxLayout>
#include <cstdio>

namespace plenwick::Snapshot {

namespace {

// A page of the window's background holding one view: stretched across it (a screen) or
// centred in it (the scanning panel).
class Canvas : public QWidget {
public:
    // Releasing the content into the layout makes this widget its parent, so the canvas owns and
    // deletes it. An empty alignment stretches the content, while Qt::AlignCenter keeps it at its
    // own size.
    Canvas(std::unique_ptr<QWidget> content, Qt::Alignment alignment)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content.release(), 0, alignment);
    }

protected:
    // The canvas colour is resolved against this widget, so it follows the appearance that
    // ViewPicture sets on the view being drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::canvas.resolved(this));
    }
};

void fail(const QString& line)
{
    // Each failure is one line on standard error, prefixed "plenwick: ".
    std::fprintf(stderr, "plenwick: %s\n", qPrintable(line));
}

// The picture is 1040 wide, with the height the screen asks for at that width. Its build switches
// the model to `route` and never switches it back, so after a pass the model stays on the last
// route drawn.
Picture routePicture(const QString& stem, Route route)
{
    return {stem,
            [route](Stage& stage) -> std::unique_ptr<QWidget> {
                stage.model.showRoute(route);
                return std::make_unique<Canvas>(screen(route, stage.model), Qt::Alignment());
            },
            {kRouteWidth, std::nullopt}};
}

// Its own width and the height its content asks for.
template <typename Make>
Picture naturalPicture(const QString& stem, Make make)
{
    // An empty Frame has width 0 and no height, so the view is drawn at its size hint's width and
    // the height it asks for at that width.
    return {stem, [make](Stage& stage) -> std::unique_ptr<QWidget> { return make(stage); }, {}};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit. On an early return,
    // destroying it without a commit discards the temporary file, so a failed write leaves any
    // earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// The passes, every picture of each; the count of pictures not written.
int drawPasses(Stage& stage, const QDir& folder)
{
    // Two appearances times fourteen pictures gives 28 files, and each one that is not written
    // adds one failure.
    int failures = 0;
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        ViewEnvironment::setApplicationAppearance(appearance);
        for (const Picture& picture : pictures()) {
            // The phases are captured before the build, because some builds (scanning,
            // sheet-confirm) pose the model themselves.
            const AppModel::Phase phase = stage.model.phase();
            const AppModel::CleanPhase cleanPhase = stage.model.cleanPhase();
            const QString path = folder.filePath(fileName(picture.stem, appearance));
            {
                // The view lives only inside this block, so it is destroyed before the model's
                // phases are put back.
                const std::unique_ptr<QWidget> view = picture.build(stage);
                // What the view asked of the model's threads is back before it is drawn.
                stage.model.awaitScreenWork();
                // A failed picture is reported and counted, and the loop moves on to the next
                // picture.
                if (!write(*view, path, appearance, picture.frame)) {
                    fail(QStringLiteral("could not write %1").arg(QDir::toNativeSeparators(path)));
                    ++failures;
                }
            }
            stage.pose(phase, cleanPhase);
        }
    }
    // The run ends in the light appearance, whatever the appearance was before.
    ViewEnvironment::setApplicationAppearance(Appearance::light);
    return failures;
}

} // namespace

void Stage::pose(const AppModel::Phase& phase, const AppModel::CleanPhase& cleanPhase)
{
    // The phase is set before the clean phase, in the same order a caller passes them.
    model.setPhase(phase);
    model.setCleanPhase(cleanPhase);
}

const QList<Picture>& pictures()
{
    // The table is built once, on the first call, and its order is the drawing order within each
    // pass.
    static const QList<Picture> table = {
        routePicture(QStringLiteral("overview"), Route::overview),
        routePicture(QStringLiteral("projects"), Route::projects),
        routePicture(QStringLiteral("cleanup"), Route::cleanup),
        routePicture(QStringLiteral("history"), Route::history),
        routePicture(QStringLiteral("duplicates"), Route::duplicates),
        routePicture(QStringLiteral("settings"), Route::settings),
        {QStringLiteral("scanning"),
         [](Stage& stage) -> std::unique_ptr<QWidget> {
             // The model enters the scanning phase with half of the enabled panel modules marked
             // finished, and its clean phase is kept as it is.
             stage.pose(AppModel::Phase::scanning(
                            halfFinished(FrameLogic::panelModules(stage.model.preferences().disabledModules()))),
                        stage.model.cleanPhase());
             // The scanning panel is centred at its own size on a canvas of 900 by 620.
             return std::make_unique<Canvas>(std::make_unique<ScanningPanel>(stage.model), Qt::AlignCenter);
         },
         {kScanningWidth, kScanningHeight}},
        naturalPicture(QStringLiteral("sheet-done-issues"),
                       [](Stage& stage) { return std::make_unique<DoneSheet>(stage.model, stage.issues); }),
        naturalPicture(QStringLiteral("sheet-confirm"),
                       [](Stage& stage) {
                           // As the user sees it: asked to confirm, so Remove can be pressed.
                           stage.pose(stage.model.phase(), AppModel::CleanPhase::confirming());
                           // This is built after the pose, so the sheet is made while the model is
                           // already confirming.
                           return std::make_unique<ConfirmSheet>(stage.model);
                       }),
        naturalPicture(QStringLiteral("sheet-cleaning"),
                       [](Stage& stage) { return std::make_unique<CleaningSheet>(stage.progress); }),
        naturalPicture(QStringLiteral("sheet-done"),
                       [](Stage& stage) { return std::make_unique<DoneSheet>(stage.model, stage.dryRun); }),
        naturalPicture(QStringLiteral("onboarding"),
                       [](Stage& stage) { return std::make_unique<Onboarding>(stage.model); }),
        naturalPicture(QStringLiteral("menubar"),
                       [](Stage& stage) {
                           // The menu bar popover gets empty actions, so nothing is wired to its
                           // buttons.
                           return std::make_unique<MenuBarPopover>(stage.model, MenuBarPopover::Actions{});
                       }),
        naturalPicture(QStringLiteral("menubar-item"),
                       [](Stage& stage) { return std::make_unique<MenuBarItemProof>(stage.model); }),
    };
    return table;
}

QString fileName(const QString& stem, Appearance appearance)
{
    // For example, "overview" in the dark appearance gives "overview-dark.png".
    return stem + (appearance == Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
}

std::unique_ptr<QWidget> screen(Route route, AppModel& model)
{
    // The caller takes ownership of the widget that RootView::makeScreen returns.
    return std::unique_ptr<QWidget>(RootView::makeScreen(route, model));
}

QList<ModuleID> halfFinished(const QList<ModuleID>& enabled)
{
    // The first size/2 entries are kept: five modules keep the first two, one module keeps none,
    // and an empty list stays empty.
    return enabled.mid(0, enabled.size() / 2);
}

CleanProgress cleaningProgress(qint64 selected, quint64 bytesFreed)
{
    // 2 × B ÷ 3 in parts, so that no B makes 2 × B wrap.
    const quint64 soFar = bytesFreed / 3 * 2 + bytesFreed % 3 * 2 / 3;
    // For 2 selected findings this gives 1 of 2, and for 0 it gives 1 of 1. For B = 11 the freed
    // figure is 11/3*2 + (11%3)*2/3 = 6 + 1 = 7, the same as 22/3 rounded down.
    return {std::max<qint64>(selected - 3, 1), std::max<qint64>(selected, 1), QStringLiteral("~/Library/Caches/pip"),
            soFar};
}

Receipt issuesReceipt(const Receipt& dryRun, const QDateTime& performedAt)
{
    // Each call gets a fresh identifier, so two calls never produce the same receipt.
    Receipt receipt{QUuid::createUuid(), performedAt, {}, true};
    ReceiptEntry refused;
    refused.itemID = QStringLiteral("snapshot.refused");
    refused.moduleID = ModuleID::xcode;
    refused.title = QStringLiteral("DerivedData");
    refused.method = RemovalMethod::refused;
    refused.note =
        engineText(QStringLiteral("The directory contains protected data: %@."), {FormatArg(QStringLiteral(".git"))});
    ReceiptEntry failed;
    failed.itemID = QStringLiteral("snapshot.failed");
    failed.moduleID = ModuleID::python;
    failed.title = engineText(QStringLiteral("uv cache"));
    failed.method = RemovalMethod::failed;
    // The failed entry's note is the cleaner's own "in use" text for that cache.
    failed.note = Cleaner::uvCacheInUse();
    // A finding the sheet lists as skipped or failed was not removed: the dry run's entry for it
    // goes, so that the amount removed does not count it as well.
    const auto standsFor = [](const ReceiptEntry& issue, const ReceiptEntry& entry) {
        // An entry matches an issue when both its module and its title are equal, so every dry-run
        // entry with that pair is dropped.
        return entry.moduleID == issue.moduleID && entry.title == issue.title;
    };
    for (const ReceiptEntry& entry : dryRun.entries)
        if (!standsFor(refused, entry) && !standsFor(failed, entry))
            receipt.entries << entry;
    // The two issues come after all surviving dry-run entries.
    receipt.entries << refused << failed;
    return receipt;
}

bool write(QWidget& view, const QString& path, Appearance appearance, const Frame& frame)
{
    // The picture is drawn at two pixels per point with the snapshot flag set.
    const QImage image = ViewPicture::render(view, {appearance, frame.width, frame.height, 2.0, true});
    QByteArray png;
    QBuffer buffer(&png);
    // A null image or a failed PNG encoding returns false before anything is written to `path`.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    return writeFile(path, png);
}

QFuture<Receipt> dryRun(AppModel& model)
{
    // The guard of a clean-up of this report, minus the user's own protected paths; a sample's
    // paths lie under the sample's home.
    const SafetyGuard guard = model.reportGuard({});
    // The selection is copied on the GUI thread, so the work off the thread never touches the
    // model.
    const QList<CleanupItem> items = model.selectedItems();
    // Dated by the interface's clock, which pictures of the sample fix at its own moment.
    const QDateTime performedAt = AppClock::nowInWholeSeconds();

    // The promise is shared by the work and by its result closure, so it stays alive until the
    // receipt has been added, whichever of them finishes last.
    auto promise = std::make_shared<QPromise<Receipt>>();
    promise->start();
    const QFuture<Receipt> future = promise->future();
    model.runOffThread(&model, nullptr, [items, guard, performedAt, promise]() -> std::function<void()> {
        // The third argument of clean is true, and the caller treats the result as a dry run.
        Receipt receipt = Cleaner().clean(items, guard, true);
        // The receipt's date is replaced with the time taken on the GUI thread before the work
        // started.
        receipt.performedAt = performedAt;
        // The work returns this closure, which hands over the receipt and finishes the future.
        return [receipt = std::move(receipt), promise] {
            promise->addResult(receipt);
            promise->finish();
        };
    });
    return future;
}

QFuture<int> render(AppModel& model, const QString& folder)
{
    // Fonts load on first use; a missing file draws every text in a fallback (reported there).
    Type::sansFamily();
    Type::monoFamily();
    // Each font file that could not be loaded counts as one failure toward the exit status.
    int failures = int(Type::unloadedFontFiles().size());

    const QDir dir(folder);
    // If the folder cannot be made, the run goes on: access.txt and every picture then fail and
    // are counted separately.
    if (!QDir().mkpath(dir.absolutePath())) {
        fail(QStringLiteral("could not create the folder %1").arg(QDir::toNativeSeparators(dir.absolutePath())));
        ++failures;
    }
    const QString access = dir.filePath(QStringLiteral("access.txt"));
    if (!writeFile(access, FullDiskAccess().report().toUtf8())) {
        fail(QStringLiteral("could not write %1").arg(QDir::toNativeSeparators(access)));
        ++failures;
    }

    // The selection size is taken before the dry run starts, and it feeds the cleaning sheet's
    // figures.
    const qint64 selected = model.selectedItems().size();
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    const QFuture<Receipt> receipt = dryRun(model);
    // The model is captured by reference, so it must outlive the dry run. The failures counted so
    // far are captured by value and added to the passes' count.
    afterward(QFuture<void>(receipt), &model, [&model, dir, receipt, selected, failures, promise] {
        const Receipt done = receipt.result();
        Stage stage{model, done, issuesReceipt(done, AppClock::nowInWholeSeconds()),
                    cleaningProgress(selected, done.bytesFreed())};
        const int total = failures + drawPasses(stage, dir);
        // Any number of failures collapses to an exit status of 1.
        promise->addResult(total == 0 ? 0 : 1);
        promise->finish();
    });
    return promise->future();
}

} // namespace plenwick::Snapshot
