#pragma once
// The base of every painted component. A painted view draws itself once into an image at the
// device's pixel density and afterwards only copies that image to the screen; it draws again
// when its size, its data (invalidate()) or its appearance change. Subclasses implement draw()
// and read their colours from Palette with the appearance they are given. `PaintedButton` is
// the same for clickable components (QAbstractButton: focus, keyboard and click handling come
// from Qt); its picture is also drawn again when its text or a state its drawing may read
// changes (checked, pressed, enabled, focused, and hovered where Qt::WA_Hover asks for hover
// repaints), so no subclass tracks those itself.
// Decorative views are hidden from assistive technologies (one that holds widgets stands as a
// nameless panel around them, so they are reached). A painted button reads as Qt reads
// any button (a push button, or a check box while checkable) unless it is given the role of what
// it is for: a page tab (its checked state read as the chosen tab) or a radio button. One that
// reads as a push button is pressed with Return as with Space while it has the keyboard (Qt leaves
// Return to a dialog's default, which a window has none of). A check box whose state is its owner's
// fact (takeCheckedFromOwner()) asks the owner at every change, whoever makes it. GUI thread only.

#include "Desktop/Appearance.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QLayout;

namespace plenwick {

// The cached picture of one widget.
class RenderCache {
public:
    using Draw = std::function<void(QPainter&, Appearance)>;
    // The picture of `widget` at `devicePixelRatio`, drawn again with `draw` when the widget's
    // size, the ratio or its appearance differ from the cached one, or after invalidate().
    const QImage& image(const QWidget* widget, qreal devicePixelRatio, const Draw& draw);
    void invalidate() { m_valid = false; }
    // How many times the picture was drawn (tests check that a change re-renders).
    int renderCount() const { return m_renders; }

private:
    QImage m_image;
    QSize m_size;
    qreal m_ratio = 0;
    Appearance m_appearance = Appearance::light;
    bool m_valid = false;
    int m_renders = 0;
};

// What a painted view tells assistive technologies.
struct AccessibleDescription {
    bool decorative = false;                          // hidden: nothing to read
    QString text;                                     // read as the element's name when the caller set none
    QAccessible::Role role = QAccessible::StaticText; // what it is, when not decorative
};

class PaintedView : public QWidget {
    Q_OBJECT
public:
    explicit PaintedView(QWidget* parent = nullptr);

    Appearance appearance() const;
    bool isSnapshotting() const;
    int renderCount() const { return m_cache.renderCount(); }
    virtual AccessibleDescription accessibleDescription() const { return {}; }

protected:
    // Draws the whole view in logical pixels, over a transparent background.
    virtual void draw(QPainter& painter, Appearance appearance) = 0;
    // The data changed: draw again at the next paint, and ask for one.
    void invalidate();
    // Called after the inherited appearance or snapshot flag may have changed.
    virtual void environmentChanged() {}

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    RenderCache m_cache;
};

class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedButton(QWidget* parent = nullptr);

    Appearance appearance() const;
    int renderCount() const { return m_cache.renderCount(); }

    // What the button reads as to assistive technologies: QAccessible::PageTab or
    // QAccessible::RadioButton for a checkable button that chooses one of several; none, Qt's own
    // reading. Set once, before the button is first read.
    void setAccessibleRole(QAccessible::Role role);
    std::optional<QAccessible::Role> accessibleRole() const { return m_accessibleRole; }

    // Makes the checked state of this checkable button its owner's fact, which the button only
    // shows (a check box that shows whether its copy is selected): every change of it not made
    // through showChecked() (a click, Space, a reader's Toggle, setChecked() or toggle() from
    // anywhere) is asked of the owner as checkAsked(), and put back unless the owner answers with
    // showChecked() meanwhile. So the box never reads other than what the owner holds. Once.
    void takeCheckedFromOwner();
    // Shows `checked`, the owner's fact (its answer to checkAsked() too).
    void showChecked(bool checked);

Q_SIGNALS:
    // Asked, on a button whose checked state is its owner's: the user (or a reader) asks for
    // `checked`.
    void checkAsked(bool checked);

protected:
    virtual void draw(QPainter& painter, Appearance appearance) = 0;
    // The opacity the cached picture is copied with (a pressed look, without drawing again).
    virtual qreal paintOpacity() const { return 1.0; }
    void invalidate();
    virtual void environmentChanged() {}
    // Whether Return presses it: a push button does; what ticks, switches or chooses a tab keeps
    // Space alone, as Qt's own do.
    virtual bool pressesOnReturn() const;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the cached picture was drawn for, besides size and appearance: Qt only asks for a
    // repaint when these change, and a repaint alone would copy the stale picture.
    struct Look {
        QString text;
        bool checked = false;
        bool down = false;
        bool hovered = false;
        bool enabled = true;
        bool focused = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    RenderCache m_cache;
    Look m_drawnLook;
    std::optional<QAccessible::Role> m_accessibleRole;
    bool m_ownerChecks = false;
    bool m_showing = false;
    bool m_answered = false;
};

// The height `layout` needs at `width`: its height for that width when something in it wraps,
// else its ideal height (Qt answers -1 for a layout with nothing that wraps).
int layoutHeightForWidth(const QLayout* layout, int width);

// Empties `layout` and deletes what it held: its widgets, and its nested layouts with everything
// in them. A nested layout is its own item, so it is deleted once, as the item; its widgets are
// children of the layout's widget, not of the layout, and would otherwise stay behind.
void clearLayout(QLayout* layout);

// Registers the accessibility of the design system's views with Qt: painted views and painted
// lists (AccessibleList). Once; every painted view and list does it on construction.
void installDesignSystemAccessibility();

} // namespace plenwick
