#include "net/WinsockLib.h"

#include <new>

CWinsockLib* g_pWinsockLib = nullptr;

CWinsockLib::CWinsockLib() : m_started(plat::FALSE), m_module(nullptr) {
    ForgetEntryPoints();
    Load();
}

CWinsockLib::~CWinsockLib() { Unload(); }

void CWinsockLib::ForgetEntryPoints() {
#define QD_WSOCK32_CLEAR(result, id, name, params) fn_##id = nullptr;
    QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_CLEAR)
#undef QD_WSOCK32_CLEAR
}

bool CWinsockLib::HasEveryEntryPoint() const {
    bool all = true;
#define QD_WSOCK32_PRESENT(result, id, name, params) all = all && fn_##id != nullptr;
    QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_PRESENT)
#undef QD_WSOCK32_PRESENT
    return all;
}

plat::BOOL CWinsockLib::Load() {
    if (m_module) {
        if (m_started) return plat::TRUE;
        Unload();
    }
    // A library that did not load is a null handle.
    m_module = plat::LoadLibraryA("WSOCK32.DLL");
    if (!m_module) {
        m_started = plat::FALSE;
        ForgetEntryPoints();
        return plat::FALSE;
    }
#define QD_WSOCK32_BIND(result, id, name, params)                                                                      \
    fn_##id = reinterpret_cast<plat::wsock::id##Proc>(plat::GetProcAddress(m_module, name));
    QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_BIND)
#undef QD_WSOCK32_BIND
    Startup();
    return m_started;
}

void CWinsockLib::Startup() {
    if (!m_module) return;
    if (!HasEveryEntryPoint()) {
        m_started = plat::FALSE;
        plat::FreeLibrary(m_module);
        m_module = nullptr;
        ForgetEntryPoints(); // they pointed into the library just released
        return;
    }
    plat::WSADATA data{};
    if (fn_WSAStartup(plat::MAKEWORD(1, 1), &data) != 0) {
        m_started = plat::FALSE;
        return;
    }
    if (plat::LOBYTE(data.wVersion) == 1 && plat::HIBYTE(data.wVersion) == 1) {
        m_started = plat::TRUE;
    } else {
        fn_WSACleanup();
        m_started = plat::FALSE;
    }
}

void CWinsockLib::Unload() {
    if (m_module) {
        if (m_started) fn_WSACleanup();
        plat::FreeLibrary(m_module);
    }
    m_module = nullptr;
    m_started = plat::FALSE;
    ForgetEntryPoints();
}

int WinsockLibCreate() {
    if (g_pWinsockLib) return 0;
    g_pWinsockLib = new (std::nothrow) CWinsockLib;
    return g_pWinsockLib ? 0 : 2;
}

int WinsockLibDestroy() {
    if (g_pWinsockLib) {
        g_pWinsockLib->Unload();
        delete g_pWinsockLib;
        g_pWinsockLib = nullptr;
    }
    return 0;
}

int NetworkStartup(int) { return WinsockLibCreate(); }

int NetworkShutdown(int) { return WinsockLibDestroy(); }
