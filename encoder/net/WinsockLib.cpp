/*
 * Loads the sockets library by name at run time, binds its entry points into the object's
 * function-pointer fields and starts it at version 1.1; the process keeps one such object in a
 * global. The constructor clears the pointers and then calls Load. Load, Startup and Unload share
 * m_module and m_started, and Unload cleans up only what Startup began. NetworkStartup and
 * NetworkShutdown create and destroy the global through WinsockLibCreate and WinsockLibDestroy.
 */
#include "net/WinsockLib.h"

#include <new>

#include "plat/module.h"

CWinsockLib* g_pWinsockLib = nullptr;

CWinsockLib::CWinsockLib() : m_started(plat::FALSE), m_module(nullptr) {
    // The pointers are cleared before Load, because Load can return early without binding any of
    // them.
    ForgetEntryPoints();
    Load();
}

CWinsockLib::~CWinsockLib() { Unload(); }

std::vector<plat::Export> CWinsockLib::EntryPoints() {
    return {
#define QD_WSOCK32_SLOT(result, id, name, params) plat::ExportSlot(name, fn_##id),
        QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_SLOT)
#undef QD_WSOCK32_SLOT
    };
}

void CWinsockLib::ForgetEntryPoints() { plat::ClearExports(EntryPoints()); }

plat::BOOL CWinsockLib::Load() {
    // A module that is loaded but not started is released and loaded again, so a second Load
    // retries the start-up.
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
    // When binding fails, the module is freed and the handle nulled, so a later Unload calls
    // neither WSACleanup nor FreeLibrary.
    if (!plat::BindExports(m_module, EntryPoints())) {
        m_started = plat::FALSE;
        plat::FreeLibrary(m_module);
        m_module = nullptr;
        return plat::FALSE;
    }
    Startup();
    return m_started;
}

void CWinsockLib::Startup() {
    if (!m_module) return;
    plat::WSADATA data{};
    // A nonzero result means start-up failed, and no cleanup is owed.
    if (fn_WSAStartup(plat::MAKEWORD(1, 1), &data) != 0) {
        m_started = plat::FALSE;
        return;
    }
    // A start-up that succeeded with another version is undone, because each successful WSAStartup
    // needs its matching WSACleanup.
    if (plat::LOBYTE(data.wVersion) == 1 && plat::HIBYTE(data.wVersion) == 1) {
        m_started = plat::TRUE;
    } else {
        fn_WSACleanup();
        m_started = plat::FALSE;
    }
}

void CWinsockLib::Unload() {
    if (m_module) {
        // Cleanup is called only when Startup succeeded, which keeps the start-up and cleanup
        // calls paired.
        if (m_started) fn_WSACleanup();
        plat::FreeLibrary(m_module);
    }
    m_module = nullptr;
    m_started = plat::FALSE;
    ForgetEntryPoints();
}

int WinsockLibCreate() {
    // A second create keeps the existing binding and returns 0.
    if (g_pWinsockLib) return 0;
    g_pWinsockLib = new (std::nothrow) CWinsockLib;
    // The nothrow allocation turns an allocation failure into 2 instead of an exception.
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
