// The one way the encoder reports a failure: a string-table message with printf-style arguments in a modal
// box with the error caption, one box at a time; or, for trouble the program goes on past, the same text as
// one line on standard error, which waits for nobody.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/MessageFormat.h"
#include "plat/types.h"

// While FALSE, ReportError shows nothing.
extern plat::BOOL ErrorBoxesEnabled;
// TRUE while ReportError has a box open; a report made meanwhile is dropped.
extern plat::BOOL ErrorBoxShowing;

// Longest text a box shows; longer output is cut.
inline constexpr std::size_t kErrorTextLimit = 255;

void ReportErrorArgs(plat::HWND owner, std::uint32_t messageId, std::span<const FormatArg> args);
void ReportErrorLineArgs(const std::string& linePrefix, std::uint32_t messageId, std::span<const FormatArg> args);

// owner null: a box without an owner window. An identifier of 0 or one without a text shows "Internal error".
template <class... Args>
void ReportError(plat::HWND owner, std::uint32_t messageId, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    ReportErrorArgs(owner, messageId, std::span<const FormatArg>(list, sizeof...(Args)));
}

// The report as a box nobody can answer shows it: linePrefix (the program's name and ": "), the error caption,
// ": " and the message on one line of standard error. No box is shown, in any mode.
template <class... Args>
void ReportErrorLine(const std::string& linePrefix, std::uint32_t messageId, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    ReportErrorLineArgs(linePrefix, messageId, std::span<const FormatArg>(list, sizeof...(Args)));
}
