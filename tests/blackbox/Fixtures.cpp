#include "Fixtures.h"

#include <unistd.h>

LoopGuard::LoopGuard(unsigned seconds) { ::alarm(seconds); }

LoopGuard::~LoopGuard() { ::alarm(0); }
