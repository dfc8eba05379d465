#include "Screens/Duplicates/DuplicateFileRow.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/FocusReveal.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/PathText.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "InterfaceText.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Support/TextMarker.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

// A file line as a reader meets it: an item of its group's list, named by its path, saying when
// it is the copy that stays; its controls are its children.
class FileRowAccessible : public QAccessibleWidget {
public:
    explicit FileRowAccessible(DuplicateFileRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return row()->file().path;
        if (t == QAccessible::Description)
            return row()->isKeeper() ? plenwick::text(PLENWICK_TEXT("Keeping this copy")) : QString();
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* parent() const override
    {
        // The line stands in its group's card: the group's element, not the whole list, holds it.
        if (auto* list = qobject_cast<DuplicateGroupList*>(row()->parentWidget())) {
            if (QAccessibleInterface* group = list->accessibleInterface(int(list->groupOf(row()))))
                return group;
        }
        return QAccessibleWidget::parent();
    }

private:
    DuplicateFileRow* row() const { return static_cast<DuplicateFileRow*>(widget()); }
};

} // namespace

TickBox::TickBox(QWidget* parent) : PaintedButton(parent)
{
    setCheckable(true);
    // Ticked is whether the copy is selected, which the screen holds: a click, Space and a reader's
    // Toggle all ask the screen, and the box shows its answer.
    takeCheckedFromOwner();
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    FocusRing::attach(this, kRadius);
}

void TickBox::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A box that cannot be ticked must not look as if it could: sunk into the card, a faint
    // edge, and faded as every disabled control of the program is.
    const bool enabled = isEnabled();
    painter.setOpacity(enabled ? 1.0 : AccentButtonStyle::kDisabledOpacity);
    const QRectF box(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (isChecked()) {
        painter.fillPath(continuousRoundedRect(box, kRadius), Palette::accentFill.resolved(appearance));
        Symbols::paint(painter, QStringLiteral("checkmark"), box.adjusted(3, 3, -3, -3),
                       Palette::onAccent.resolved(appearance));
    } else {
        painter.fillPath(continuousRoundedRect(box, kRadius),
                         (enabled ? Palette::surface : Palette::sunken).resolved(appearance));
        strokeInside(painter, box, kRadius,
                     (enabled ? Palette::controlOutline : Palette::hairline).resolved(appearance));
    }
}

void TickBox::changeEvent(QEvent* event)
{
    // The picture follows by itself; the pointer must stop promising a click.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    PaintedButton::changeEvent(event);
}

