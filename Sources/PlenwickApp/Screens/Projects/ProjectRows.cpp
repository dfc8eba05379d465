#include "Screens/Projects/ProjectRows.h"

#include "DesignSystem/ViewEnvironment.h"
#include "Screens/Projects/ProjectRow.h"
#include "Screens/RowGeometry.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace plenwick {

ProjectRows::ProjectRows(QWidget* parent) : QWidget(parent), AccessibleList(this)
{
    setObjectName(QStringLiteral("projectRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void ProjectRows::setRows(const QList<Row>& rows)
{
    const QStringList shown = visiblePaths();
    // A row whose values changed is drawn anew.
    for (const Row& values : rows) {
        const Row* before = row(values.path);
        if (before && !(*before == values))
            m_pictures.remove(values.path);
    }
    m_rows.clear();
    m_index.clear();
    m_rows.reserve(rows.size());
    for (const Row& values : rows) {
        if (m_index.contains(values.path))
            continue;
        m_index.insert(values.path, int(m_rows.size()));
        m_rows.append(values);
    }
    const QSet<QString> held(m_index.keyBegin(), m_index.keyEnd());
    m_pictures.removeIf([&held](const auto& entry) { return !held.contains(entry.key()); });
    setVisiblePaths(QSet<QString>(shown.begin(), shown.end()));
    update();
}

void ProjectRows::setVisiblePaths(const QSet<QString>& paths)
{
    const qsizetype before = m_shown.size();
    m_shown.clear();
    m_shownIndex.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!paths.contains(m_rows.at(i).path))
            continue;
        m_shownIndex.insert(m_rows.at(i).path, int(m_shown.size()));
        m_shown.append(i);
    }
    if (m_shown.size() != before)
        updateGeometry();
    update();
    accessibleRowsChanged();
}

void ProjectRows::setSelectedPath(const std::optional<QString>& path)
{
    if (path == m_selected)
        return;
    const std::optional<QString> before = m_selected;
    m_selected = path;
    for (const std::optional<QString>& changed : {before, path}) {
        if (changed && indexOf(*changed) >= 0)
            update(rowRect(indexOf(*changed)));
    }
    announceSelection(before);
    announceSelection(path);
}

const ProjectRows::Row* ProjectRows::row(const QString& path) const
{
    const auto found = m_index.constFind(path);
    return found == m_index.cend() ? nullptr : &m_rows.at(*found);
}

QStringList ProjectRows::visiblePaths() const
{
    QStringList paths;
    paths.reserve(m_shown.size());
    for (const int i : m_shown)
        paths.append(m_rows.at(i).path);
    return paths;
}

int ProjectRows::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= width() || point.y() < 0)
        return -1;
    const int index = point.y() / ProjectRow::rowHeight();
    return index < count() ? index : -1;
}

QRect ProjectRows::rowRect(int index) const
{
    const int height = ProjectRow::rowHeight();
    return QRect(0, index * height, width(), height);
}

QString ProjectRows::toolTipAt(const QPoint& point) const
{
    const int index = indexAt(point);
    return index < 0 ? QString() : ProjectRow::cutTexts(shownRow(index), width());
}

void ProjectRows::activate(int index)
{
    if (index >= 0 && index < count())
        Q_EMIT rowClicked(shownRow(index).path);
}

QSize ProjectRows::sizeHint() const
{
    return QSize(ProjectRow::minimumWidth(), count() * ProjectRow::rowHeight());
}

QSize ProjectRows::minimumSizeHint() const
{
    return sizeHint();
}

bool ProjectRows::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        update();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this, rowRect(indexAt(help->pos())));
        }
        return true;
    }
    return QWidget::event(event);
}

