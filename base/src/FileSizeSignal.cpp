/*
 * Sets SIGXFSZ to ignored, so an oversize write returns EFBIG.
 */
#include "qdbase/FileSizeSignal.h"

#include <csignal>

namespace qdbase {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace qdbase
