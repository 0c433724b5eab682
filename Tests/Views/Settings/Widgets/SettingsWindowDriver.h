#pragma once

#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vimo::test {

// Drives a settings window offscreen as a user would: by object name, with the events it causes handled.
class SettingsWindowDriver : public ::testing::Test {
protected:
    std::unique_ptr<SettingsWindow> window;

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename T = QWidget> T* find(const QString& name) const { return window->findChild<T*>(name); }
    void click(const QString& name) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    void choose(SettingsSection section) { click(QStringLiteral("settings.sidebar.") + rawValue(section)); }
    // Picks a row of a drop-down with the mouse.
    static void pick(QComboBox* box, int row) {
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        settle();
    }
};

} // namespace vimo::test
