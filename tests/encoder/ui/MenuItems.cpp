/*
 * Works a main window's menus as a person would, with mouse clicks on the bar and in the popup. A
 * menu is opened by clicking its title and waiting up to 5 s for it to show. It is closed by a
 * second click on the title. MenuItemEnabled reads an item's state only while its menu is open.
 * ChooseMenuItem clicks the item and waits for the menu to close. FindMenuItem only searches the
 * actions and opens nothing.
 */
#include "MenuItems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Returns the first action whose text equals the given text exactly, ampersands included, or null
// when none does.
QAction* FindAction(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

void ClickTitle(QMenuBar* bar, QAction* entry) {
    // Clicks the centre of the title's rectangle on the bar.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
}

// Clicks the menu's title and waits until the menu shows; null when there is no such menu.
QMenu* OpenMenu(QMainWindow& window, const QString& title) {
    QMenuBar* bar = window.menuBar();
    QAction* entry = FindAction(bar->actions(), title);
    if (entry == nullptr || entry->menu() == nullptr) return nullptr;
    QMenu* menu = entry->menu();
    ClickTitle(bar, entry);
    // Returns null when the popup does not show within 5 s, so callers report failure rather than
    // reading a menu that never opened.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return nullptr;
    return menu;
}

// A second click on its title closes the menu.
void CloseMenu(QMainWindow& window, QMenu* menu) {
    ClickTitle(window.menuBar(), menu->menuAction());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
}

} // namespace

QAction* FindMenuItem(QMainWindow& window, const QString& menu, const QString& item) {
    QAction* entry = FindAction(window.menuBar()->actions(), menu);
    return entry != nullptr && entry->menu() != nullptr ? FindAction(entry->menu()->actions(), item) : nullptr;
}

bool MenuItemEnabled(QMainWindow& window, const QString& menu, const QString& item) {
    QMenu* shown = OpenMenu(window, menu);
    if (shown == nullptr) return false;
    QAction* action = FindAction(shown->actions(), item);
    const bool enabled = action != nullptr && action->isEnabled();
    CloseMenu(window, shown);
    return enabled;
}

bool ChooseMenuItem(QMainWindow& window, const QString& menu, const QString& item) {
    QMenu* shown = OpenMenu(window, menu);
    if (shown == nullptr) return false;
    QAction* action = FindAction(shown->actions(), item);
    // A missing or disabled item closes the menu first, so the next call starts with no menu open.
    if (action == nullptr || !action->isEnabled()) {
        CloseMenu(window, shown);
        return false;
    }
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
    // Clicking the item closes the menu. If it stays open past 5 s, the test fails.
    EXPECT_TRUE(QTest::qWaitFor([shown] { return !shown->isVisible(); }, 5000));
    return true;
}
