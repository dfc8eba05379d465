#pragma once
// Shows one sheet at a time over the main window: a window-modal dialog holding the sheet's
// content, sized to the content's ideal size and resized whenever that changes. Escape or the window manager's close button call the sheet's dismiss hook when it has
// one (the clean sheet's cancel), and are ignored when it has none (the onboarding sheet, which
// closes only through its own finish). Owned by the main window; GUI thread only.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace plenwick {

class SheetPresenter : public QObject {
    Q_OBJECT
public:
    explicit SheetPresenter(QWidget* window);
    ~SheetPresenter() override;

    // Presents `content` (the presenter takes it), replacing a sheet already shown.
    // `onDismiss` empty: the sheet takes no Escape and cannot be closed from outside.
    void present(QWidget* content, std::function<void()> onDismiss = {});
    // Closes the sheet shown, if any, without calling its dismiss hook.
    void dismiss();

    bool isPresented() const { return m_sheet != nullptr; }
    // The dialog shown ("sheet"), or nullptr.
    QDialog* sheet() const { return m_sheet; }
    // The content of the sheet shown, or nullptr.
    QWidget* content() const;

private:
    QWidget* m_window;
    QPointer<QDialog> m_sheet;
};

} // namespace plenwick
