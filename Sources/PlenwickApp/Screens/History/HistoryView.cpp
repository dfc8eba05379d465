#include "Screens/History/HistoryView.h"

#include "AppModel.h"
#include "Cleaning/HistoryStore.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/PopUpPicker.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ActivityIndicator.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/FileRevealer.h"
#include "InterfaceText.h"
#include "KeyboardHandBack.h"
#include "Route.h"
#include "Screens/History/HistoryPanels.h"
#include "Screens/History/ReceiptDetail.h"
#include "Screens/History/ReceiptList.h"
#include "Screens/ScreenParts.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace plenwick {

namespace {

// Why the history shows nothing: `ofAnother`, the file of it another account owns, as the user
// reads it; none for a history that cannot be read otherwise.
QString unreadableSentence(const std::optional<QString>& ofAnother)
{
    if (ofAnother)
        return HistoryStore::OwnerError::sentence(*ofAnother);
    return text("Cleanup history could not be read. The original file has been preserved; repair or restore it "
                "before further cleaning.");
}

} // namespace

// The outcome filter as a still picture shows it: "Outcome: All" on a sunken rounded chip.
class OutcomeChip : public PaintedView {
public:
    static constexpr int kHorizontalPadding = 11;
    static constexpr int kVerticalPadding = 8;

    void setOutcome(const QString& outcome)
    {
        m_text = text("Outcome: %@", {HistoryScreenLogic::label(outcome)});
        updateGeometry();
        invalidate();
    }
    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(Type::width(Type::bodySmall, m_text))) + 2 * kHorizontalPadding,
                     int(std::ceil(Type::lineHeight(Type::bodySmall))) + 2 * kVerticalPadding);
    }
    AccessibleDescription accessibleDescription() const override { return {false, m_text}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Palette::sunken.resolved(appearance));
        painter.setPen(Palette::secondary.resolved(appearance));
        Type::draw(painter, Type::bodySmall,
                   QPointF(kHorizontalPadding, kVerticalPadding + Type::metrics(Type::bodySmall).ascent()), m_text);
    }

private:
    QString m_text;
};

HistoryView::HistoryView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model), m_modelThere(&model)
{
    setObjectName(routeName(Route::history));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenScaffold(model, false, true, makeContent(), this));
    connect(m_query.notifier(), &ChangeNotifier::changed, this, [this] { filterChanged(true); });
    // While the user types, the list answers every keystroke and the detail pane (a card of many
    // widgets) follows once typing pauses.
    m_detailDelay.setSingleShot(true);
    m_detailDelay.setInterval(kTypingPauseMs);
    connect(&m_detailDelay, &QTimer::timeout, this, [this] { refreshDetail(); });
    refresh();
}

