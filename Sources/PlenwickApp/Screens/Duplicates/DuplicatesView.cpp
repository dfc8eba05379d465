/*
 * The duplicates screen widget: the user chooses a folder, the model's DuplicatesOperation
 * compares it, the report comes back as group cards, and ticked copies go to the Trash after a
 * review dialog. Every rule is asked of DuplicatesScreenLogic over m_state. refresh() applies
 * those rules to visibility, enablement and texts, and showReport() rebuilds the report block when
 * a report arrives. Each run gets a fresh cancellation flag, and its number goes into m_run, so
 * finished and trashRecorded signals from any other run are dropped. Whenever a part holding the
 * keyboard is hidden, disabled or deleted, the keyboard moves to keyboardLanding(); m_retiring
 * marks those moments for focusNextPrevChild.
 */
#include "Screens/Duplicates/DuplicatesView.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/ActivityIndicator.h"
#include "DesignSystem/FocusOrder.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/WhyDisclosure.h"
#include "Desktop/FileRevealer.h"
#include "Desktop/FolderChooser.h"
#include "InterfaceText.h"
#include "KeyboardHandBack.h"
#include "Route.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Operations/DuplicatesOperation.h"
#include "Screens/Duplicates/DuplicatesReviewDialog.h"
#include "Screens/ScreenParts.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/SelectableText.h"
#include "Support/ResolvedPath.h"
#include "Support/TextMarker.h"

#include <QPointer>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <utility>

namespace plenwick {

namespace {

using ScreenParts::wrapping;

} // namespace

// The content is built before any signal is connected, and the closing refresh() sets the first
// look: no report and not busy, so the empty panel shows while Compare again and the progress row
// stay hidden.
DuplicatesView::DuplicatesView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_operation(model.duplicates())
{
    setObjectName(routeName(Route::duplicates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenScaffold(model, false, true, makeContent(), this));

    connect(&m_operation, &DuplicatesOperation::finished, this, &DuplicatesView::runFinished);
    connect(&m_operation, &DuplicatesOperation::trashRecorded, this, &DuplicatesView::trashRecorded);
    // Enablement follows the model: a change in whether the application can scan re-runs
    // refresh(), which enables or disables the compare and review buttons.
    connect(&model, &AppModel::canScanChanged, this, &DuplicatesView::refresh);
    connect(&model, &AppModel::duplicateRefreshRequestChanged, this, &DuplicatesView::refreshRequested);
    refresh();
}

// m_cancellation starts as a fresh flag and is replaced only by new ones, so it can be cancelled
// even when no run was ever started.
DuplicatesView::~DuplicatesView()
{
    // Setting the flag does not wait for the work to end; the operation still finishes and records
    // its receipt.
    m_cancellation->cancel();
    // The QPointer reads null once the dialog is gone, so this delete never touches a dialog that
    // was already destroyed. Deleting it here happens while the view is still whole, before
    // QWidget's destructor removes the children.
    if (m_dialog)
        delete m_dialog.data();
}

// Builds the fixed column in reading order: title, description, scope disclosure, action row,
// empty panel, message line and report block. The report block stays empty until showReport()
// fills m_reportLayout.
QWidget* DuplicatesView::makeContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("duplicatesContent"));
    auto* column = ScreenParts::column(content, kSpacing);

    auto* title = new StyledLabel(text("Duplicate files"), Type::title1, Palette::primary);
    title->setObjectName(QStringLiteral("duplicatesTitle"));
    column->addWidget(title);
    column->addWidget(
        wrapping(text("Find identical files and choose which copy to keep."), Type::body, Palette::secondary));

