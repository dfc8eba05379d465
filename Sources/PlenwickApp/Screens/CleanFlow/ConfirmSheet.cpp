#include "Screens/CleanFlow/ConfirmSheet.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/PathText.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/TintedBox.h"
#include "InterfaceText.h"
#include "Screens/CleanFlow/CleanFlowLogic.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Screens/ScreenParts.h"
#include "Screens/SelectableText.h"
#include "SheetPresenter.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace plenwick {

namespace {

// A row of the list, with a hairline along its top edge unless it is the very first.
class ListRow : public PaintedView {
public:
    explicit ListRow(bool topLine) : m_topLine(topLine) {}

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        if (m_topLine)
            hairline(painter, QRectF(rect()), Edge::top, Palette::hairline.resolved(appearance));
    }

private:
    bool m_topLine;
};

using ScreenParts::wrapping;

// The margins inside a group's header and a finding's row, left and right, top and bottom.
constexpr QSize kHeaderInset(14, 9);
constexpr QSize kItemInset(14, 8);

QWidget* groupHeader(const AppModel::ModuleSelection& group, bool first)
{
    auto* row = new ListRow(!first);
    row->setObjectName(QStringLiteral("groupHeader.") + rawValue(group.module));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kHeaderInset.width(), kHeaderInset.height(), kHeaderInset.width(),
                               kHeaderInset.height());
    layout->setSpacing(9);
    layout->addWidget(new Dot(Palette::category(group.module), 7), 0, Qt::AlignVCenter);
    layout->addWidget(new StyledLabel(displayName(group.module), Type::body, Palette::primary), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(new StyledLabel(Plural::items(group.items.size()), Type::bodySmall, Palette::tertiary), 0,
                      Qt::AlignVCenter);
    auto* total = new StyledLabel(ByteFormat::short_(group.bytes()), Type::numberM, Palette::primary);
    total->setAlignment(Qt::AlignRight);
    total->setFixedWidth(84);
    layout->addWidget(total, 0, Qt::AlignVCenter);
    return row;
}

QWidget* itemRow(const CleanupItem& item, const QString& removal)
{
    auto* row = new ListRow(true);
    row->setObjectName(QStringLiteral("itemRow.") + item.id);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(kItemInset.width(), kItemInset.height(), kItemInset.width(), kItemInset.height());
    layout->setSpacing(4);
    // Nothing of what the user agrees to is cut: the title and the way it goes wrap in the
    // sheet's fixed width, whatever the language makes of them.
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* title = wrapping(item.title(), Type::label, Palette::primary, QStringLiteral("itemTitle"));
    first->addWidget(title, 1, Qt::AlignTop);
    first->addWidget(new StyledLabel(ByteFormat::short_(item.measurement.allocatedBytes), Type::numberS,
                                     Palette::primary),
                     0, Qt::AlignTop);
    layout->addLayout(first);
    auto* paths = new SelectableText(removal, Type::path, Palette::secondary);
    paths->setObjectName(QStringLiteral("itemPaths"));
    layout->addWidget(paths);
    auto* consequence = wrapping(CleanupLogic::consequenceSentence(item), Type::bodySmall, Palette::tertiary,
                                 QStringLiteral("itemConsequence"));
    layout->addWidget(consequence);
    return row;
}

QWidget* guaranteeRow(const CleanFlowLogic::Guarantee& guarantee)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("guarantee.") + guarantee.symbol);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SymbolView(guarantee.symbol, 11, guarantee.tint, QSize(14, 16)), 0, Qt::AlignTop);
    auto* text = wrapping(guarantee.text, Type::bodySmall, Palette::secondary);
    text->setObjectName(QStringLiteral("guaranteeText"));
    layout->addWidget(text, 1);
    row->setAccessibleName(guarantee.text);
    return row;
}

// What a finding's row shows of how it goes: its command, or its paths one per line.
QString removalText(const CleanupItem& item)
{
    return item.removal.isCommand() ? CleanupLogic::escapedForDisplay(item.removal.description())
                                    : CleanupLogic::escapedLines(item.removal.affectedPaths());
}