QWidget* HistoryView::makeContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("historyContent"));
    auto* column = ScreenParts::column(content, kSpacing);

    m_loadingRow = new QWidget;
    m_loadingRow->setObjectName(QStringLiteral("historyLoading"));
    auto* loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new ActivityIndicator, 0, Qt::AlignVCenter);
    loading->addWidget(new StyledLabel(text("Reading the cleanup history…"), Type::bodySmall, Palette::secondary), 0,
                       Qt::AlignVCenter);
    loading->addStretch(1);
    m_loadingRow->setVisible(false);
    column->addWidget(m_loadingRow);

    m_warning = ScreenParts::wrapping(unreadableSentence(std::nullopt), Type::body, Palette::warn,
                                      QStringLiteral("loadWarning"));
    column->addWidget(m_warning);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setMinimumHeight(320);
    auto* empty = ScreenParts::column(m_empty, 8);
    empty->addStretch(1);
    empty->addWidget(new StyledLabel(text("Nothing cleaned yet"), Type::title1, Palette::primary));
    auto* sentence = ScreenParts::wrapping(text("Every cleanup is listed here, with how to put it back."), Type::body,
                                           Palette::secondary);
    sentence->setMaximumWidth(620);
    empty->addWidget(sentence);
    auto* review = new AccentButton(text("Review cleanup"), AccentButtonStyle{true});
    review->setObjectName(QStringLiteral("reviewCleanupButton"));
    connect(review, &QAbstractButton::clicked, this, [this] { m_model.showRoute(Route::cleanup); });
    empty->addWidget(review, 0, Qt::AlignLeft);
    empty->addStretch(1);
    column->addWidget(m_empty);

    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("historyMain"));
    auto* main = ScreenParts::column(m_main, kSpacing);
    m_hero = new HistoryHero;
    main->addWidget(m_hero);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(12);
    m_search = new SearchField(PLENWICK_TEXT("Search paths, items, commands…"), m_query.binding(),
                               PLENWICK_TEXT("Search cleanup history"));
    m_search->setObjectName(QStringLiteral("searchField"));
    filters->addWidget(m_search, 1, Qt::AlignVCenter);
    // The settings' pop-up: its face and open list take the palette of either appearance.
    auto* picker = new PopUpPicker(kOutcomePickerWidth);
    m_picker = picker;
    m_picker->setObjectName(QStringLiteral("outcomePicker"));
    m_picker->setAccessibleName(text("Filter by outcome"));
    // Its title is hidden: readers meet it as the label the settings' pickers have beside them.
    picker->setLabelText(text("Filter by outcome"));
    m_picker->setFixedWidth(kOutcomePickerWidth);
    for (const QString& key : HistoryScreenLogic::outcomes())
        m_picker->addItem(HistoryScreenLogic::label(key), key);
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { setOutcome(m_picker->itemData(index).toString()); });
    filters->addWidget(m_picker, 0, Qt::AlignVCenter);
    m_chip = new OutcomeChip;
    m_chip->setObjectName(QStringLiteral("outcomeChip"));
    filters->addWidget(m_chip, 0, Qt::AlignVCenter);
    main->addLayout(filters);

    m_noMatch = new StyledLabel(text("No matching cleanups"), Type::body, Palette::secondary);
    m_noMatch->setObjectName(QStringLiteral("noMatchLine"));
    main->addWidget(m_noMatch);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("historyLeftColumn"));
    left->setFixedWidth(kLeftColumnWidth);
    auto* leftLayout = ScreenParts::column(left, 20);
    m_list = new ReceiptList;
    leftLayout->addWidget(m_list);
    m_byOutcome = new ByOutcomeCard;
    leftLayout->addWidget(m_byOutcome);
    leftLayout->addStretch(1);
    columns->addWidget(left, 0, Qt::AlignTop);
    m_detail = new ReceiptDetail;
    columns->addWidget(m_detail, 1, Qt::AlignTop);
    main->addLayout(columns);
    column->addWidget(m_main);
    column->addStretch(1);

    connect(m_list, &ReceiptList::rowClicked, this, &HistoryView::select);
    connect(m_list, &ReceiptList::showAllClicked, this, [this] {
        m_showsAllReceipts = true;
        // The keyboard goes on in the list the link lengthens, straight from the link, which goes
        // only then: gone first, it would hand the keyboard on through the window (to the
        // sidebar's search), and a reader would hear that first.
        m_list->rows()->setFocus(KeyboardHandBack::reason());
        refreshList();
    });
    connect(m_detail, &ReceiptDetail::showAllEntriesClicked, this, [this] {
        const Qt::FocusReason reason = KeyboardHandBack::reason();
        const int before = m_detail->entryList()->rowCount();
        m_showsAllEntries = true;
        refreshDetail();
        // The link is gone; the keyboard goes on in the list it lengthened, at the first entry it
        // brought (never on to the sidebar's search, the next stop after the link).
        m_detail->entryList()->setCurrentRow(before, true, reason);
    });
    connect(m_detail, &ReceiptDetail::revealRequested, this, &HistoryView::revealInTrash);
    refreshOutcomeControl();
    return content;
}

void HistoryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_loaded || m_loading)
        return;
    // A still picture shows the history, not the moment it was read.
    if (ViewEnvironment::isSnapshotting(this))
        load();
    else
        startLoading();
}

bool HistoryView::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        refreshOutcomeControl();
    return QWidget::event(event);
}

void HistoryView::load()
{
    std::optional<QList<Receipt>> read;
    std::optional<QString> ofAnother;
    try {
        read = m_load ? m_load() : m_model.services().loadHistory();
    } catch (const HistoryStore::OwnerError& error) {
        ofAnother = error.path();
    } catch (...) {
        read.reset();
    }
    adopt(read, nullptr, ofAnother);
}