DuplicateFileRow::DuplicateFileRow(const DuplicateFile& file, QWidget* parent) : QWidget(parent), m_file(file)
{
    installAccessibleFactory<DuplicateFileRow, FileRowAccessible>();
    setObjectName(QStringLiteral("fileRow"));
    // A check box or button that takes the keyboard shows with the path it acts on, however many
    // lines that path runs onto.
    FocusReveal::revealWhole(this);
    m_tick = new TickBox(this);
    m_tick->setObjectName(QStringLiteral("tickBox"));
    m_path = new PathText(QString(), Palette::primary, this);
    m_path->setObjectName(QStringLiteral("filePath"));
    // The path takes the width the buttons leave, however long it is, and as many lines as it
    // needs there: two copies of a group differ only somewhere along their paths.
    QSizePolicy pathPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pathPolicy.setHeightForWidth(true);
    m_path->setSizePolicy(pathPolicy);
    m_path->setMinimumWidth(kPathMinimumWidth);
    m_keep = new AccentButton(text("Keep this copy"), {}, this);
    m_keep->setObjectName(QStringLiteral("keepButton"));
    m_keep->setAccessibleDescription(m_keep->text());
    // Both titles take the same width, so the buttons of every row line up.
    const AccentButtonStyle quiet;
    m_keep->setMinimumWidth(
        std::max(quiet.sizeFor(text("Keeping this copy")).width(), quiet.sizeFor(text("Keep this copy")).width()));
    m_reveal = new AccentButton(text("Reveal"), {}, this);
    m_reveal->setObjectName(QStringLiteral("revealButton"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_tick, 0, Qt::AlignVCenter);
    row->addWidget(m_path, 1, Qt::AlignVCenter);
    row->addWidget(m_keep, 0, Qt::AlignVCenter);
    row->addWidget(m_reveal, 0, Qt::AlignVCenter);

    connect(m_tick, &PaintedButton::checkAsked, this, &DuplicateFileRow::tickToggled);
    connect(m_keep, &QAbstractButton::clicked, this, &DuplicateFileRow::keepClicked);
    connect(m_reveal, &QAbstractButton::clicked, this, &DuplicateFileRow::revealClicked);
    bind(file);
}

void DuplicateFileRow::bind(const DuplicateFile& file)
{
    m_file = file;
    m_tick->setAccessibleName(file.path);
    m_path->setText(file.path);
    m_keep->setAccessibleName(text("Keep %@", {file.path}));
    m_reveal->setAccessibleName(text("Reveal %@", {file.path}));
}

DuplicateFileRow::Measure DuplicateFileRow::measure()
{
    DuplicateFileRow probe(DuplicateFile{});
    Measure measure;
    measure.controlsHeight = std::max({probe.m_tick->sizeHint().height(), probe.m_keep->sizeHint().height(),
                                       probe.m_reveal->sizeHint().height(), PathText::lineHeight()});
    // Laid out wide, the path takes all the width but what stands beside it.
    constexpr int wide = 2000;
    probe.layout()->setGeometry(QRect(0, 0, wide, measure.controlsHeight));
    measure.besidePath = wide - probe.m_path->width();
    return measure;
}

int DuplicateFileRow::pathWidth(const Measure& measure, int rowWidth)
{
    return std::max(kPathMinimumWidth, rowWidth - measure.besidePath);
}

int DuplicateFileRow::height(const Measure& measure, const QString& path, int rowWidth)
{
    return std::max(measure.controlsHeight, pathHeight(path, pathWidth(measure, rowWidth)));
}

int DuplicateFileRow::estimatedHeight(const Measure& measure, qsizetype pathLength, int rowWidth)
{
    return std::max(measure.controlsHeight, PathText::estimatedHeight(pathLength, pathWidth(measure, rowWidth)));
}

int DuplicateFileRow::pathHeight(const QString& path, int width)
{
    return PathText::heightFor(path, width);
}

QList<QWidget*> DuplicateFileRow::tabStops() const
{
    QList<QWidget*> stops;
    for (QWidget* control : {static_cast<QWidget*>(m_tick), static_cast<QWidget*>(m_path),
                             static_cast<QWidget*>(m_keep), static_cast<QWidget*>(m_reveal)})
        if (control->focusPolicy() & Qt::TabFocus)
            stops.append(control);
    return stops;
}

void DuplicateFileRow::present(bool ticked, bool keeper, bool tickable, bool busy, const QString& whyStays)
{
    m_tick->showChecked(ticked);
    m_tick->setEnabled(tickable);
    if (m_tick->toolTip() != whyStays) {
        m_tick->setToolTip(whyStays);
        m_tick->setAccessibleDescription(whyStays);
        m_path->setToolTip(whyStays);
    }
    m_path->setEnabled(true);
    const QString title = text(keeper ? PLENWICK_TEXT("Keeping this copy") : PLENWICK_TEXT("Keep this copy"));
    if (m_keep->text() != title) {
        m_keep->setText(title);
        m_keep->updateGeometry();
        // Every keep button is named "Keep <path>": what it shows tells the kept copy apart.
        m_keep->setAccessibleDescription(title);
    }
    if (m_keeper != keeper) {
        m_keeper = keeper;
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_keep->setEnabled(!busy);
}

bool DuplicateFileRow::isTicked() const
{
    return m_tick->isChecked();
}

} // namespace plenwick