// The list's rows: each group's header, then its findings, made as they come near the view.
KeyboardList::Rows listRows(const QList<AppModel::ModuleSelection>& groups)
{
    struct Entry {
        int group;
        int item; // -1: the group's header
    };
    auto entries = std::make_shared<std::vector<Entry>>();
    // The lengths of the lines each finding's removal shows, for its height before it is made.
    auto lines = std::make_shared<std::vector<QList<qsizetype>>>();
    for (int g = 0; g < groups.size(); ++g) {
        entries->push_back({g, -1});
        lines->push_back({});
        for (int i = 0; i < groups[g].items.size(); ++i) {
            entries->push_back({g, i});
            const RemovalStrategy& removal = groups[g].items[i].removal;
            QList<qsizetype> lengths;
            if (removal.isCommand()) {
                lengths.append(removal.description().size());
            } else {
                for (const QString& path : removal.affectedPaths())
                    lengths.append(path.size());
            }
            lines->push_back(lengths);
        }
    }
    const auto line = [](const TextStyle& style) { return int(std::ceil(Type::lineHeight(style))); };
    const int headerHeight =
        2 * kHeaderInset.height() + std::max({line(Type::body), line(Type::bodySmall), line(Type::numberM), 7});
    const int itemFrame = 2 * kItemInset.height() + line(Type::label) + 4 + 4 + line(Type::bodySmall);
    KeyboardList::Rows rows;
    rows.count = int(entries->size());
    rows.make = [groups, entries](int index) -> QWidget* {
        const Entry entry = entries->at(size_t(index));
        const AppModel::ModuleSelection& group = groups[entry.group];
        if (entry.item < 0)
            return groupHeader(group, entry.group == 0);
        const CleanupItem& item = group.items[entry.item];
        return itemRow(item, removalText(item));
    };
    rows.reading = [groups, entries](int index) {
        const Entry entry = entries->at(size_t(index));
        const AppModel::ModuleSelection& group = groups[entry.group];
        const CleanFlowLogic::RowReading reading = entry.item < 0
            ? CleanFlowLogic::groupReading(group)
            : CleanFlowLogic::itemReading(group.items[entry.item], removalText(group.items[entry.item]));
        return KeyboardList::Reading{reading.name, reading.description, reading.copy};
    };
    rows.estimate = [entries, lines, headerHeight, itemFrame](int index, int width) {
        if (entries->at(size_t(index)).item < 0)
            return headerHeight;
        const int inner = std::max(1, width - 2 * kItemInset.width());
        int paths = 0;
        for (const qsizetype length : lines->at(size_t(index)))
            paths += PathText::estimatedHeight(length, inner);
        return itemFrame + std::max(paths, PathText::lineHeight());
    };
    return rows;
}

} // namespace