const QImage& ProjectRows::picture(const Row& row, bool first, bool selected, int width, qreal ratio,
                                   Appearance appearance)
{
    Picture& kept = m_pictures[row.path];
    if (!kept.image.isNull() && kept.width == width && qFuzzyCompare(kept.ratio, ratio)
        && kept.appearance == appearance && kept.first == first && kept.selected == selected)
        return kept.image;
    const int height = ProjectRow::rowHeight();
    kept = Picture{QImage((QSizeF(width, height) * ratio).toSize().expandedTo(QSize(1, 1)),
                          QImage::Format_ARGB32_Premultiplied),
                   width, ratio, appearance, first, selected};
    kept.image.setDevicePixelRatio(ratio);
    kept.image.fill(Qt::transparent);
    QPainter painter(&kept.image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    ProjectRow::paint(painter, QRectF(0, 0, width, height), row, first, selected, appearance);
    return kept.image;
}

void ProjectRows::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A picture of the widget (grab, render) may be denser than the screen it stands on.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = std::max(devicePixelRatioF(), device ? device->devicePixelRatioF() : 1.0);
    const Appearance appearance = ViewEnvironment::appearance(this);
    const int height = ProjectRow::rowHeight();
    // Only the rows the exposed part reaches: in the screen's scrolling that is the rows in view.
    const QRect exposed = event->rect();
    const int first = std::max(0, exposed.top() / height);
    const int last = std::min(count() - 1, exposed.bottom() / height);
    m_paintedRows = 0;
    QSet<QString> painted;
    for (int index = first; index <= last; ++index) {
        const Row& values = shownRow(index);
        painter.drawImage(QPointF(0, index * height),
                          picture(values, index == 0, m_selected == values.path, width(), ratio, appearance));
        painted.insert(values.path);
        ++m_paintedRows;
    }
    if (m_pictures.size() > std::max<qsizetype>(kKeptPictures, painted.size()))
        m_pictures.removeIf([&painted](const auto& entry) { return !painted.contains(entry.key()); });
}

void ProjectRows::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = indexAt(event->position().toPoint());
    event->accept();
}

void ProjectRows::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const int pressed = std::exchange(m_pressed, -1);
    // A click is a press and a release on the same row.
    if (pressed >= 0 && indexAt(event->position().toPoint()) == pressed)
        activate(pressed);
    event->accept();
}

void ProjectRows::keyPressEvent(QKeyEvent* event)
{
    if (count() == 0)
        return QWidget::keyPressEvent(event);
    const int current = m_selected ? indexOf(*m_selected) : -1;
    const int height = ProjectRow::rowHeight();
    const int page = std::max(1, visibleRegion().boundingRect().height() / height - 1);
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Up: target = current < 0 ? 0 : current - 1; break;
    case Qt::Key_Down: target = current < 0 ? 0 : current + 1; break;
    case Qt::Key_PageUp: target = current < 0 ? 0 : current - page; break;
    case Qt::Key_PageDown: target = current < 0 ? 0 : current + page; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count() - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current < 0)
            return QWidget::keyPressEvent(event);
        activate(current);
        event->accept();
        return;
    default: return QWidget::keyPressEvent(event);
    }
    target = std::clamp(target, 0, count() - 1);
    if (target != current)
        activate(target);
    bringIntoView(target);
    event->accept();
}

void ProjectRows::bringIntoView(int index)
{
    RowGeometry::reveal(this, rowRect(index), 1);
}

AccessibleElement ProjectRows::accessibleRow(int row) const
{
    AccessibleElement element;
    element.name = ProjectRow::accessibleName(shownRow(row));
    element.rect = rowRect(row);
    element.state.selectable = true;
    element.state.focusable = true;
    element.state.selected = m_selected == shownRow(row).path;
    element.actions = {QAccessibleActionInterface::pressAction()};
    return element;
}

void ProjectRows::doAccessibleAction(int row, int, const QString&)
{
    activate(row);
}

void ProjectRows::announceSelection(const std::optional<QString>& path)
{
    if (!path)
        return;
    QAccessible::State changed;
    changed.selected = true;
    accessibleStateChanged(indexOf(*path), -1, changed);
}

} // namespace plenwick
