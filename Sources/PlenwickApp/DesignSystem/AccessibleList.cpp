/*
 * Exposes a painted list's rows, and parts within rows, to assistive technologies, whether or not
 * each row is a widget of its own. AccessibleList keeps the widget, a shared Lifetime cell that
 * its destructor nulls, a cache from row key to row index, an optional sorted list of shown rows,
 * and registered elements keyed by row key and part. AccessibleRowElement answers each question by
 * finding its row again from its key, so an element a reader holds follows its row across reorders
 * and reads invalid once the row or the list is gone. AccessibleListElement is the widget's own
 * element, whose children are the shown rows. The subclass reports changes through
 * accessibleRowsChanged, setAccessibleRowsShown and the event helpers.
 */
#include "DesignSystem/AccessibleList.h"

#include "DesignSystem/PaintedView.h"

#include <QAccessibleWidget>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace plenwick {

namespace {

// A row (part -1) or one part of a row, found again by the row's key on every question.
class AccessibleRowElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // It copies the list's Lifetime cell rather than keeping the list pointer, so it can tell when
    // the list has been destroyed.
    AccessibleRowElement(QWidget* widget, const AccessibleList::Lifetime& list, const QString& key, int part)
        : m_widget(widget), m_lifetime(list), m_key(key), m_part(part)
    {
    }

    // The list, null once it is going.
    const AccessibleList* list() const { return *m_lifetime; }
    const QString& key() const { return m_key; }
    int part() const { return m_part; }

