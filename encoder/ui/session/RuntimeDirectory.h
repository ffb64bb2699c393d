// Qt wants a private runtime directory ($XDG_RUNTIME_DIR) and warns at every start where the session has none
// (root over ssh, cron, CI), which buries the program's own messages on standard error.
#pragma once

#include <string>

// Where XDG_RUNTIME_DIR is unset, sets it to a directory of the user's own (mode 0700) under the temporary
// directory, as Qt would choose one, but quietly. Returns the directory in force (empty when none could be made:
// Qt then falls back and warns as before). Call before the application object is made.
std::string EnsureRuntimeDirectory();
