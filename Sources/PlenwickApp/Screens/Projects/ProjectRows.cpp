#include "Screens/Projects/ProjectRows.h"

#include "DesignSystem/ViewEnvironment.h"
#include "Screens/Projects/ProjectRow.h"
#include "Screens/RowGeometry.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

namespace plenwick {

// One shown row for assistive technologies: a list item, selectable, pressable.
class ProjectRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ProjectRowAccessible(ProjectRows* list, const QString& path) : m_list(list), m_path(path) {}

    const QString& path() const { return m_path; }

    bool isValid() const override { return m_list && m_list->row(m_path); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const ProjectsScreenLogic::Row* row = m_list ? m_list->row(m_path) : nullptr;
        return row && t == QAccessible::Name ? ProjectRow::accessibleName(*row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const int index = m_list ? m_list->indexOf(m_path) : -1;
        if (index < 0)
            return {};
        const QRect local = m_list->rowRect(index);
        return QRect(m_list->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_list || m_list->indexOf(m_path) < 0) {
            s.invisible = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_list->selectedPath() == m_path;
        s.focused = s.selected && m_list->hasFocus();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && m_list)
            m_list->activate(m_list->indexOf(m_path));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ProjectRows> m_list;
    QString m_path;
};

// The rows as a list whose items are the shown rows.
class ProjectRowsAccessible : public QAccessibleWidget {
public:
    explicit ProjectRowsAccessible(ProjectRows* rows) : QAccessibleWidget(rows, QAccessible::List) {}

    int childCount() const override { return rows()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= rows()->count())
            return nullptr;
        return rows()->accessibleItem(rows()->shownRow(index).path);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const ProjectRowAccessible*>(child);
        return item ? rows()->indexOf(item->path()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return child(rows()->indexAt(rows()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override
    {
        const std::optional<QString>& selected = rows()->selectedPath();
        if (!rows()->hasFocus() || !selected)
            return nullptr;
        return child(rows()->indexOf(*selected));
    }

private:
    ProjectRows* rows() const { return static_cast<ProjectRows*>(widget()); }
};

namespace {

QAccessibleInterface* projectRowsFactory(const QString&, QObject* object)
{
    if (auto* rows = qobject_cast<ProjectRows*>(object))
        return new ProjectRowsAccessible(rows);
    return nullptr;
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(projectRowsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

ProjectRows::ProjectRows(QWidget* parent) : QWidget(parent)
{
    installAccessibility();
    setObjectName(QStringLiteral("projectRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

ProjectRows::~ProjectRows()
{
    forgetAccessibleItems({});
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
    forgetAccessibleItems(held);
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

QAccessibleInterface* ProjectRows::accessibleItem(const QString& path)
{
    const auto found = m_accessibleItems.constFind(path);
    if (found != m_accessibleItems.cend())
        return QAccessible::accessibleInterface(*found);
    auto* item = new ProjectRowAccessible(this, path);
    m_accessibleItems.insert(path, QAccessible::registerAccessibleInterface(item));
    return item;
}

void ProjectRows::forgetAccessibleItems(const QSet<QString>& keep)
{
    for (auto it = m_accessibleItems.begin(); it != m_accessibleItems.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_accessibleItems.erase(it);
    }
}

void ProjectRows::announceSelection(const std::optional<QString>& path)
{
    if (!path || !QAccessible::isActive() || indexOf(*path) < 0)
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(accessibleItem(*path), changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace plenwick
