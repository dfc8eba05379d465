#pragma once
// What the screens' tests share: lookups of a screen's children by objectName, a revealer that
// records what it was asked to show, and a fixture around one screen.

#include "Desktop/FileRevealer.h"
#include "Support/AppFixture.h"

#include <memory>

namespace plenwick::testkit {

// The child `name` of `root`, or null.
template <typename T = QWidget>
T* child(const QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

// Whether the child `name` of `root` exists and shows with it.
inline bool shows(const QWidget* root, const QString& name)
{
    const QWidget* widget = child(root, name);
    return widget && widget->isVisibleTo(root);
}

class RecordingRevealer final : public FileRevealer {
public:
    void reveal(const QStringList& paths) override { revealed.append(paths); }
    void showTrash(const QStringList& items) override { trashShown.append(items); }
    QList<QStringList> revealed;
    QList<QStringList> trashShown;
};

template <typename View>
class ScreenTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        makeModel();
    }
    void TearDown() override
    {
        view.reset();
        AppFixture::TearDown();
    }
    // The model reveals through the recording revealer.
    AppModel::Services services() override
    {
        AppModel::Services s = AppFixture::services();
        s.desktop.fileRevealer = revealer;
        return s;
    }

    template <typename T>
    T* find(const char* name) const
    {
        return testkit::child<T>(view.get(), QString::fromLatin1(name));
    }
    // Whether the child `name` exists and shows with the screen.
    bool shown(const char* name) const { return testkit::shows(view.get(), QString::fromLatin1(name)); }

    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::unique_ptr<View> view;
};

} // namespace plenwick::testkit
