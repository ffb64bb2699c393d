// Where a command of the driver writes: standard output ("-"), a pipe or a device named as the output
// (a FIFO, /dev/stdout), written as the command goes, or a file, which takes its name only once it is
// complete, so that a failure leaves what was there.
#pragma once

#include <string>

#include "qdbase/ReplacementFile.h"

namespace qdcodec {

// The output name that stands for standard output.
inline constexpr char kStandardOutput[] = "-";

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // a file not committed is discarded

    // False with errno. A pipe's open waits for its reader.
    bool Open(const std::string& path);
    // Open for writing; -1 before Open.
    int Descriptor() const;
    // Whether what is written can be gone back to (a file does; a pipe does not).
    bool Seekable() const;
    // A file takes its name; what a stream was given is all out. False with errno.
    bool Commit();
    // Where a finished file that another program kept from its name was kept; empty when it was not.
    const std::string& KeptPath() const { return file_.KeptPath(); }

private:
    qdbase::CReplacementFile file_;
    int stream_ = -1; // the pipe, device or standard output, on a descriptor of its own
};

// Whether the output named `output` is the file named `input`, standard output ("-") included.
bool IsInputFile(const std::string& input, const std::string& output);

} // namespace qdcodec
