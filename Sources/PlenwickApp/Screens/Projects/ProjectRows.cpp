/*
 * Keeps the report's rows in m_rows, with m_index mapping each path to its place, and the searched
 * subset in m_shown with m_shownIndex mapping a path to its shown place. PaintedList drives
 * painting, the keyboard and accessibility through the row overrides, all of which work on shown
 * places. The selection changes only through setSelectedPath; clicks and keyboard moves just emit
 * rowClicked. Each painted row draws a QImage kept in m_pictures by path. setRows drops the
 * pictures of changed or vanished rows, and paintEvent trims the rest to the rows just painted.
 */
#include "Screens/Projects/ProjectRows.h"

#include "DesignSystem/ViewEnvironment.h"
#include "Route.h"
#include "Screens/Projects/ProjectRow.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>

namespace plenwick {

ProjectRows::ProjectRows(QWidget* parent) : PaintedList(parent)
{
    setObjectName(QStringLiteral("projectRows"));
    setAccessibleName(routeTitle(Route::projects));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProjectRows::setRows(const QList<Row>& rows)
{
    // The shown paths are read before m_rows is rebuilt, so the search survives a new report.
    const QStringList shown = visiblePaths();
    // A row whose values changed is drawn anew.
    for (const Row& values : rows) {
        // The comparison runs against the old rows before they are cleared, so only rows whose
        // values changed lose their picture.
        const Row* before = row(values.path);
        if (before && !(*before == values))
            m_pictures.remove(values.path);
    }
    m_rows.clear();
    m_index.clear();
    m_rows.reserve(rows.size());
    for (const Row& values : rows) {
        // A later row with the same path is dropped; the first one in report order is kept.
        if (m_index.contains(values.path))
            continue;
        m_index.insert(values.path, int(m_rows.size()));
        m_rows.append(values);
    }
    const QSet<QString> held(m_index.keyBegin(), m_index.keyEnd());
    m_pictures.removeIf([&held](const auto& entry) { return !held.contains(entry.key()); });
    // Reapplying the set drops paths the new report lacks and orders the shown rows by the new
    // report.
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
    // The height is count × rowHeight, so the geometry only needs updating when the count changes.
    if (m_shown.size() != before)
        updateGeometry();
    update();
    accessibleRowsChanged();
}

void ProjectRows::setSelectedPath(const std::optional<QString>& path)
{
    // Setting the same path again changes nothing and announces nothing.
    if (path == m_selected)
        return;
    const std::optional<QString> before = m_selected;
    m_selected = path;
    // Both the old and the new selected row are repainted, since both pictures depend on
    // `selected`.
    for (const std::optional<QString>& changed : {before, path}) {
        if (changed)
            updateRow(indexOf(*changed));
    }
    // Both paths are announced, so a reader learns the old row lost the selection and the new row
    // gained it.
    announceSelection(before);
    announceSelection(path);
    if (path)
        announceKeyboardRow(indexOf(*path));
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

QRectF ProjectRows::rowFrame(int row) const
{
    const int height = ProjectRow::rowHeight();
    // Rows stack at one fixed height: shown row 2 starts at 2 × rowHeight.
    return QRectF(0, row * height, width(), height);
}

QString ProjectRows::toolTipAt(const QPoint& point) const
{
    const int index = indexAt(point);
    return index < 0 ? QString() : rowToolTip(index, point);
}

QString ProjectRows::rowToolTip(int row, const QPoint&) const
{
    // The tooltip measures at the widget's width, the same width paintRow draws at.
    return ProjectRow::cutTexts(shownRow(row), width());
}

void ProjectRows::activate(int index, bool byPointer)
{
    if (index >= 0 && index < count())
        Q_EMIT rowClicked(shownRow(index).path, byPointer);
}

QSize ProjectRows::sizeHint() const
{
    // minimumSizeHint returns the same size, so a layout never squeezes the rows below
    // minimumWidth or below the height of every shown row.
    return QSize(ProjectRow::minimumWidth(), count() * ProjectRow::rowHeight());
}

QSize ProjectRows::minimumSizeHint() const
{
    return sizeHint();
}

const QImage& ProjectRows::picture(const Row& row, bool first, bool selected, int width, qreal ratio,
                                   Appearance appearance)
{
    Picture& kept = m_pictures[row.path];
    // A kept picture is reused only when every input it was drawn for matches.
    if (!kept.image.isNull() && kept.width == width && qFuzzyCompare(kept.ratio, ratio) && kept.appearance == appearance
        && kept.first == first && kept.selected == selected)
        return kept.image;
    const int height = ProjectRow::rowHeight();
    // The image is sized in device pixels and is at least 1 × 1. Example: width 600, height 58 and
    // ratio 2 give a 1200 × 116 image.
    kept = Picture{QImage((QSizeF(width, height) * ratio).toSize().expandedTo(QSize(1, 1)),
                          QImage::Format_ARGB32_Premultiplied),
                   width,
                   ratio,
                   appearance,
                   first,
                   selected};
    // With the ratio set, drawImage places the picture at its logical size.
    kept.image.setDevicePixelRatio(ratio);
    // The transparent fill matters because ProjectRow::paint draws over what is there, and
    // unselected rows draw no background of their own.
    kept.image.fill(Qt::transparent);
    QPainter painter(&kept.image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    ProjectRow::paint(painter, QRectF(0, 0, width, height), row, first, selected, appearance);
    return kept.image;
}

void ProjectRows::paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance)
{
    // A picture of the widget (grab, render) may be denser than the screen it stands on.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = std::max(devicePixelRatioF(), device ? device->devicePixelRatioF() : 1.0);
    const Row& values = shownRow(row);
    painter.drawImage(frame.topLeft(),
                      picture(values, row == 0, m_selected == values.path, width(), ratio, appearance));
    m_painted.insert(values.path);
}

void ProjectRows::paintEvent(QPaintEvent* event)
{
    m_painted.clear();
    PaintedList::paintEvent(event);
    // Pictures are trimmed only above max(48, rows painted), so the rows in view always keep
    // theirs. Example: 60 kept and 20 painted removes 40.
    if (m_pictures.size() > std::max<qsizetype>(kKeptPictures, m_painted.size()))
        m_pictures.removeIf([this](const auto& entry) { return !m_painted.contains(entry.key()); });
}

void ProjectRows::setKeyboardRow(int row)
{
    // A keyboard move only reports the path. The selection, and with it focusRow, follows when the
    // screen calls setSelectedPath.
    if (row != focusRow())
        activate(row);
}

void ProjectRows::activateRow(int row, int, Activation how)
{
    activate(row, how == Activation::mouse);
}

AccessibleElement ProjectRows::describeRow(int row) const
{
    return selectableRow(ProjectRow::accessibleName(shownRow(row)), m_selected == shownRow(row).path);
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
