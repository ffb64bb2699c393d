// The hidden internal-messages window: the wave-out device posts its completions (MM_WOM_DONE) here, and the
// window hands each one to the registered player.
#pragma once

#include "plat/types.h"

class CMainFrame;
class CWavePlayer;

inline constexpr const char kInternalWindowClass[] = "QuendelInternal";
inline constexpr const char kInternalWindowTitle[] = "Quendel Internal Messages";

class CInternalWindow {
public:
    CInternalWindow() = default;
    CInternalWindow(const CInternalWindow&) = delete;
    CInternalWindow& operator=(const CInternalWindow&) = delete;
    ~CInternalWindow() { Destroy(); }

    // owner is kept only; FALSE when the class cannot be registered or the window cannot be created.
    plat::BOOL Create(CMainFrame* owner, plat::HINSTANCE instance);
    void Destroy();
    // The player that receives completions (null: none).
    void SetPlayer(CWavePlayer* player) { m_player = player; }
    CWavePlayer* GetPlayer() const { return m_player; }
    plat::HWND GetHandle() const { return m_handle; }

    void PostWakeup();
    void PostNotify(plat::WPARAM wParam, plat::LPARAM lParam);

    static plat::LRESULT InternalWndProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                         plat::LPARAM lParam);

private:
    void OnWaveOutDone(plat::WPARAM device, plat::LPARAM slot);

    plat::HWND m_handle = nullptr;
    plat::ATOM m_classAtom = 0;
    plat::HINSTANCE m_instance = nullptr;
    CMainFrame* m_owner = nullptr;
    CWavePlayer* m_player = nullptr;
};