void HistoryView::startLoading()
{
    m_loading = true;
    refresh();
    std::function<QList<Receipt>()> read = m_load ? m_load : m_model.services().loadHistory;
    // What a long history costs to go through once is gone through where it is read, so that
    // putting it in place holds the event loop as little as drawing it does.
    auto prepared = std::make_shared<Prepared>();
    m_model.readHistory(
        this,
        [this, prepared](const AppModel::HistoryRead& history) { adopt(history, prepared.get(), prepared->ofAnother); },
        [read = std::move(read), prepared] {
            QList<Receipt> receipts;
            try {
                receipts = read();
            } catch (const HistoryStore::OwnerError& error) {
                // Handed back with the read's end, which runs after this on the GUI thread.
                prepared->ofAnother = error.path();
                throw;
            }
            prepared->overview = HistoryScreenLogic::overview(receipts);
            prepared->visibleUnfiltered =
                HistoryScreenLogic::visibleReceipts(receipts, QString(), HistoryScreenLogic::outcomes().first(),
                                                    nullptr);
            return receipts;
        });
}

void HistoryView::adopt(const std::optional<QList<Receipt>>& read, const Prepared* prepared,
                        const std::optional<QString>& ofAnother)
{
    m_loading = false;
    m_loaded = true;
    if (read) {
        m_receipts = *read;
    } else {
        m_loadError = true;
        prepared = nullptr;
        // Whose it is, and which file: the user must know what to move away.
        m_warning->setText(unreadableSentence(
            ofAnother ? std::optional<QString>(HomePath::display(*ofAnother, m_model.services().home)) : std::nullopt));
    }
    startIndexing();
    m_list->setReceipts(&m_receipts);
    if (prepared && !HistoryScreenLogic::isFiltering(query(), m_outcome))
        m_visible = prepared->visibleUnfiltered;
    else
        m_visible = HistoryScreenLogic::visibleReceipts(m_receipts, query(), m_outcome, index());
    m_visibleFor = VisibleFor{HistoryScreenLogic::words(query()), m_outcome};
    if (m_selected && *m_selected >= m_receipts.size())
        m_selected.reset();
    if (!m_selected && !m_receipts.isEmpty())
        m_selected = 0;
    const HistoryScreenLogic::Overview overview =
        prepared ? prepared->overview : HistoryScreenLogic::overview(m_receipts);
    m_hero->setOverview(overview);
    m_byOutcome->setTotals(overview.totals);
    refresh();
}

HistoryView::~HistoryView()
{
    m_stopIndexing->store(true);
    // A long history and its index take a while to free: they go on a thread of the model's,
    // not in the event that takes this screen away (nothing of this screen reads them after).
    // Without a model they are freed here.
    if (!m_modelThere)
        return;
    struct Held {
        QList<Receipt> receipts;
        std::optional<HistoryScreenLogic::SearchIndex> index;
        std::shared_ptr<HistoryScreenLogic::SearchIndex> built;
    };
    auto held = std::make_shared<Held>(Held{std::exchange(m_receipts, {}), std::exchange(m_index, std::nullopt),
                                            std::exchange(m_builtIndex, nullptr)});
    m_model.runOffThread(nullptr, nullptr, [held = std::move(held)] { return std::function<void()>(); });
}

void HistoryView::startIndexing()
{
    m_index.reset();
    m_builtIndex = std::make_shared<HistoryScreenLogic::SearchIndex>();
    m_indexMade = {};
    if (m_receipts.isEmpty())
        return;
    auto made = std::make_shared<std::promise<void>>();
    m_indexMade = made->get_future().share();
    // The receipts are shared, not copied, and only read while the index is made.
    m_model.runOffThread(this, m_stopIndexing,
                         [this, receipts = m_receipts, built = m_builtIndex, stop = m_stopIndexing, made] {
                             try {
                                 *built = HistoryScreenLogic::SearchIndex(receipts, stop.get());
                             } catch (...) {
                                 // No index: a search makes its own.
                             }
                             made->set_value();
                             // Back on the GUI thread, while this screen exists: only the index
                             // of the receipts loaded last is taken. It is not held on the way
                             // (and told apart without being held), so an index nobody takes is
                             // freed here, never on the GUI thread.
                             return std::function<void()>([this, made = std::weak_ptr(built)] {
                                 if (m_builtIndex && !made.owner_before(m_builtIndex)
                                     && !m_builtIndex.owner_before(made))
                                     adoptIndex();
                             });
                         });
}

void HistoryView::adoptIndex()
{
    if (m_indexMade.valid())
        m_indexMade.wait();
    if (!m_index && m_builtIndex)
        m_index = std::move(*m_builtIndex);
    m_builtIndex.reset();
    m_indexMade = {};
}