ConfirmSheet::ConfirmSheet(AppModel& model, QWidget* parent) : SheetFrame(parent), m_model(model)
{
    setObjectName(QStringLiteral("ConfirmSheet"));
    const QList<CleanupItem> selected = model.selectedItems();
    const QList<AppModel::ModuleSelection> groups = model.selectionByModule();
    const QString amount = ByteFormat::short_(model.selectedBytes());

    // 1. Heading.
    auto* title =
        wrapping(plenwick::text(QStringLiteral("Remove %@ from this Mac?"), {amount}), Type::title1, Palette::primary);
    title->setObjectName(QStringLiteral("confirmTitle"));
    auto* subtitle = wrapping(CleanFlowLogic::subtitle(selected, int(groups.size())), Type::body, Palette::secondary);
    subtitle->setObjectName(QStringLiteral("confirmSubtitle"));
    addBlock(ScreenParts::column(6, {title, subtitle}));

    // 2. The list: one stop of the keyboard, walked row by row, so that a keyboard and a reader
    // see everything that goes before they confirm. Only the rows near the view are made, so that
    // thousands of findings open as quickly as a few.
    m_rows = new KeyboardList;
    m_rows->setObjectName(QStringLiteral("confirmRows"));
    m_rows->setAccessibleName(plenwick::text(QStringLiteral("What goes")));
    m_rows->setRows(listRows(groups));
    m_list = new ScrollIfNeeded(m_rows, kListMaxHeight);
    m_list->setObjectName(QStringLiteral("confirmList"));
    // The rows are the stop, and keep the one they walk to in view: the scroll area is none.
    m_list->setAreaTakesFocus(false);
    auto* frame = new TintedBox(Palette::sunken, 11, QMargins(1, 1, 1, 1));
    frame->setEdge(Palette::hairline);
    frame->column()->addWidget(m_list);
    addBlock(frame);

    // 3. Guarantees.
    auto* guarantees = new QWidget;
    auto* guaranteesLayout = new QVBoxLayout(guarantees);
    guaranteesLayout->setContentsMargins(0, 0, 0, 0);
    guaranteesLayout->setSpacing(7);
    for (const CleanFlowLogic::Guarantee& guarantee :
         CleanFlowLogic::guarantees(selected, model.selectedTrashBytes(), model.selectedPermanentBytes()))
        guaranteesLayout->addWidget(guaranteeRow(guarantee));
    addBlock(guarantees);

    // 4. The warranty note; its link only when the build names a terms page.
    const std::optional<QUrl> terms = CleanFlowLogic::termsAddress();
    if (terms) {
        auto* note = new QLabel(CleanFlowLogic::warrantyNote(terms));
        note->setTextFormat(Qt::RichText);
        note->setWordWrap(true);
        note->setFont(Type::bodySmall.font());
        note->setOpenExternalLinks(true);
        note->setObjectName(QStringLiteral("warrantyNote"));
        note->setContentsMargins(0, 2, 0, 0);
        addBlock(note);
    } else {
        auto* note = wrapping(CleanFlowLogic::warrantyNote(std::nullopt), Type::bodySmall, Palette::tertiary);
        note->setObjectName(QStringLiteral("warrantyNote"));
        note->setContentsMargins(0, 2, 0, 0);
        addBlock(note);
    }

    // Settings that cannot be trusted stop the clean-up here, saying why and which file.
    m_settingsProblem = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_settingsProblem->setObjectName(QStringLiteral("settingsProblem"));
    addBlock(m_settingsProblem);

    // 5. Buttons.
    auto* cancel = new AccentButton(plenwick::text(QStringLiteral("Cancel")), AccentButtonStyle{false});
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel = cancel;
    m_remove = new AccentButton(plenwick::text(QStringLiteral("Remove %@"), {amount}), AccentButtonStyle{true});
    m_remove->setObjectName(QStringLiteral("removeButton"));
    addButtons({cancel, m_remove});
    setDefaultButton(m_remove);
    SheetPresenter::describe(this, title->text(), subtitle->text());
    connect(cancel, &QAbstractButton::clicked, &model, [&model] { model.dismissCleanSheet(); });
    connect(m_remove, &QAbstractButton::clicked, &model, [this] {
        if (m_remove->isEnabled())
            m_model.performClean();
    });
    connect(&model, &AppModel::cleanPhaseChanged, this, &ConfirmSheet::refreshRemove);
    connect(&model, &AppModel::backgroundBusyChanged, this, &ConfirmSheet::refreshRemove);
    connect(&model, &AppModel::phaseChanged, this, &ConfirmSheet::refreshRemove);
    connect(&model, &AppModel::preferencesSoundnessChanged, this, &ConfirmSheet::refreshRemove);
    refreshRemove();
}

void ConfirmSheet::refreshRemove()
{
    const std::optional<QString>& problem = m_model.preferencesSoundness().problem;
    m_settingsProblem->setText(problem.value_or(QString()));
    m_settingsProblem->setVisible(problem.has_value());
    m_remove->setEnabled(
        !problem && CleanFlowLogic::removeEnabled(m_model.cleanPhase(), m_model.backgroundBusy(), m_model.phase()));
    // The sheet opens with the keyboard on Remove, or on Cancel while Remove cannot act: never
    // on a disabled button, which would leave Return and a reader nowhere.
    setFocusProxy(m_remove->isEnabled() ? static_cast<QWidget*>(m_remove) : m_cancel);
}

} // namespace plenwick
