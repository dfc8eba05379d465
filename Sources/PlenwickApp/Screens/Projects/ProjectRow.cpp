#include "Screens/Projects/ProjectRow.h"

#include "DesignSystem/Ribbon.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

// Tells assistive technologies which row is the selected one, and lets them press any row.
class ProjectRowAccessible : public QAccessibleWidget {
public:
    explicit ProjectRowAccessible(ProjectRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == QAccessibleActionInterface::pressAction())
            row()->click();
    }

private:
    ProjectRow* row() const { return static_cast<ProjectRow*>(widget()); }
};

QAccessibleInterface* projectRowFactory(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<ProjectRow*>(object))
        return new ProjectRowAccessible(row);
    return nullptr;
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(projectRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

qreal centredBaseline(const TextStyle& style, qreal top, qreal height)
{
    return top + (height - Type::lineHeight(style)) / 2 + Type::metrics(style).ascent();
}

// Draws one line ending at `right`, shrunk down to the minimum scale and cut beyond it.
void drawTrailing(QPainter& painter, const TextStyle& style, const QString& text, qreal right, qreal available,
                  qreal baseline)
{
    const qreal natural = Type::width(style, text);
    const qreal scale = ProjectRow::textScale(natural, available);
    const QString shown = natural * scale > available ? Type::elided(style, text, available / scale) : text;
    const qreal width = Type::width(style, shown) * scale;
    painter.save();
    painter.translate(right - width, baseline);
    painter.scale(scale, scale);
    Type::draw(painter, style, QPointF(0, 0), shown);
    painter.restore();
}

} // namespace