const HistoryScreenLogic::SearchIndex* HistoryView::index()
{
    // Made beside the load, off this thread; a search before it is ready waits for the rest.
    if (HistoryScreenLogic::words(query()).isEmpty())
        return nullptr;
    if (!m_index) {
        if (m_builtIndex)
            adoptIndex();
        else
            m_index = HistoryScreenLogic::SearchIndex(m_receipts);
    }
    return &*m_index;
}

std::optional<Receipt> HistoryView::selected() const
{
    if (!m_selected)
        return std::nullopt;
    return m_receipts.at(*m_selected);
}

void HistoryView::setOutcome(const QString& outcome)
{
    if (outcome == m_outcome)
        return;
    m_outcome = outcome;
    refreshOutcomeControl();
    filterChanged();
}

QList<qsizetype> HistoryView::shownReceipts() const
{
    return HistoryScreenLogic::shownReceipts(m_visible, m_showsAllReceipts,
                                             HistoryScreenLogic::isFiltering(query(), m_outcome));
}

void HistoryView::filterChanged(bool typing)
{
    const QStringList words = HistoryScreenLogic::words(query());
    const HistoryScreenLogic::SearchIndex* search = index();
    if (search && m_visibleFor && m_visibleFor->outcome == m_outcome
        && HistoryScreenLogic::narrows(m_visibleFor->words, words))
        m_visible =
            HistoryScreenLogic::visibleAmong(m_receipts,
                                             HistoryScreenLogic::merged(m_visible, search->receiptsWithOtherText()),
                                             query(), m_outcome, search);
    else
        m_visible = HistoryScreenLogic::visibleReceipts(m_receipts, query(), m_outcome, search);
    m_visibleFor = VisibleFor{words, m_outcome};
    setSelected(HistoryScreenLogic::reselection(m_visible), typing);
    refreshList();
    m_noMatch->setVisible(m_visible.isEmpty());
}

void HistoryView::select(qsizetype position)
{
    if (position < 0 || position >= m_receipts.size())
        return;
    setSelected(position);
}

void HistoryView::setSelected(std::optional<qsizetype> position, bool later)
{
    const auto idOf = [this](std::optional<qsizetype> p) {
        return p ? std::optional<QUuid>(m_receipts.at(*p).id) : std::nullopt;
    };
    if (idOf(position) != idOf(m_selected))
        m_showsAllEntries = false;
    m_selected = position;
    m_list->setSelected(position);
    // Only a receipt's card is worth waiting for: a search that matches nothing empties the
    // pane at once rather than showing a receipt it no longer lists.
    if (later && position) {
        m_detailDelay.start();
        return;
    }
    refreshDetail();
}

void HistoryView::revealInTrash(const QStringList& paths)
{
    // Said in the window: most Linux desktops play no alert sound.
    const QStringList existing = HistoryScreenLogic::existingPaths(paths);
    if (existing.isEmpty()) {
        m_detail->showNothingLeftInTrash();
        return;
    }
    m_model.fileRevealer()->showTrash(existing);
}

void HistoryView::refresh()
{
    m_loadingRow->setVisible(m_loading);
    m_warning->setVisible(m_loadError && !m_loading);
    const bool empty = m_receipts.isEmpty();
    m_empty->setVisible(empty && !m_loading);
    m_main->setVisible(!empty && !m_loading);
    m_noMatch->setVisible(m_visible.isEmpty());
    refreshList();
    refreshDetail(true);
}

void HistoryView::refreshList()
{
    m_list->setShown(shownReceipts(), m_visible.size());
    m_list->setSelected(m_selected);
}

void HistoryView::refreshDetail(bool force)
{
    m_detailDelay.stop();
    const std::optional<Receipt> receipt = selected();
    DetailKey key;
    if (receipt) {
        key.receipt = receipt->id;
        key.entries = int(HistoryScreenLogic::shownEntryCount(*receipt, m_showsAllEntries, query()));
    }
    if (!force && key == m_detailKey)
        return;
    m_detailKey = key;
    m_detail->present(receipt, m_showsAllEntries, query());
}

void HistoryView::refreshOutcomeControl()
{
    if (!m_picker)
        return;
    const bool snapshotting = ViewEnvironment::isSnapshotting(this);
    m_picker->setVisible(!snapshotting);
    m_chip->setVisible(snapshotting);
    m_chip->setOutcome(m_outcome);
    const int index = HistoryScreenLogic::outcomes().indexOf(m_outcome);
    if (index >= 0 && m_picker->currentIndex() != index)
        m_picker->setCurrentIndex(index);
}

} // namespace plenwick
