#pragma once
// The history screen (route "history"): every recorded clean-up, newest first, with the space
// reclaimed, a search and an outcome filter over the receipts, and for the selected receipt what
// went and how it comes back. It reads the history file each time a new screen comes into view
// (the model's history folder), on a thread of the model's while it shows that it is reading (a
// still picture reads it at once), and never writes it. Shows without a scan report. GUI thread.
//
// Children by objectName: "history" (the screen), "historyLoading", "loadWarning", "historyEmpty",
// "reviewCleanupButton", "historyMain", "historyHero", "searchField", "outcomePicker" or, while
// snapshotting, "outcomeChip", "noMatchLine", "receiptList", "byOutcome", "receiptDetail".

#include "Cleaning/Receipt.h"
#include "DesignSystem/Binding.h"
#include "Screens/History/HistoryScreenLogic.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <future>
#include <optional>

class QComboBox;

namespace plenwick {

class AppModel;
class ByOutcomeCard;
class HistoryHero;
class OutcomeChip;
class ReceiptDetail;
class ReceiptList;
class SearchField;
class StyledLabel;

class HistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 22;
    static constexpr int kLeftColumnWidth = 340;
    static constexpr int kOutcomePickerWidth = 180;
    // How long typing pauses before the detail pane shows the newly selected receipt.
    static constexpr int kTypingPauseMs = 120;

    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);
    // Stops the search index still being made on the model's thread (the model joins it).
    ~HistoryView() override;

    // The history read (the model's unless set before the screen shows): blocking, and throwing
    // when the history cannot be read, as AppModel::Services::loadHistory.
    void setHistoryLoad(std::function<QList<Receipt>()> load) { m_load = std::move(load); }

    // Reads the history now, on this thread (still pictures; benchmarks).
    void load();
    // Has the model read the history, showing that it reads meanwhile (done by itself when the
    // screen first comes into view).
    void startLoading();
    bool isLoading() const { return m_loading; }

    // --- State ------------------------------------------------------------------------------
    const QList<Receipt>& receipts() const { return m_receipts; }
    std::optional<Receipt> selected() const;
    QString query() const { return m_query.value(); }
    void setQuery(const QString& query) { m_query.setValue(query); }
    QString outcome() const { return m_outcome; }
    void setOutcome(const QString& outcome);
    bool loadError() const { return m_loadError; }
    bool showsAllReceipts() const { return m_showsAllReceipts; }
    bool showsAllEntries() const { return m_showsAllEntries; }
    // The positions of the visible and the shown receipts in receipts().
    const QList<qsizetype>& visibleReceipts() const { return m_visible; }
    QList<qsizetype> shownReceipts() const;
    // Selects the receipt at `position` in receipts(), as a click on its row does.
    void select(qsizetype position);
    // The detail pane's reveal: the Trash in the file manager while any of `paths` is still
    // there, else a line in the pane that nothing is left.
    void revealInTrash(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What the reading thread worked out beside the receipts.
    struct Prepared {
        HistoryScreenLogic::Overview overview;
        QList<qsizetype> visibleUnfiltered;
        // The history could not be read because another account owns it: that file.
        std::optional<QString> ofAnother;
    };

    QWidget* makeContent();
    // Puts a read history in place (none: it could not be read; `ofAnother`: because another
    // account owns that file).
    void adopt(const std::optional<QList<Receipt>>& read, const Prepared* prepared = nullptr,
               const std::optional<QString>& ofAnother = std::nullopt);
    void filterChanged(bool typing = false);
    const HistoryScreenLogic::SearchIndex* index();
    void startIndexing();
    void adoptIndex();
    // `later`: the detail pane follows after a pause in typing.
    void setSelected(std::optional<qsizetype> position, bool later = false);
    void refresh();
    void refreshList();
    void refreshDetail(bool force = false);
    void refreshOutcomeControl();

    AppModel& m_model;
    // Whether the model is still there when this screen goes: a screen taken away is deleted once
    // the event loop is back, which may be after the model went.
    QPointer<AppModel> m_modelThere;
    // Set: read this rather than the model's history.
    std::function<QList<Receipt>()> m_load;

    QList<Receipt> m_receipts;
    std::optional<HistoryScreenLogic::SearchIndex> m_index;
    // The index being made on a thread of the model's for the receipts loaded last, and when it
    // is made (invalid while none is being made).
    std::shared_ptr<HistoryScreenLogic::SearchIndex> m_builtIndex;
    std::shared_future<void> m_indexMade;
    std::shared_ptr<std::atomic<bool>> m_stopIndexing = std::make_shared<std::atomic<bool>>(false);
    std::optional<qsizetype> m_selected;
    Observable<QString> m_query;
    QString m_outcome = QStringLiteral("All");
    bool m_loadError = false;
    bool m_showsAllReceipts = false;
    bool m_showsAllEntries = false;
    bool m_loaded = false;
    bool m_loading = false;
    QList<qsizetype> m_visible;
    // The query words and outcome m_visible was found for: a keystroke that only refines the
    // query searches among those receipts again, not the whole history.
    struct VisibleFor {
        QStringList words;
        QString outcome;
    };
    std::optional<VisibleFor> m_visibleFor;
    // What the detail pane shows now, so that a keystroke that changes nothing there keeps it.
    struct DetailKey {
        std::optional<QUuid> receipt;
        int entries = -1;
        bool operator==(const DetailKey&) const = default;
    };
    DetailKey m_detailKey;
    QTimer m_detailDelay;

    QWidget* m_loadingRow = nullptr;
    StyledLabel* m_warning = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_main = nullptr;
    HistoryHero* m_hero = nullptr;
    SearchField* m_search = nullptr;
    QComboBox* m_picker = nullptr;
    OutcomeChip* m_chip = nullptr;
    StyledLabel* m_noMatch = nullptr;
    ReceiptList* m_list = nullptr;
    ByOutcomeCard* m_byOutcome = nullptr;
    ReceiptDetail* m_detail = nullptr;
};

} // namespace plenwick
