// Races between programs: the same work in several child processes (fork, no exec) that all start it at one
// moment. The calling process must have no threads of its own, as a test that starts none has not.
#pragma once

#include <functional>
#include <vector>

// Each child runs work(its number, from 0) and ends with the result as its exit status (0 to 255). The
// statuses in the children's order; -1 for a child that did not end by itself (one that hangs is killed
// after two minutes).
std::vector<int> RunInChildrenAtOnce(int count, const std::function<int(int child)>& work);
