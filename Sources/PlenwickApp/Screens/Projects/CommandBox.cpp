#include "Screens/Projects/CommandBox.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace plenwick {

SelectablePathText::SelectablePathText(const QString& text, const DynamicColor& colour, QWidget* parent)
    : QTextEdit(parent), m_text(text), m_colour(colour)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    FocusRing::attach(this, kRingRadius);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(Type::path.font());
    setFont(Type::path.font());
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setPlainText(text);
    // Read-only text is read by its content: a reader that names the stop first hears it too.
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    restyle();
}

QSize SelectablePathText::sizeHint() const
{
    const int width = int(std::ceil(document()->idealWidth())) + 1;
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

QSize SelectablePathText::minimumSizeHint() const
{
    return QSize(40, int(std::ceil(Type::lineHeight(Type::path))));
}

int SelectablePathText::heightForWidth(int width) const
{
    if (width == m_measuredWidth)
        return m_measuredHeight;
    // Measured on a copy, so that asking never disturbs the shown layout.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDocumentMargin(0);
    copy->setTextWidth(std::max(width, 1));
    m_measuredWidth = width;
    m_measuredHeight = std::max(int(std::ceil(copy->size().height())), int(std::ceil(Type::lineHeight(Type::path))));
    return m_measuredHeight;
}

bool SelectablePathText::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        restyle();
    return QTextEdit::event(event);
}

void SelectablePathText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Whatever the layout asked for, the whole text stays in view from its first line.
    verticalScrollBar()->setValue(0);
}

void SelectablePathText::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void SelectablePathText::restyle()
{
    QPalette palette = this->palette();
    const Appearance appearance = ViewEnvironment::appearance(this);
    const QColor colour = m_colour.resolved(appearance);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, Palette::accent.withOpacity(0.3).resolved(appearance));
    palette.setColor(QPalette::HighlightedText, colour);
    setPalette(palette);
    viewport()->setPalette(palette);
}

CommandBox::CommandBox(const QString& text, const DynamicColor& fill, QWidget* parent)
    : PaintedView(parent), m_fill(fill)
{
    m_text = new SelectablePathText(text, Palette::primary, this);
    m_text->setObjectName(QStringLiteral("commandText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHorizontalInset, kVerticalInset, kHorizontalInset, kVerticalInset);
    layout->setSpacing(0);
    layout->addWidget(m_text);
    // The text holds the keyboard; the box is what reads as the command.
    FocusRing::attach(m_text, kRadius, FocusRing::Placement::around, this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString CommandBox::text() const
{
    return m_text->text();
}

void CommandBox::draw(QPainter& painter, Appearance appearance)
{
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kRadius), m_fill.resolved(appearance));
}

} // namespace plenwick
