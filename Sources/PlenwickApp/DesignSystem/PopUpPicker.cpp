#include "DesignSystem/PopUpPicker.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace plenwick {

namespace {

// The padding, chevron size, gap and corner radius of the face, shared by drawing and measuring so
// the drawn text and the hinted sizes agree.
constexpr qreal kFaceHorizontal = 9;
constexpr qreal kFaceVertical = 5;
constexpr qreal kFaceChevron = 9;
constexpr qreal kFaceSpacing = 6;
constexpr qreal kFaceRadius = 6;

// The picker as a reader meets it, as every combo box of this desktop reads: named by its value,
// labelled by the text that stands beside it (a relation a reader follows to say the label
// first), its list of choices as its child, opened by its action.
class PopUpPickerAccessible : public QAccessibleWidget {
public:
    explicit PopUpPickerAccessible(PopUpPicker* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    // The list only while it is open: closed, its items would read as showing, as Qt's items
    // of a view tell it by their place alone.
    int childCount() const override { return isOpen() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        // The list view is exposed only while it is visible, matching childCount().
        return index == 0 && isOpen() ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && isOpen() && child->object() == picker()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        // The name and the value are both the current choice, as a combo box reads.
        if (t == QAccessible::Name || t == QAccessible::Value)
            return picker()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = isOpen();
        s.hasPopup = true;
        return s;
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        // The label is either the widget given to setLabel() or the hidden QLabel made by
        // setLabelText().
        if ((match & QAccessible::Label) && picker()->label()) {
            if (QAccessibleInterface* label = QAccessible::queryAccessibleInterface(picker()->label()))
                found.append({label, QAccessible::Label});
        }
        return found;
    }
    QStringList actionNames() const override
    {
        // Showing the menu and pressing are listed first and both open the pop-up.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction())
            picker()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    PopUpPicker* picker() const { return static_cast<PopUpPicker*>(widget()); }
    bool isOpen() const { return picker()->view()->isVisible(); }
};

} // namespace

// --- PopUpStandIn -----------------------------------------------------------------------------

QSize PopUpStandIn::naturalSize(const QString& text)
{
    // The width is both paddings, the text, the gap and the chevron: a 60-wide text gives 18 + 60
    // + 6 + 9 = 93. The height is both paddings plus the taller of a line and the chevron, so a 15
    // line gives 25. Both are rounded up.
    const qreal width = 2 * kFaceHorizontal + Type::width(Type::bodySmall, text) + kFaceSpacing + kFaceChevron;
    const qreal height = 2 * kFaceVertical + std::max(Type::lineHeight(Type::bodySmall), kFaceChevron);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PopUpStandIn::paintFace(QPainter& painter, const QRectF& rect, const QString& text, Appearance appearance)
{
    // Saved and restored so the antialiasing and pen set here do not leak into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, kFaceRadius), Palette::surface.resolved(appearance));
    strokeInside(painter, rect, kFaceRadius, Palette::hairline.resolved(appearance));
    const qreal chevronLeft = rect.right() - kFaceHorizontal - kFaceChevron;
    // The text is elided to the space between the left padding and the gap before the chevron. A
    // 120-wide face gives 120 - 18 - 6 - 9 = 87.
    const qreal room = chevronLeft - kFaceSpacing - (rect.left() + kFaceHorizontal);
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, Type::bodySmall,
               QPointF(rect.left() + kFaceHorizontal,
                       Type::centredBaseline(Type::bodySmall, rect.top(), rect.height())),
               Type::elided(Type::bodySmall, text, room));
    Symbols::paint(painter, QStringLiteral("chevron.up.chevron.down"),
                   QRectF(chevronLeft, rect.top() + (rect.height() - kFaceChevron) / 2, kFaceChevron, kFaceChevron),
                   Palette::tertiary.resolved(appearance));
    painter.restore();
}

PopUpStandIn::PopUpStandIn(const QString& text, std::optional<int> width, QWidget* parent)
    : PaintedView(parent), m_text(text), m_width(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void PopUpStandIn::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text, so the layout is told to ask again.
    updateGeometry();
    invalidate();
}

void PopUpStandIn::setWidth(std::optional<int> width)
{
    if (width == m_width)
        return;
    m_width = width;
    updateGeometry();
    invalidate();
}

QSize PopUpStandIn::sizeHint() const
{
    const QSize natural = naturalSize(m_text);
    // A set width replaces only the natural width; the height always stays natural.
    return m_width ? QSize(*m_width, natural.height()) : natural;
}

void PopUpStandIn::draw(QPainter& painter, Appearance appearance)
{
    paintFace(painter, QRectF(rect()), m_text, appearance);
}

// --- PopUpPicker ------------------------------------------------------------------------------

PopUpPicker::PopUpPicker(std::optional<int> width, QWidget* parent) : QComboBox(parent), m_width(width)
{
    installAccessibleFactory<PopUpPicker, PopUpPickerAccessible>();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, kFaceRadius);
    restyle();
}

void PopUpPicker::setLabel(QWidget* label)
{
    m_label = label;
}

void PopUpPicker::setLabelText(const QString& text)
{
    // Never shown: a reader follows the label relation to it and says its words first.
    auto* label = qobject_cast<QLabel*>(m_label.data());
    // A label is reused only if it is a QLabel this picker parents. A widget given through
    // setLabel() is replaced by a new hidden label, not changed.
    if (!label || label->parentWidget() != this) {
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("pickerLabel"));
        label->hide();
        m_label = label;
    }
    label->setText(text);
}

void PopUpPicker::setLeastWidth(int width)
{
    m_leastWidth = width;
    updateGeometry();
}

QSize PopUpPicker::sizeHint() const
{
    int widest = m_leastWidth;
    // With no fixed width, the widest item's face, and at least the least width, so every choice
    // fits without eliding.
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, PopUpStandIn::naturalSize(itemText(i)).width());
    const int height = PopUpStandIn::naturalSize(currentText()).height();
    return QSize(m_width.value_or(widest), height);
}

void PopUpPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The combo box's own styled painting is replaced by the shared face with the current choice.
    PopUpStandIn::paintFace(painter, QRectF(rect()), currentText(), ViewEnvironment::appearance(this));
}

bool PopUpPicker::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        restyle();
    return QComboBox::event(event);
}

void PopUpPicker::restyle()
{
    // The open list is Qt's own view: give it the palette so it matches the screen.
    const QString style = QStringLiteral("QAbstractItemView { background: %1; color: %2; border: 1px solid %3; "
                                         "selection-background-color: %4; selection-color: %5; outline: 0; }")
                              .arg(Palette::elevated.resolved(this).name(), Palette::primary.resolved(this).name(),
                                   Palette::hairline.resolved(this).name(), Palette::accent.resolved(this).name(),
                                   Palette::onAccent.resolved(this).name());
    // Colours are resolved for this widget's appearance at the time of the call, so event() calls
    // this again on each environment change.
    view()->setStyleSheet(style);
    update();
}

// --- PickerSlot -------------------------------------------------------------------------------

PickerSlot::PickerSlot(PopUpPicker* picker, PopUpStandIn* standIn, QWidget* parent)
    : QWidget(parent), m_picker(picker), m_standIn(standIn)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picker);
    layout->addWidget(standIn);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    follow();
}

bool PickerSlot::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        follow();
    return QWidget::event(event);
}

void PickerSlot::follow()
{
    const bool still = ViewEnvironment::isSnapshotting(this);
    m_standIn->setWidth(m_picker->sizeHint().width());
    m_picker->setVisible(!still);
    m_standIn->setVisible(still);
    updateGeometry();
}

} // namespace plenwick
