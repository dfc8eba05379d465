#pragma once
// What a painted list tells assistive technologies. A list that paints its rows itself has no
// widget per row, so on its own it reads as one element with nothing inside. A list widget that
// also derives from AccessibleList answers a few questions instead (how many rows, what each row
// is, its parts, what an action on it does) and is exposed as an element of `role` (a list, by
// default) with one child element per row, each with the row's parts as its children (a check
// box in a row, say). Row elements are made when an assistive technology first asks for them
// and are kept by the row's key, so a reader that holds a row keeps it while the rows around it
// change; those of rows that are gone are dropped when the list says its rows changed. The
// widget's own child widgets, if it has any, are not exposed, unless a row names them as its
// parts (accessiblePartWidget()), or a row is a widget of its own (accessibleRowWidget()). A
// list that makes its rows only near its view may show assistive technologies only those rows
// (setAccessibleRowsShown()): a reader then meets what a user can reach, and reading the list
// costs what the rows in view cost, however long it is. GUI thread only.
//
//     class Checklist : public QWidget, public AccessibleList {
//         int accessibleRowCount() const override;
//         QString accessibleRowKey(int row) const override;        // the finding's identifier
//         AccessibleElement accessibleRow(int row) const override; // name, state, rectangle
//     };

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace plenwick {

// One row, or one part of a row, as assistive technologies read it.
struct AccessibleElement {
    QAccessible::Role role = QAccessible::ListItem;
    QString name;
    QString description;
    QString value; // a text value ("Selected"), read beside the state
    QAccessible::State state;
    QRect rect;          // in the list widget's coordinates
    QStringList actions; // QAccessibleActionInterface's names (pressAction(), toggleAction())
};

class AccessibleList {
public:
    // `widget` is the list itself (the object deriving from this); `role` is its own role, or
    // QAccessible::NoRole for a list that reads as an ordinary widget, through its child widgets.
    explicit AccessibleList(QWidget* widget, QAccessible::Role role = QAccessible::List);
    virtual ~AccessibleList();
    AccessibleList(const AccessibleList&) = delete;
    AccessibleList& operator=(const AccessibleList&) = delete;

    QWidget* accessibleWidget() const { return m_widget; }
    QAccessible::Role accessibleListRole() const { return m_role; }

    // The rows, top to bottom.
    virtual int accessibleRowCount() const = 0;
    // What stays the same while a row stays the same thing (an identifier, a path).
    virtual QString accessibleRowKey(int row) const = 0;
    virtual AccessibleElement accessibleRow(int row) const = 0;
    // A row's parts, children of its element (none by default).
    virtual int accessiblePartCount(int row) const;
    virtual AccessibleElement accessiblePart(int row, int part) const;
    // A part that is a widget of its own (a line of controls placed over the row) and reads as
    // that widget does, or null for a part accessiblePart() describes. Such a widget's element
    // should give the row's element as its parent.
    virtual QWidget* accessiblePartWidget(int row, int part) const;
    // A row that is a widget of its own, placed over the row while it is made (its controls and
    // lines are its children), and reads as that widget does, or null for a row accessibleRow()
    // describes. Such a widget is a child of the list, so that its element's parent is the
    // list's.
    virtual QWidget* accessibleRowWidget(int row) const;
    // Carries out `action` (one the element lists) on a row, or with `part` >= 0 on that part.
    virtual void doAccessibleAction(int row, int part, const QString& action);
    // The row the keyboard is on, or -1; it reads as focused while the widget has the focus.
    virtual int accessibleFocusRow() const;
    // The row at `point` (widget coordinates), or -1; by default the first whose rectangle holds it.
    virtual int accessibleRowAt(const QPoint& point) const;

    // The place of the row with `key` now, or -1.
    int accessibleRowIndex(const QString& key) const;
    // Whether assistive technologies are shown row `row` (every row, unless the list said
    // otherwise with setAccessibleRowsShown()).
    bool accessibleRowShown(int row) const;
    // How many rows assistive technologies are shown, and the row shown at `index` (-1 for none).
    int accessibleShownCount() const;
    int accessibleShownRow(int index) const;
    // Where row `row` stands among the rows shown, or -1.
    int accessibleShownIndex(int row) const;
    // This list while it lives, null once its destruction began: elements hold it, because the
    // widget's own destruction (which hides it, and tells assistive technologies so) comes after.
    using Lifetime = std::shared_ptr<const AccessibleList*>;
    const Lifetime& accessibleLifetime() const { return m_lifetime; }
    // The element of row `row` (with `part` >= 0: of that part), made on first use; null when
    // there is no such row or part.
    QAccessibleInterface* accessibleInterface(int row, int part = -1) const;

protected:
    // Tell assistive technologies that the rows were added, removed or put in another order.
    void accessibleRowsChanged();
    // Shows assistive technologies only `rows` (ascending) from now on: the rows in and near the
    // view, and any the keyboard stands on out of it. The elements of rows no longer shown go, and
    // readers are told when the rows shown changed. Rows shown are places: a list that changes
    // its rows sets them again before it calls accessibleRowsChanged().
    void setAccessibleRowsShown(QList<int> rows);
    // Tell them that states of a row (or part) changed; `changed` marks which.
    void accessibleStateChanged(int row, int part, QAccessible::State changed);
    // Tell them of an event on a row (or part): QAccessible::Focus, QAccessible::Selection, …
    void accessibleRowEvent(int row, int part, QAccessible::Event event);

private:
    void dropElements(const QSet<QString>& keep);
    void reindex() const;

    QPointer<QWidget> m_widget;
    QAccessible::Role m_role;
    Lifetime m_lifetime;
    // Elements made so far, by row key and part (-1: the row itself).
    mutable QHash<std::pair<QString, int>, QAccessible::Id> m_elements;
    // Where each key stood when last looked up; checked before it is trusted.
    mutable QHash<QString, int> m_rowOfKey;
    mutable bool m_indexCurrent = false;
    // The rows shown to assistive technologies, ascending; none said: every row.
    std::optional<QList<int>> m_shown;
};

// The element of `object` when it is a list deriving from AccessibleList, else null (for the
// design system's accessibility factory).
QAccessibleInterface* accessibleListFactory(QObject* object);

} // namespace plenwick
