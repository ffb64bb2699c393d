// Running the built console tools and the files they work on.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ClipBytes.h"
#include "ProcessRun.h"
#include "TempDir.h"

using ToolResult = ProcessResult;

// The program runs in directory with argv[0] = name; fileSizeLimit (bytes, when >= 0)
// makes writes beyond it fail as on a full disk; user (when >= 0) is the user id it runs as,
// when the test may give it one. A run that hangs is ended after a minute.
ToolResult RunTool(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                   const std::string& directory, long fileSizeLimit = -1, long user = -1);

// Starts the program as RunTool does and kills it (SIGKILL) in the middle of its copy: once it
// has written a few megabytes and, with waitForProgress, printed a progress line. False when
// the program ended before.
bool KillMidCopy(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                 const std::string& directory, bool waitForProgress);

// Starts the program as RunTool does, stops it (SIGSTOP) once it has written a few megabytes, lets act
// change what it works on as another program would, and lets it go on to its end: what it printed and its
// status. False in stopped when it ended before.
ToolResult ActMidCopy(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                      const std::string& directory, const std::function<void()>& act, bool& stopped);

ToolResult RunQdx(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit = -1,
                  long user = -1);
ToolResult RunQdpaste(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit = -1);
ToolResult RunQdcut(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit = -1);

using Files = std::vector<std::pair<std::string, Bytes>>;

// One row of a tool's table: the files before, the command, and everything it leaves.
struct ToolCase {
    std::string name;
    Files before;
    std::vector<std::string> args;
    int status = 0;
    std::string out;
    std::string err;
    Files after;                    // compared byte for byte
    std::vector<std::string> names; // every path in the directory afterwards
};

inline void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

void WriteFiles(const TempDir& dir, const Files& files);
// A clip of dataBytes of data (zeros, as a hole in the file, so that nothing that large is written).
void WriteSparseClip(const TempDir& dir, const std::string& name, V3Clip clip, std::uint32_t dataBytes);
// Status, stdout, stderr, the files and the directory's contents, as the row says.
void ExpectOutcome(const TempDir& dir, const ToolCase& c, const ToolResult& r);
