/*
 * Implements the shared fixtures: a guard that arms a process alarm for its lifetime, and a
 * comparable, printable snapshot of a clip file's interleave parameters.
 */
#include "Fixtures.h"

#include <unistd.h>

LoopGuard::LoopGuard(unsigned seconds) { ::alarm(seconds); }

LoopGuard::~LoopGuard() { ::alarm(0); }

Geometry GeometryOf(CClipFile& file) {
    Geometry g;
    file.GetInterleaveParams(g.units, g.unitBytes, g.interleaved);
    return g;
}

void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.units << " units of " << g.unitBytes << " bytes, interleaved " << int{g.interleaved};
}