    auto* scope = new WhyDisclosure(PLENWICK_TEXT("What can be scanned and removed?"), m_scopeOpen.binding());
    scope->setObjectName(QStringLiteral("scopeDisclosure"));
    scope->addContent(wrapping(
        text("Choose a folder on your home volume. Repositories, source, package stores, hard links and recently "
             "modified or open files are excluded. Only .ipa, .apk, .aab and .whl exports outside protected "
             "locations can be moved to Trash. Other matches are inspection-only; one identical copy must remain."),
        Type::bodySmall, Palette::secondary));
    column->addWidget(scope);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_choose = new AccentButton(text("Choose folder…"), AccentButtonStyle{true});
    m_choose->setObjectName(QStringLiteral("chooseFolderButton"));
    connect(m_choose, &QAbstractButton::clicked, this, &DuplicatesView::choose);
    m_compareAgain = new AccentButton(text("Compare again"));
    m_compareAgain->setObjectName(QStringLiteral("compareAgainButton"));
    // Compare again re-reads the root of the report on screen, so it does nothing without a
    // report.
    connect(m_compareAgain, &QAbstractButton::clicked, this, [this] {
        if (m_state.report)
            compare(m_state.report->root, m_compareAgain);
    });
    // The indicator, its label and Cancel share one widget, so a single setVisible on m_progress
    // shows or hides all three.
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("comparingProgress"));
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(new ActivityIndicator, 0, Qt::AlignVCenter);
    progress->addWidget(new StyledLabel(text("Comparing file contents…"), Type::bodySmall, Palette::primary), 0,
                        Qt::AlignVCenter);
    m_cancel = new AccentButton(text("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel sets whichever flag is current, which belongs to either a comparison or a move,
    // because both compare() and moveSelected() replace m_cancellation.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_cancellation->cancel(); });
    progress->addWidget(m_cancel, 0, Qt::AlignVCenter);
    // The button starts at a count of 0; refreshReviewButton() keeps its title in step with the
    // selection.
    m_review = new AccentButton(DuplicatesScreenLogic::reviewTitle(0));
    m_review->setObjectName(QStringLiteral("reviewButton"));
    connect(m_review, &QAbstractButton::clicked, this, &DuplicatesView::review);
    actions->addWidget(m_choose, 0, Qt::AlignVCenter);
    actions->addWidget(m_compareAgain, 0, Qt::AlignVCenter);
    actions->addWidget(m_progress, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    actions->addWidget(m_review, 0, Qt::AlignVCenter);
    column->addLayout(actions);

    m_emptyPanel = new ContentUnavailableView(QStringLiteral("doc.on.doc"), text("Choose a folder to begin"),
                                              text("Files stay in place while Plenwick compares their contents."));
    m_emptyPanel->setObjectName(QStringLiteral("chooseFolderPanel"));
    column->addWidget(m_emptyPanel);

    m_message =
        new ScreenParts::ToldLine(Type::body, Palette::warn, QStringLiteral("messageLine"), Type::Wrap::anywhere);
    column->addWidget(m_message);

    m_reportBlock = new QWidget;
    m_reportBlock->setObjectName(QStringLiteral("reportBlock"));
    m_reportLayout = ScreenParts::column(m_reportBlock, kSpacing);
    column->addWidget(m_reportBlock);
    column->addStretch(1);
    return content;
}

// A FolderChoiceError becomes the message line and nothing is compared. A result that is missing
// or empty, as when the chooser is dismissed, leaves the state exactly as it was.
void DuplicatesView::choose()
{
    std::optional<QString> folder;
    try {
        folder = m_model.folderChooser()->chooseFolder(window(), FolderChooser::Request{});
    } catch (const FolderChoiceError& error) {
        m_state.message = error.sentence();
        refresh();
        return;
    }
    if (!folder || folder->isEmpty())
        return;
    // The finder refuses links on the way; the folder they lead to is the one meant (resolved as
    // the engine names it, so that a name that is not UTF-8 stays its own).
    compare(resolvedPath(*folder).value_or(*folder), m_choose);
}

// The starter is the button the keyboard comes back to when no report follows. It is Compare again
// once a report shows, since Choose folder stays, and Choose folder otherwise.
void DuplicatesView::scan(const QString& folder)
{
    compare(folder, m_state.report ? m_compareAgain : m_choose);
}

// beginComparison applies the guards and the resets. When it refuses, nothing here changes either:
// m_run keeps its number, so the result of the run already going still counts.
void DuplicatesView::compare(const QString& folder, QWidget* starter)
{
    if (!DuplicatesScreenLogic::beginComparison(m_state, m_model.canScan()))
        return;
    m_starter = starter;
    // The new flag is made before the operation starts, so the operation receives the same flag
    // that Cancel will set.
    m_cancellation = CancellationFlag::make();
    // Recording this run's number makes runFinished and trashRecorded ignore anything still
    // arriving from earlier runs.
    m_run = m_operation.compare(folder, m_cancellation);
    refresh();
}

// Opens the review of the selected copies in report order. confirming stays true from here until
// the dialog finishes, whatever the answer.
void DuplicatesView::review()
{
    if (!DuplicatesScreenLogic::canReview(m_state, m_model.canScan()))
        return;
    m_state.confirming = true;
    QStringList paths;
    for (const DuplicateFile& file : selectedFiles())
        paths.append(file.path);
    m_dialog = new DuplicatesReviewDialog(paths, this);
    // Runs on every ending of the dialog, accept or reject. Only accepted() also leads on to
    // clean().
    connect(m_dialog, &QDialog::finished, this, [this](int result) {
        m_state.confirming = false;
        // The keyboard comes back to the button that asked when the copies stay, else to the page
        // that shows them being moved and compared again; by a key or a click, as the answer came.
        QPointer<QWidget> asked(m_review);
        // The page is looked up when the dialog ends. Both pointers are QPointers, so a widget
        // deleted before the hand-back runs reads null instead of dangling.
        QPointer<QWidget> page(findChild<ScreenScaffold*>() ? findChild<ScreenScaffold*>()->page() : nullptr);
        const bool stays = result != QDialog::Accepted;
        KeyboardHandBack::handBack(
            window(),
            [asked, page, stays]() -> QWidget* {
                // Example: Cancel in the dialog while the review button can still take focus → the
                // review button; "Move to Trash" → the page, where the move and the new comparison
                // show.
                return stays && KeyboardHandBack::canTake(asked) ? asked.data() : page.data();
            },
            KeyboardHandBack::reason());
    });
    connect(m_dialog, &QDialog::accepted, this, &DuplicatesView::clean);
    m_dialog->open();
}

// The move does not start here. moveSelected runs only when settle calls back, which waits until
// the pending settings changes that bind removals are written or known not to be.
void DuplicatesView::clean()
{
    // A path just protected is in the settings file before the move reads what it must leave.
    m_model.settingsChanges().settle(this, SettingsChanges::removals,
                                     [this](const QList<SettingsChanges::Standing>& binding) {
                                         moveSelected(binding);
                                     });
}

// Either stops with a sentence on the message line (announced by tell() once refresh has made it
// visible) or starts the move as a new run.
void DuplicatesView::moveSelected(const QList<SettingsChanges::Standing>& binding)
{
    if (!binding.isEmpty()) {
        // What the user saw protected is not what the file says: nothing moves, each time, until
        // the change is saved or dropped.
        const QStringList changes = SettingsChanges::names(binding);
        m_state.message = m_model.settingsChanges().stoppedFor(changes, true) + u' '
            + m_model.settingsChanges().stopSentence(changes);
        refresh();
        m_message->tell();
        return;
    }
    // The settings check first reloads the preferences, so the soundness it reads is current at
    // the moment of the move and not from an earlier check.
    const auto refusal = DuplicatesScreenLogic::cleanRefusal(m_state, m_model.canScan(), [this] {
        m_model.checkPreferences();
        return m_model.preferencesSoundness().problem;
    });
    if (refusal) {
        m_state.message = *refusal;
        refresh();
        m_message->tell();
        return;
    }
    // Only busy is set, unlike beginComparison: the selection and keepers stay, because the move
    // reads the selection and the cards keep showing them while it runs.
    m_state.busy = true;
    m_cancellation = CancellationFlag::make();
    m_run = m_operation.trash(*m_state.report, m_state.selection, m_cancellation);
    refresh();
}

// Null before any review, and once that dialog is gone.
DuplicatesReviewDialog* DuplicatesView::reviewDialog() const
{
    return m_dialog.data();
}

QList<DuplicateFile> DuplicatesView::selectedFiles() const
{
    return DuplicatesScreenLogic::selectedFiles(m_state.report, m_state.selection);
}

// Receives the end of both comparisons and moves. When no report comes, the report already on
// screen stays, but busy is still cleared.
void DuplicatesView::runFinished(quint64 run, const std::optional<DuplicateReport>& report,
                                 const QHash<QString, QString>& staying)
{
    if (run != m_run)
        return;
    m_state.busy = false;
    // A comparison stopped part-way is read from the button that started it, as a sheet left
    // gives the keyboard back to what opened it.
    m_landOnReport = report && !report->cancelled;
    if (report) {
        m_state.report = report;
        // staying always comes with its own report, so the tick rules are never read against the
        // reasons given for an older report.
        m_state.staying = staying;
        showReport();
    }
    refresh();
    m_landOnReport = false;
}

// Clears the selection because the ticked copies have been dealt with. busy is left alone, since
// runFinished for the same run clears it.
void DuplicatesView::trashRecorded(quint64 run, const QString& message)
{
    if (run != m_run)
        return;
    m_state.message = message;
    m_state.selection.clear();
    refresh();
    m_message->tell();
}

// Answers the rescan command. The compareAgain branch dereferences the report, so the logic must
// give that answer only when a report exists.
void DuplicatesView::refreshRequested()
{
    switch (DuplicatesScreenLogic::refresh(m_state, m_model.canScan())) {
    case DuplicatesScreenLogic::Refresh::compareAgain:
        compare(m_state.report->root, m_compareAgain);
        break;
    case DuplicatesScreenLogic::Refresh::choose:
        choose();
        break;
    case DuplicatesScreenLogic::Refresh::nothing:
        break;
    }
}

// m_retiring stays true until return, so every focus move that Qt makes while parts hide or go
// lands on keyboardLanding().
void DuplicatesView::showReport()
{
    const QScopedValueRollback retiring(m_retiring, true);
    // The member pointers are cleared before the old widgets go, so refresh() and the card
    // callbacks never reach a widget that is about to be deleted.
    m_groupList = nullptr;
    m_noGroups = nullptr;
    m_root = nullptr;
    m_summary = nullptr;
    m_skipped = nullptr;
    QWidget* old = std::exchange(m_reportContent, nullptr);
    if (m_state.report) {
        const DuplicateReport& report = *m_state.report;
        m_reportContent = new QWidget;
        m_reportContent->setObjectName(QStringLiteral("reportContent"));
        QVBoxLayout* column = ScreenParts::column(m_reportContent, kSpacing);
        // Painting is held off while the report builds, so a report with many groups is not
        // repainted once for each widget added.
        m_reportContent->setUpdatesEnabled(false);
        buildReport(report, column);
        m_reportLayout->addWidget(m_reportContent);
        // Shown now rather than at the next turn of the event loop: the keyboard may go in.
        m_reportContent->show();
        m_reportContent->setUpdatesEnabled(true);
    }
    if (!old)
        return;
    // The keyboard in the last report goes straight to its place in the new one, before that
    // report goes: hidden or deleted first, it would be handed on through the window, and a
    // reader told of a control about to vanish.
    if (QWidget* holder = window()->focusWidget(); holder && old->isAncestorOf(holder))
        if (QWidget* to = keyboardLanding(); to && !old->isAncestorOf(to))
            KeyboardHandBack::give(to, KeyboardHandBack::reason());
    // The old content goes only after the new content is in the layout and the keyboard has moved
    // into it.
    old->hide();
    delete old;
}

// Builds the root, summary, skipped list, empty-groups panel and cards into `column`, keeping
// pointers to them for refresh().
void DuplicatesView::buildReport(const DuplicateReport& report, QVBoxLayout* column)
{
    m_root = new SelectableText(report.root, Type::path, Palette::primary);
    m_root->setObjectName(QStringLiteral("reportRoot"));
    m_root->setWordWrap(true);
    column->addWidget(m_root);
    m_summary = ScreenParts::wrapping(DuplicatesScreenLogic::summary(report), Type::body, Palette::primary,
                                      QStringLiteral("summaryLine"));
    column->addWidget(m_summary);

    m_skipped = new WhyDisclosure(PLENWICK_TEXT("Skipped locations"), m_skippedOpen.binding());
    m_skipped->setObjectName(QStringLiteral("skippedDisclosure"));
    for (const QString& location : report.skipped) {
        auto* line = new SelectableText(location, Type::path, Palette::primary);
        line->setObjectName(QStringLiteral("skippedLocation"));
        m_skipped->addContent(line);
    }
    column->addWidget(m_skipped);

    m_noGroups = new ContentUnavailableView(QStringLiteral("checkmark.circle"), text("No duplicate groups found"),
                                            text("Check skipped locations for folders excluded from this comparison."));
    m_noGroups->setObjectName(QStringLiteral("noGroupsPanel"));
    column->addWidget(m_noGroups);

    // The list calls refreshRow for each row it presents, so a row's look always comes from
    // m_state.
    m_groupList =
        new DuplicateGroupList([this](const DuplicateGroup& group, DuplicateFileRow* row) { refreshRow(group, row); });
    connect(m_groupList, &DuplicateGroupList::tickToggled, this,
            [this](qsizetype group, const DuplicateFile& file, bool on) {
                // The signals carry a group index, so each is checked against the current report
                // before use. A click from a list that is being retired is dropped instead of
                // indexing out of range.
                if (!m_state.report || group >= m_state.report->groups.size())
                    return;
                DuplicatesScreenLogic::setTicked(m_state, m_state.report->groups.at(group), file, on);
                m_groupList->refreshGroup(group);
                refreshReviewButton();
            });
    connect(m_groupList, &DuplicateGroupList::keepClicked, this, [this](qsizetype group, const QString& path) {
        // Keep clicks are ignored while a comparison or move runs, matching canKeep.
        if (m_state.busy || !m_state.report || group >= m_state.report->groups.size())
            return;
        DuplicatesScreenLogic::keep(m_state, m_state.report->groups.at(group), path);
        m_groupList->refreshGroup(group);
        refreshReviewButton();
    });
    connect(m_groupList, &DuplicateGroupList::revealClicked, this,
            [this](const QString& path) { m_model.fileRevealer()->reveal({path}); });
    column->addWidget(m_groupList);
    // The list reads the groups stored in m_state, not the `report` argument. Replacing
    // m_state.report must therefore be followed by showReport(), as runFinished does.
    m_groupList->setGroups(&m_state.report->groups);
}

// The row's look comes entirely from the logic: ticked means in the selection, and keeper means
// the path equals the group's keeper. The staying reason is an empty string when the path has
// none.
void DuplicatesView::refreshRow(const DuplicateGroup& group, DuplicateFileRow* row)
{
    const DuplicateFile& file = row->file();
    const bool keeper = DuplicatesScreenLogic::keeper(group, m_state.keepers) == file.path;
    row->present(m_state.selection.contains(file.path), keeper,
                 DuplicatesScreenLogic::isTickable(file, group, m_state.keepers, m_state.busy, m_state.staying),
                 m_state.busy, m_state.staying.value(file.path));
}

// The text is set only when the count changes. Example: going from "(9)" to "(10)" can widen the
// button and lay the page out again, while "(2)" to "(3)" usually keeps the same size hint and
// costs no layout.
void DuplicatesView::refreshReviewButton()
{
    const QString title = DuplicatesScreenLogic::reviewTitle(int(m_state.selection.size()));
    if (m_review->text() != title) {
        const QSize before = m_review->sizeHint();
        m_review->setText(title);
        // Only a new width lays the page out again (thousands of cards may stand below).
        if (m_review->sizeHint() != before)
            m_review->updateGeometry();
    }
    m_review->setEnabled(DuplicatesScreenLogic::canReview(m_state, m_model.canScan()));
}

// Applies the whole state to the fixed controls and the visible rows without rebuilding any card.
void DuplicatesView::refresh()
{
    const bool canScan = m_model.canScan();
    const bool canCompare = DuplicatesScreenLogic::canCompare(m_state.busy, canScan);
    const bool hasReport = m_state.report.has_value();
    const QScopedValueRollback retiring(m_retiring, true);
    // What comes shows before what goes, so that the keyboard on a part that goes has its place
    // to go to (Cancel, the report, the buttons back).
    if (m_state.busy)
        m_progress->setVisible(true);
    if (hasReport) {
        m_reportBlock->setVisible(true);
        m_compareAgain->setVisible(true);
    }
    m_choose->setEnabled(canCompare);
    m_compareAgain->setVisible(hasReport);
    m_compareAgain->setEnabled(canCompare);
    m_progress->setVisible(m_state.busy);
    refreshReviewButton();
    m_emptyPanel->setVisible(!m_state.report && !m_state.busy);
    m_message->setVisible(m_state.message.has_value());
    // The message is itself a key: a sentence with a translation shows translated.
    m_message->setText(m_state.message ? plenwick::text(*m_state.message) : QString());
    m_reportBlock->setVisible(hasReport);
    if (m_noGroups)
        m_noGroups->setVisible(m_state.report && m_state.report->groups.isEmpty() && !m_state.busy);
    if (m_groupList)
        m_groupList->refreshRows();
    // Runs last, after every control has its final state, to catch a keyboard left on a control
    // that was disabled while the window was inactive.
    keepKeyboard();
}

// Candidates in order: Cancel while busy; the first focusable stop of a report that has just
// arrived; the starter, Compare again, then Choose folder once idle; finally the page. Returns
// null when none can take the keyboard.
QWidget* DuplicatesView::keyboardLanding() const
{
    QWidget* holder = window()->focusWidget();
    // The current holder never counts, so a landing always moves the keyboard somewhere else.
    const auto fits = [holder](QWidget* to) { return to && to != holder && KeyboardHandBack::canTake(to); };
    if (m_state.busy && fits(m_cancel))
        return m_cancel;
    if (!m_state.busy && m_landOnReport && m_reportContent) {
        for (QWidget* stop : FocusOrder::stops(m_reportContent))
            if (fits(stop))
                return stop;
    }
    if (!m_state.busy)
        for (QWidget* to : {static_cast<QWidget*>(m_starter.data()), static_cast<QWidget*>(m_compareAgain),
                            static_cast<QWidget*>(m_choose)})
            if (fits(to))
                return to;
    auto* scaffold = findChild<ScreenScaffold*>();
    QWidget* page = scaffold ? scaffold->page() : nullptr;
    return fits(page) ? page : nullptr;
}

// Outside m_retiring, Tab and Shift-Tab follow the ordinary focus chain.
bool DuplicatesView::focusNextPrevChild(bool next)
{
    if (m_retiring) {
        if (QWidget* to = keyboardLanding()) {
            KeyboardHandBack::give(to, KeyboardHandBack::reason());
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// Acts only when the keyboard is inside this screen and its holder can no longer take it; any
// other focus is left alone.
void DuplicatesView::keepKeyboard()
{
    QWidget* holder = window()->focusWidget();
    if (!holder || !isAncestorOf(holder) || KeyboardHandBack::canTake(holder))
        return;
    if (QWidget* to = keyboardLanding())
        KeyboardHandBack::give(to, KeyboardHandBack::reason());
}

} // namespace plenwick
