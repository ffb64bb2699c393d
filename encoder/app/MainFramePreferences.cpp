// The window and display preferences: read while the frame is created, stored when it closes (not in a
// batch run); a store that cannot take them is reported as the window closes.
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <vector>

#include "app/MainFrame.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/TimeOutPreference.h"

void CMainFrame::ReadPreferences(plat::BOOL startedWithCommandLine) {
    m_stopTimeout = ReadTimeOutPreference(*m_pSettings);
    m_displayOff = m_pSettings->GetInt(Pref::DisableDecoder, 0) != 0 ? plat::TRUE : plat::FALSE;
    if (startedWithCommandLine) m_displayOff = plat::TRUE;
    m_errorCorrection = plat::TRUE;
    ApplyPlacement();
    if (m_pSettings->GetInt(Pref::ShowToolBar, 1) == 0) {
        m_toolBar->hide();
        m_toolBarShown = plat::FALSE;
    }
    if (m_pSettings->GetInt(Pref::ShowStatusBar, 1) == 0) {
        statusBar()->hide();
        m_statusBarShown = plat::FALSE;
    }
}

void CMainFrame::ApplyPlacement() {
    if (m_pSettings->GetInt(Pref::Maximize, 0) != 0) {
        m_maximizeAtShow = plat::TRUE;
        return;
    }
    int x = m_pSettings->GetInt(Pref::X, 0);
    int y = m_pSettings->GetInt(Pref::Y, 0);
    int width = m_pSettings->GetInt(Pref::Width, -1);
    int height = m_pSettings->GetInt(Pref::Height, -1);
    if (width < 1 || height < 1) {
        m_fitWindowToView = plat::TRUE;
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen != nullptr ? screen->geometry().size() : QSize(width, height);
    if (x < 0 || x > screenSize.width()) x = 0;
    if (width > screenSize.width()) width = screenSize.width();
    if (y < 0 || y > screenSize.height()) y = 0;
    if (height > screenSize.height()) height = screenSize.height();
    // The place is the outer window's, the size the client area's: both go back as Qt takes them, and
    // the window manager's borders (not known before the window is shown) stay out of the stored size.
    move(x, y);
    resize(width, height);
}

plat::BOOL CMainFrame::StorePreferences() {
    if (m_batchMode) return plat::TRUE;
    CSettings& s = *m_pSettings;
    std::vector<int> results;
    if (!isMinimized()) {
        if (isMaximized()) {
            results.push_back(s.SetInt(Pref::Maximize, 1));
        } else {
            results.push_back(s.SetInt(Pref::Maximize, 0));
            results.push_back(s.SetInt(Pref::X, pos().x()));
            results.push_back(s.SetInt(Pref::Y, pos().y()));
            results.push_back(s.SetInt(Pref::Width, width()));
            results.push_back(s.SetInt(Pref::Height, height()));
        }
    }
    results.push_back(s.SetInt(Pref::DisableDecoder, m_displayOff ? 1 : 0));
    results.push_back(s.SetInt(Pref::ErrorCorrection, m_errorCorrection ? 1 : 0));
    results.push_back(s.SetInt(Pref::ShowToolBar, m_toolBarShown ? 1 : 0));
    results.push_back(s.SetInt(Pref::ShowStatusBar, m_statusBarShown ? 1 : 0));
    results.push_back(s.SetInt(Pref::TimeOut, static_cast<int>(m_stopTimeout)));
    return std::ranges::all_of(results, [](int result) { return result == 0; }) ? plat::TRUE : plat::FALSE;
}
