// The file-size limit (ulimit -f) as a write failure: a write beyond it fails with EFBIG, as one on a full
// disk fails with ENOSPC, instead of killing the program with SIGXFSZ halfway through a file.
#pragma once

namespace qdbase {

// Ignores SIGXFSZ for the rest of the process; each program calls it first in main, before any file is written.
void IgnoreFileSizeSignal();

} // namespace qdbase
