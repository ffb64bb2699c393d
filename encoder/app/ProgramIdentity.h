// How a desktop knows the program: its names (the window class is the application name, which the desktop
// entry gives as StartupWMClass; Wayland compositors look the entry up by the desktop file name) and its
// icon.
#pragma once

#include <QIcon>

// Names the application; call once the application object exists.
void NameApplication();
// The icon's sizes found beside the program (the build tree's share/, or the installed one), else the
// desktop theme's icon of that name.
QIcon ProgramIcon();