    // Valid only while the key still names a row and, for a part, that row still has that many
    // parts. row() gives -1 once the widget or list is gone, which covers that case too.
    bool isValid() const override
    {
        const int r = row();
        return r >= 0 && (m_part < 0 || m_part < list()->accessiblePartCount(r));
    }
    // No QObject stands behind a painted row. Rows or parts that are widgets are handed out as
    // their widgets' own elements instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        if (!m_widget || !list())
            return nullptr;
        // A part's parent is its row's element, and a row's parent is the list widget's element.
        if (m_part >= 0)
            return list()->accessibleInterface(row(), -1);
        return QAccessible::queryAccessibleInterface(m_widget.data());
    }
    int childCount() const override
    {
        const int r = row();
        return m_part < 0 && r >= 0 ? list()->accessiblePartCount(r) : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        const int r = row();
        if (m_part >= 0 || r < 0 || index < 0 || index >= list()->accessiblePartCount(r))
            return nullptr;
        return list()->accessibleInterface(r, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int r = row();
        if (m_part >= 0 || !child || r < 0)
            return -1;
        // A part that is a widget is found by comparing it with each part's widget in turn.
        if (auto* widget = qobject_cast<const QWidget*>(child->object())) {
            for (int part = 0; part < list()->accessiblePartCount(r); ++part)
                if (list()->accessiblePartWidget(r, part) == widget)
                    return part;
            return -1;
        }
        // Otherwise the child must be one of these elements, from the same list and the same row
        // key, and its part number is its index.
        const auto* element = dynamic_cast<const AccessibleRowElement*>(child);
        if (!element || element->list() != list() || element->key() != m_key)
            return -1;
        return element->part();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Linear over the parts, returning the first whose screen rectangle holds the point.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* part = child(i);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const AccessibleElement e = element();
        switch (t) {
        case QAccessible::Name:
            return e.name;
        case QAccessible::Description:
            return e.description;
        case QAccessible::Value:
            return e.value;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = element().rect;
        // The list gives rectangles in widget coordinates, while readers ask in screen
        // coordinates.
        return QRect(m_widget->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() ? element().role : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid() || !m_widget->isVisible()) {
            s.invisible = true;
            return s;
        }
        s = element().state;
        // Only a row, never a part, reports focus, and only while the widget itself has the
        // keyboard.
        if (m_part < 0 && m_widget->hasFocus() && list()->accessibleFocusRow() == row())
            s.focused = true;
        // A row the list does not show readers (held by one from before) is not on the screen.
        if (!list()->accessibleRowShown(row()))
            s.offscreen = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return isValid() ? element().actions : QStringList(); }
    void doAction(const QString& action) override
    {
        // An action runs only while the element still lists it. const_cast because the element
        // holds the list as const.
        if (isValid() && element().actions.contains(action))
            const_cast<AccessibleList*>(list())->doAccessibleAction(row(), m_part, action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // -1 once the widget or the list is gone, so every r >= 0 check also covers a destroyed list.
    int row() const { return m_widget && list() ? list()->accessibleRowIndex(m_key) : -1; }
    AccessibleElement element() const
    {
        const int r = row();
        // Callers check isValid or r first: this indexes the list with whatever row() gives.
        return m_part < 0 ? list()->accessibleRow(r) : list()->accessiblePart(r, m_part);
    }

    QPointer<QWidget> m_widget;
    AccessibleList::Lifetime m_lifetime;
    QString m_key;
    int m_part;
};

// The list widget itself: its rows are its children.
class AccessibleListElement : public QAccessibleWidget {
public:
    // Takes its role from the list and shares the list's Lifetime cell, as the row elements do.
    AccessibleListElement(QWidget* widget, const AccessibleList* list)
        : QAccessibleWidget(widget, list->accessibleListRole()), m_lifetime(list->accessibleLifetime())
    {
    }

    // The rows shown to readers are the children, in order.
    int childCount() const override { return list() ? list()->accessibleShownCount() : 0; }
    QAccessibleInterface* child(int index) const override
    {
        // accessibleShownRow gives -1 past the end, which accessibleInterface turns into null.
        return list() ? list()->accessibleInterface(list()->accessibleShownRow(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!list() || !child)
            return -1;
        if (auto* widget = qobject_cast<const QWidget*>(child->object())) {
            // A row that is a widget of its own: among the rows shown, few.
            for (int index = 0; index < childCount(); ++index)
                if (list()->accessibleRowWidget(list()->accessibleShownRow(index)) == widget)
                    return index;
            return -1;
        }
        const auto* element = dynamic_cast<const AccessibleRowElement*>(child);
        if (!element || element->list() != list() || element->part() >= 0)
            return -1;
        // The key gives the row's current index, and that gives its position among the shown rows,
        // or -1 when the row is hidden.
        return list()->accessibleShownIndex(list()->accessibleRowIndex(element->key()));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, and accessibleRowAt works in the widget's own
        // coordinates.
        return list() ? shownRow(list()->accessibleRowAt(widget()->mapFromGlobal(QPoint(x, y)))) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int row = list() && widget()->hasFocus() ? list()->accessibleFocusRow() : -1;
        return row >= 0 ? shownRow(row) : nullptr;
    }

private:
    const AccessibleList* list() const { return *m_lifetime; }
    // Hidden rows answer null, so a reader reaches only shown rows by point or by focus.
    QAccessibleInterface* shownRow(int row) const
    {
        return list()->accessibleRowShown(row) ? list()->accessibleInterface(row) : nullptr;
    }

    AccessibleList::Lifetime m_lifetime;
};

} // namespace

QAccessibleInterface* accessibleListFactory(QObject* object)
{
    // Null for anything but the list's own widget lets Qt fall through to its next factory or its
    // default element.
    auto* widget = qobject_cast<QWidget*>(object);
    const auto* list = dynamic_cast<const AccessibleList*>(object);
    // A list of role NoRole reads through its child widgets, as any widget does.
    if (!widget || !list || list->accessibleWidget() != widget || list->accessibleListRole() == QAccessible::NoRole)
        return nullptr;
    return new AccessibleListElement(widget, list);
}

// The Lifetime is a shared cell holding this list, and every element copies it.
AccessibleList::AccessibleList(QWidget* widget, QAccessible::Role role)
    : m_widget(widget), m_role(role), m_lifetime(std::make_shared<const AccessibleList*>(this))
{
    installDesignSystemAccessibility();
}

AccessibleList::~AccessibleList()
{
    *m_lifetime = nullptr;
    for (const QAccessible::Id id : std::as_const(m_elements))
        QAccessible::deleteAccessibleInterface(id);
}

// Defaults for a list with no parts, no rows that are widgets, no actions and no focused row. A
// subclass overrides what it has.
int AccessibleList::accessiblePartCount(int) const
{
    return 0;
}

AccessibleElement AccessibleList::accessiblePart(int, int) const
{
    return {};
}

QWidget* AccessibleList::accessiblePartWidget(int, int) const
{
    return nullptr;
}

QWidget* AccessibleList::accessibleRowWidget(int) const
{
    return nullptr;
}

void AccessibleList::doAccessibleAction(int, int, const QString&) {}

int AccessibleList::accessibleFocusRow() const
{
    return -1;
}

int AccessibleList::accessibleRowAt(const QPoint& point) const
{
    // A linear search over every row, hidden ones included, and the first rectangle holding the
    // point wins.
    for (int row = 0; row < accessibleRowCount(); ++row) {
        if (accessibleRow(row).rect.contains(point))
            return row;
    }
    return -1;
}

// Rebuilds the whole key-to-row map. With a duplicate key, the later row wins. m_indexCurrent
// records that the map covers every row, so a miss can be trusted afterwards.
void AccessibleList::reindex() const
{
    m_rowOfKey.clear();
    const int count = accessibleRowCount();
    m_rowOfKey.reserve(count);
    for (int row = 0; row < count; ++row)
        m_rowOfKey.insert(accessibleRowKey(row), row);
    m_indexCurrent = true;
}

int AccessibleList::accessibleRowIndex(const QString& key) const
{
    const auto known = m_rowOfKey.constFind(key);
    // A cached row is trusted only if it is still in range and still carries the same key.
    if (known != m_rowOfKey.constEnd() && *known < accessibleRowCount() && accessibleRowKey(*known) == key)
        return *known;
    // A miss in a complete index means no row has that key. In any other case the index is rebuilt
    // once.
    if (m_indexCurrent && known == m_rowOfKey.constEnd())
        return -1;
    // A row moved without the list saying so, or the rows changed since: look again.
    reindex();
    return m_rowOfKey.value(key, -1);
}

bool AccessibleList::accessibleRowShown(int row) const
{
    if (row < 0 || row >= accessibleRowCount())
        return false;
    // With no shown list, every row in range is shown. Otherwise the list is searched by binary
    // search, so it must be sorted ascending.
    return !m_shown || std::binary_search(m_shown->cbegin(), m_shown->cend(), row);
}

int AccessibleList::accessibleShownCount() const
{
    if (!m_shown)
        return accessibleRowCount();
    // Rows past the end wait for the list to say which it shows now.
    const int count = accessibleRowCount();
    // Example: shown {1, 4, 9} with 5 rows gives lower_bound(5) at position 2, so 2 rows are
    // shown.
    return int(std::lower_bound(m_shown->cbegin(), m_shown->cend(), count) - m_shown->cbegin());
}

int AccessibleList::accessibleShownRow(int index) const
{
    if (index < 0 || index >= accessibleShownCount())
        return -1;
    return m_shown ? m_shown->at(index) : index;
}

int AccessibleList::accessibleShownIndex(int row) const
{
    if (!accessibleRowShown(row))
        return -1;
    // Example: shown {1, 4, 9} and row 4 gives index 1. Without a shown list, the index is the row
    // itself.
    return m_shown ? int(std::lower_bound(m_shown->cbegin(), m_shown->cend(), row) - m_shown->cbegin()) : row;
}

QAccessibleInterface* AccessibleList::accessibleInterface(int row, int part) const
{
    // Part -1 asks for the row itself. A row out of range, a part beyond the row's count, or a
    // gone widget gives null.
    if (!m_widget || row < 0 || row >= accessibleRowCount() || part >= accessiblePartCount(row))
        return nullptr;
    if (part >= 0)
        if (QWidget* widget = accessiblePartWidget(row, part))
            return QAccessible::queryAccessibleInterface(widget);
    if (part < 0)
        if (QWidget* widget = accessibleRowWidget(row))
            return QAccessible::queryAccessibleInterface(widget);
    // Elements are cached per key and part, with parts below -1 folded to -1. Asking twice gives
    // the same registered element, and it follows the key, not the index.
    const std::pair<QString, int> id{accessibleRowKey(row), std::max(part, -1)};
    if (const auto made = m_elements.constFind(id); made != m_elements.constEnd())
        return QAccessible::accessibleInterface(*made);
    auto* element = new AccessibleRowElement(m_widget, m_lifetime, id.first, id.second);
    m_elements.insert(id, QAccessible::registerAccessibleInterface(element));
    // Recording the row lets the next accessibleRowIndex for this key hit the cache.
    m_rowOfKey.insert(id.first, row);
    return element;
}

void AccessibleList::dropElements(const QSet<QString>& keep)
{
    // Deletes every registered element whose row key is not in keep and removes it from the map.
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        if (keep.contains(it.key().first)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_elements.erase(it);
    }
}

void AccessibleList::accessibleRowsChanged()
{
    // The key map is cleared and marked incomplete, so the next lookup rebuilds it from the new
    // rows.
    m_indexCurrent = false;
    m_rowOfKey.clear();
    // Only elements of keys no longer present are deleted. Elements of surviving keys stay, so
    // readers holding them keep reading.
    if (!m_elements.isEmpty()) {
        QSet<QString> keys;
        const int count = accessibleRowCount();
        keys.reserve(count);
        for (int row = 0; row < count; ++row)
            keys.insert(accessibleRowKey(row));
        dropElements(keys);
    }
    // ObjectReorder tells readers to fetch the list's children again. It is sent only while a
    // reader is active.
    if (m_widget && QAccessible::isActive()) {
        QAccessibleEvent event(m_widget.data(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleList::setAccessibleRowsShown(QList<int> rows)
{
    // An equal list changes nothing and sends no event.
    if (m_shown == rows)
        return;
    m_shown = std::move(rows);
    // The elements of rows no longer shown go: what a reader holds of them reads as gone, and
    // what is kept stays as few as the rows shown.
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        // A key with no row gives -1, which accessibleRowShown rejects, so elements of vanished
        // rows are deleted too.
        if (accessibleRowShown(accessibleRowIndex(it.key().first))) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_elements.erase(it);
    }
    if (m_widget && QAccessible::isActive()) {
        QAccessibleEvent event(m_widget.data(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleList::accessibleStateChanged(int row, int part, QAccessible::State changed)
{
    // Nothing is built or sent while no reader is listening.
    if (!QAccessible::isActive())
        return;
    // accessibleInterface registers the element first if none exists yet, so the event always has
    // one to name.
    if (QAccessibleInterface* element = accessibleInterface(row, part)) {
        QAccessibleStateChangeEvent event(element, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleList::accessibleRowEvent(int row, int part, QAccessible::Event type)
{
    if (!QAccessible::isActive())
        return;
    // As above: the element is made on demand, and nothing happens for a row or part that does not
    // exist.
    if (QAccessibleInterface* element = accessibleInterface(row, part)) {
        QAccessibleEvent event(element, type);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace plenwick
