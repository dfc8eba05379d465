/*
 * Builds a folding section: a painted title button over a content widget whose height an animation
 * drives between zero and its laid-out height. The Binding holds the open state. toggle() writes
 * it and animates, while setBinding(), refresh() and changes the binding reports call
 * showState(false), which stops any animation and settles visibility at once. During an animation,
 * each value caps the content's maximum height. At the end, showState(false) lifts the cap and
 * hides the content if it is closed. A factory, installed once, has assistive technologies read
 * each title as an expandable button.
 */
#include "DesignSystem/WhyDisclosure.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace plenwick {

// The title row: a chevron that turns down while open, and the title.
class DisclosureTitle : public PaintedButton {
public:
    DisclosureTitle(const QString& text, QWidget* parent) : PaintedButton(parent)
    {
        setText(text);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        FocusRing::attach(this, kRingRadius);
    }

    void setOpen(bool open)
    {
        if (open == m_open)
            return;
        m_open = open;
        invalidate();
        // A reader hears the section open or close, as it hears a check box ticked.
        QAccessible::State changed;
        // Both flags are marked as changed because opening sets one and clears the other; the
        // reader then asks state() for the new values.
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    bool isOpen() const { return m_open; }

    QSize sizeHint() const override
    {
        // The width is the 9-pixel chevron, the 6-pixel gap and the text, rounded up; the height
        // is one label line.
        return QSize(int(std::ceil(kChevron + kGap + Type::width(Type::label, text()))),
                     int(Type::lineHeight(Type::label)));
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        const QColor colour = Palette::secondary.resolved(appearance);
        const qreal middle = height() / 2.0;
        painter.save();
        // Moving the origin to the chevron's centre lets the 90-degree turn point it down in
        // place.
        painter.translate(kChevron / 2, middle);
        if (m_open)
            painter.rotate(90);
        Symbols::paint(painter, QStringLiteral("chevron.right"),
                       QRectF(-kChevron / 2, -kChevron / 2, kChevron, kChevron), colour);
        painter.restore();
        painter.setPen(colour);
        const qreal x = kChevron + kGap;
        // The text is elided to the width left after the chevron and gap, 15 pixels.
        const QString shown = Type::elided(Type::label, text(), width() - x);
        Type::draw(painter, Type::label, QPointF(x, Type::centredBaseline(Type::label, 0, height())), shown);
    }

private:
    static constexpr qreal kChevron = 9;
    static constexpr qreal kGap = 6;
    static constexpr qreal kRingRadius = 4;
    bool m_open = false;
};

namespace {

// The title reads as a button that opens or closes what it titles: expandable, and expanded or
// collapsed, where Qt's own reading of a button says neither.
class DisclosureAccessible : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(DisclosureTitle* title) : QAccessibleWidget(title, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = title()->isOpen();
        s.collapsed = !title()->isOpen();
        s.pressed = title()->isDown();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        // Without an accessible name of its own, the title's text names it.
        return t == QAccessible::Name && own.isEmpty() ? title()->text() : own;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Only the press action exists, and it does nothing while the title is disabled.
        if (name == pressAction() && title()->isEnabled())
            title()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    DisclosureTitle* title() const { return static_cast<DisclosureTitle*>(widget()); }
};

void readDisclosuresAsExpandable()
{
    // The static local runs its initialiser once, so the factory is installed once however many
    // sections are built.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* title = dynamic_cast<DisclosureTitle*>(object);
            // Returning null for any other object leaves it to the other factories.
            return title ? new DisclosureAccessible(title) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

WhyDisclosure::WhyDisclosure(const QString& titleKey, const Binding<bool>& isExpanded, QWidget* parent)
    : QWidget(parent)
{
    readDisclosuresAsExpandable();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_title = new DisclosureTitle(plenwick::text(titleKey), this);
    m_title->setObjectName(QStringLiteral("disclosureTitle"));
    // Left alignment keeps the title at its hinted width rather than the full row.
    stack->addWidget(m_title, 0, Qt::AlignLeft);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("disclosureContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, kContentTop, 0, 0);
    m_contentLayout->setSpacing(kContentSpacing);
    stack->addWidget(m_content);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kDurationMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_content->setMaximumHeight(value.toInt()); });
    // The final state is settled from the binding's value when the animation ends, so the cap is
    // lifted and closed content is hidden.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { showState(false); });

    connect(m_title, &QAbstractButton::clicked, this, &WhyDisclosure::toggle);
    setBinding(isExpanded);
}

void WhyDisclosure::setBinding(const Binding<bool>& isExpanded)
{
    // The previous binding stops driving this section.
    disconnect(m_watch);
    m_isExpanded = isExpanded;
    m_watch = m_isExpanded.watch(this, [this] {
        // A change during an animation is shown when that animation finishes.
        if (!isAnimating())
            showState(false);
    });
    showState(false);
}

void WhyDisclosure::addContent(QWidget* widget)
{
    m_contentLayout->addWidget(widget);
}

bool WhyDisclosure::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

int WhyDisclosure::openHeight() const
{
    // Hidden content may have no width yet, so the section's own width stands in.
    const int width = m_content->width() > 0 ? m_content->width() : this->width();
    if (m_content->hasHeightForWidth() && width > 0)
        return m_content->heightForWidth(width);
    return m_content->sizeHint().height();
}

void WhyDisclosure::toggle()
{
    const bool open = !m_isExpanded.value();
    m_isExpanded.setValue(open);
    // For a snapshot the final state is shown at once.
    showState(!ViewEnvironment::isSnapshotting(this));
}

void WhyDisclosure::showState(bool animated)
{
    const bool open = m_isExpanded.value();
    m_title->setOpen(open);
    if (!animated) {
        m_animation->stop();
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setVisible(open);
        return;
    }
    // Reversing mid-animation starts from the current height. For example, opening hidden content
    // whose open height is 120 runs 0 to 120 over 150 ms.
    const int from = m_content->isVisible() ? m_content->height() : 0;
    const int to = open ? openHeight() : 0;
    // Capping before showing keeps the content from appearing at full height for a frame.
    m_content->setMaximumHeight(from);
    m_content->setVisible(true);
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    // The end of the animation settles the final state (hidden when closed).
    m_animation->start();
}

} // namespace plenwick
