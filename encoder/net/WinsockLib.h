// The binding of the sockets library, loaded by name at start-up and released at exit.
#pragma once

#include <vector>

#include "plat/winsock.h"

class CWinsockLib {
public:
    // All fields zero, then Load.
    CWinsockLib();
    ~CWinsockLib();
    CWinsockLib(const CWinsockLib&) = delete;
    CWinsockLib& operator=(const CWinsockLib&) = delete;

    // TRUE when the library is loaded, complete and started with version 1.1.
    plat::BOOL Load();
    void Startup();
    void Unload();

    plat::BOOL m_started;
    plat::HMODULE m_module;
#define QD_WSOCK32_MEMBER(result, id, name, params) plat::wsock::id##Proc fn_##id;
    QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_MEMBER)
#undef QD_WSOCK32_MEMBER

private:
    // Every entry point by name, each required.
    std::vector<plat::Export> EntryPoints();
    void ForgetEntryPoints();
};

// The process's binding, null when there is none.
extern CWinsockLib* g_pWinsockLib;

// 0, or 2 when the binding cannot be allocated; a library that does not load or start is not reported.
int WinsockLibCreate();
int WinsockLibDestroy();

// Called by the main frame's constructor and destructor; the argument is not read.
int NetworkStartup(int);
int NetworkShutdown(int);
