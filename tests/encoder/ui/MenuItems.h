// A main window's menu items as a person reaches them: the menu by its title and the item by its text, both
// as the menu bar shows them (with their mnemonic ampersands, without the accelerator).
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QString>

// The item, or null when the menu bar has no such menu or the menu no such item.
QAction* FindMenuItem(QMainWindow& window, const QString& menu, const QString& item);
// Opens the menu with a click on its title, which updates its items' states, and reports whether the item
// can be chosen; the menu is closed again.
bool MenuItemEnabled(QMainWindow& window, const QString& menu, const QString& item);
// Opens the menu with a click on its title and clicks the item; false (the menu closed again) when the item
// is missing or disabled.
bool ChooseMenuItem(QMainWindow& window, const QString& menu, const QString& item);
