#include "SheetPresenter.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace plenwick {

namespace {

class SheetDialog : public QDialog {
public:
    SheetDialog(QWidget* parent, std::function<void()> onDismiss) : QDialog(parent), m_onDismiss(std::move(onDismiss))
    {
        setObjectName(QStringLiteral("sheet"));
        setWindowModality(Qt::WindowModal);
        setWindowFlag(Qt::Sheet);
    }

    void closeFromPresenter()
    {
        m_closing = true;
        QDialog::done(QDialog::Accepted);
    }

protected:
    // Escape lands here.
    void reject() override
    {
        if (m_onDismiss)
            m_onDismiss();
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (m_closing) {
            QDialog::closeEvent(event);
            return;
        }
        event->ignore();
        if (m_onDismiss)
            m_onDismiss();
    }

private:
    std::function<void()> m_onDismiss;
    bool m_closing = false;
};

} // namespace

SheetPresenter::SheetPresenter(QWidget* window) : QObject(window), m_window(window) {}

SheetPresenter::~SheetPresenter() = default;

void SheetPresenter::present(QWidget* content, std::function<void()> onDismiss)
{
    dismiss();
    auto* sheet = new SheetDialog(m_window, std::move(onDismiss));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is exactly its content's ideal size, and follows it: a clean sheet that turns
    // from confirming to cleaning shrinks the window with it instead of standing in a band of the
    // window's own colour.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    m_sheet = sheet;
    sheet->open();
}

void SheetPresenter::dismiss()
{
    if (!m_sheet)
        return;
    auto* sheet = static_cast<SheetDialog*>(m_sheet.data());
    m_sheet = nullptr;
    sheet->closeFromPresenter();
    sheet->deleteLater();
}

QWidget* SheetPresenter::content() const
{
    if (!m_sheet || !m_sheet->layout() || m_sheet->layout()->count() == 0)
        return nullptr;
    return m_sheet->layout()->itemAt(0)->widget();
}

} // namespace plenwick
