#include "Screens/SelectableText.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/TextMenu.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Support/HomePath.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

namespace plenwick {

SelectableText::SelectableText(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent)
    : QLabel(parent), m_colour(colour)
{
    setFont(style.font());
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrap(true);
    setCursor(Qt::IBeamCursor);
    // Its caret blinks, and shows nowhere until the keys move it: the ring says the keyboard is here.
    FocusRing::attach(this, kRingRadius);
    setText(text);
    restyle();
}

void SelectableText::setText(const QString& text)
{
    m_text = text;
    const QString laidOut = HomePath::withPathsWhole(text);
    QLabel::setText(laidOut);
    // A reader hears the text as written, without the layout's joiners.
    const QString name = laidOut == text ? QString() : text;
    if (accessibleName() != name)
        setAccessibleName(name);
}

QString SelectableText::selectedText() const
{
    if (!hasSelectedText())
        return {};
    // The label selects in its text as laid out, one place for each character and line break.
    const qsizetype start = selectionStart();
    const qsizetype end = start + QLabel::selectedText().size();
    const qsizetype from = HomePath::writtenOffset(m_text, start);
    return m_text.mid(from, HomePath::writtenOffset(m_text, end) - from);
}

void SelectableText::copy() const
{
    if (hasSelectedText())
        QApplication::clipboard()->setText(selectedText());
}

void SelectableText::offerSelection() const
{
    // Only a text laid out with joiners needs its selection given again: the label's is the same.
    QClipboard* clipboard = QApplication::clipboard();
    if (QLabel::text() != m_text && clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void SelectableText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
    offerSelection();
}

void SelectableText::mousePressEvent(QMouseEvent* event)
{
    // A press in the selection would drag the label's own text away, joiners and all: a press
    // starts a new selection instead (Shift still extends the one there).
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && hasSelectedText()
        && QLabel::text() != m_text)
        setSelection(0, 0);
    QLabel::mousePressEvent(event);
}

void SelectableText::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    offerSelection();
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    offerSelection();
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event)
{
    TextMenu::exec(
        this, event->globalPos(), hasSelectedText(), [this] { copy(); }, !m_text.isEmpty(),
        [this] {
            setSelection(0, int(QLabel::text().size()));
            offerSelection();
        });
}

int SelectableText::heightForWidth(int width) const
{
    if (m_measuredText != text()) {
        m_measuredText = text();
        m_heights.clear();
    }
    for (const auto& [measured, height] : m_heights)
        if (measured == width)
            return height;
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() == m_heights.capacity())
        m_heights.remove(0);
    m_heights.append({width, height});
    return height;
}

bool SelectableText::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        m_heights.clear();
    if (event->type() == EnvironmentChangeEvent::eventType())
        restyle();
    return QLabel::event(event);
}

void SelectableText::restyle()
{
    QPalette palette = this->palette();
    const QColor colour = m_colour.resolved(ViewEnvironment::appearance(this));
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
}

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
    setPlainText(HomePath::withPathsWhole(text));
    // Read-only text is read by its content: a reader that names the stop first hears it too.
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    restyle();
}

void SelectablePathText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setPlainText(HomePath::withPathsWhole(text));
    setAccessibleName(text);
    m_measuredWidth = -1;
    updateGeometry();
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

QMimeData* SelectablePathText::createMimeDataFromSelection() const
{
    // The document holds the text as laid out, one place for each character and line break.
    const QTextCursor cursor = textCursor();
    const qsizetype from = HomePath::writtenOffset(m_text, cursor.selectionStart());
    auto* data = new QMimeData;
    data->setText(m_text.mid(from, HomePath::writtenOffset(m_text, cursor.selectionEnd()) - from));
    return data;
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

} // namespace plenwick
