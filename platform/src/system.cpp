#include "plat/types.h"

namespace plat {
namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// A current 32-bit host: version 10.0, top bit clear.
DWORD GetVersion() { return 0x0000000Au; }

} // namespace plat