ProjectRow::ProjectRow(const ProjectsScreenLogic::Row& row, QWidget* parent) : PaintedButton(parent), m_row(row)
{
    installAccessibility();
    setObjectName(QStringLiteral("projectRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    describe();
}

void ProjectRow::setRow(const ProjectsScreenLogic::Row& row)
{
    if (row == m_row)
        return;
    m_row = row;
    describe();
    invalidate();
}

void ProjectRow::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    invalidate();
}

void ProjectRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    invalidate();
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ProjectRow::describe()
{
    QStringList parts{m_row.name};
    if (!m_row.kinds.isEmpty())
        parts.append(m_row.kinds);
    if (m_row.relation)
        parts.append(m_row.relation->text);
    parts.append(m_row.shownPath);
    parts.append(m_row.age);
    if (m_row.badge)
        parts.append(m_row.badge->text);
    parts.append(m_row.size);
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

qreal ProjectRow::textScale(qreal naturalWidth, qreal available)
{
    if (naturalWidth <= available || naturalWidth <= 0)
        return 1.0;
    return std::max(kMinimumTextScale, available / naturalWidth);
}

std::array<qreal, 3> ProjectRow::titleWidths(qreal name, qreal kinds, qreal mark, qreal available, qreal gap)
{
    std::array<qreal, 3> widths{0, 0, 0};
    qreal left = std::max<qreal>(available, 0);
    widths[0] = std::min(name, left);
    left -= widths[0];
    const qreal parts[] = {kinds, mark};
    for (int i = 0; i < 2; ++i) {
        if (parts[i] <= 0 || left <= gap)
            continue;
        widths[i + 1] = std::min(parts[i], left - gap);
        left -= gap + widths[i + 1];
    }
    return widths;
}

int ProjectRow::rowHeight()
{
    const qreal column = Type::lineHeight(Type::title3) + kLineSpacing + Type::lineHeight(Type::path);
    const qreal activity = Type::lineHeight(Type::bodySmall) + kActivityLineSpacing + Type::lineHeight(Type::caps);
    const qreal content = std::max({column, activity, Type::lineHeight(Type::numberL), qreal(kIconBox)});
    return int(std::ceil(content)) + 2 * kVerticalInset;
}

ProjectRow::Slots ProjectRow::slots(qreal width)
{
    Slots s;
    s.sizeLeft = width - kHorizontalInset - kSizeSlot;
    s.activityLeft = s.sizeLeft - kSpacing - kActivitySlot;
    s.ribbonLeft = s.activityLeft - kSpacing - kRibbonSlot;
    s.columnLeft = kHorizontalInset + kIconBox + kSpacing;
    // The flexible space keeps at least its own width, with the row's spacing on both sides.
    s.columnWidth = std::max<qreal>(0, s.ribbonLeft - 2 * kSpacing - kMinimumSpacer - s.columnLeft);
    return s;
}

QSize ProjectRow::sizeHint() const
{
    const qreal fixed = 2 * kHorizontalInset + kIconBox + 3 * kSpacing + kMinimumSpacer + 2 * kSpacing + kRibbonSlot
                        + kActivitySlot + kSizeSlot;
    const qreal name = Type::width(Type::title3, m_row.name);
    return QSize(int(std::ceil(fixed + std::max<qreal>(name, Type::width(Type::path, m_row.shownPath) / 2))), rowHeight());
}

QSize ProjectRow::minimumSizeHint() const
{
    return QSize(2 * kHorizontalInset + kIconBox + 5 * kSpacing + kMinimumSpacer + kRibbonSlot + kActivitySlot + kSizeSlot,
                 rowHeight());
}

void ProjectRow::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    if (m_selected)
        painter.fillRect(bounds, Palette::hover.resolved(appearance));
    if (!m_first)
        hairline(painter, bounds, Edge::top, Palette::hairline.resolved(appearance));

    const Slots s = slots(bounds.width());
    const qreal inner = bounds.height() - 2 * kVerticalInset;
    const QColor icon = m_row.iconColour.resolved(appearance);
    Symbols::paint(painter, QStringLiteral("folder"),
                   QRectF(kHorizontalInset, (bounds.height() - kIconBox) / 2, kIconBox, kIconBox), icon);

    // Name and path.
    const qreal titleHeight = Type::lineHeight(Type::title3);
    const qreal columnHeight = titleHeight + kLineSpacing + Type::lineHeight(Type::path);
    const qreal columnTop = kVerticalInset + (inner - columnHeight) / 2;
    const TextStyle kinds = Type::caps;
    const TextStyle mark = Type::caps;
    const std::array<qreal, 3> widths = titleWidths(
        Type::width(Type::title3, m_row.name), m_row.kinds.isEmpty() ? 0 : Type::width(kinds, m_row.kinds),
        m_row.relation ? Type::width(mark, m_row.relation->text) : 0, s.columnWidth, kTitleSpacing);
    qreal x = s.columnLeft;
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, Type::title3, QPointF(x, centredBaseline(Type::title3, columnTop, titleHeight)),
               Type::elided(Type::title3, m_row.name, widths[0]));
    x += widths[0];
    if (widths[1] > 0) {
        x += kTitleSpacing;
        painter.setPen(Palette::tertiary.resolved(appearance));
        Type::draw(painter, kinds, QPointF(x, centredBaseline(kinds, columnTop, titleHeight)),
                   Type::elided(kinds, m_row.kinds, widths[1]));
        x += widths[1];
    }
    if (widths[2] > 0) {
        x += kTitleSpacing;
        painter.setPen(m_row.relation->colour.resolved(appearance));
        Type::draw(painter, mark, QPointF(x, centredBaseline(mark, columnTop, titleHeight)),
                   Type::elided(mark, m_row.relation->text, widths[2]));
    }
    painter.setPen(Palette::tertiary.resolved(appearance));
    const qreal pathTop = columnTop + titleHeight + kLineSpacing;
    Type::draw(painter, Type::path, QPointF(s.columnLeft, pathTop + Type::metrics(Type::path).ascent()),
               Type::elidedMiddle(Type::path, m_row.shownPath, s.columnWidth));

    // The size bar, shared among its parts only.
    Ribbon::paint(painter, QRectF(s.ribbonLeft, 0, kRibbonSlot, bounds.height()), m_row.segments, std::nullopt,
                  kRibbonHeight, kRibbonSpacing, appearance);

    // Activity.
    const qreal ageHeight = Type::lineHeight(Type::bodySmall);
    const qreal activityHeight = ageHeight + (m_row.badge ? kActivityLineSpacing + Type::lineHeight(Type::caps) : 0);
    const qreal activityTop = kVerticalInset + (inner - activityHeight) / 2;
    const qreal activityRight = s.activityLeft + kActivitySlot;
    painter.setPen(icon);
    drawTrailing(painter, Type::bodySmall, m_row.age, activityRight, kActivitySlot,
                 activityTop + Type::metrics(Type::bodySmall).ascent());
    if (m_row.badge) {
        painter.setPen(m_row.badge->colour.resolved(appearance));
        drawTrailing(painter, Type::caps, m_row.badge->text, activityRight, kActivitySlot,
                     activityTop + ageHeight + kActivityLineSpacing + Type::metrics(Type::caps).ascent());
    }

    // Size: always whole.
    painter.setPen(Palette::primary.resolved(appearance));
    const qreal sizeWidth = Type::width(Type::numberL, m_row.size);
    Type::draw(painter, Type::numberL,
               QPointF(s.sizeLeft + kSizeSlot - sizeWidth, centredBaseline(Type::numberL, kVerticalInset, inner)),
               m_row.size);
}

} // namespace plenwick
