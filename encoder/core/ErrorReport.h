// The one way the encoder reports a failure: a string-table message with printf-style arguments in a modal
// box with the error caption, one box at a time.
#pragma once

#include <cstdint>
#include <span>

#include "core/MessageFormat.h"
#include "plat/types.h"

// While FALSE, ReportError shows nothing.
extern plat::BOOL ErrorBoxesEnabled;
// TRUE while ReportError has a box open; a report made meanwhile is dropped.
extern plat::BOOL ErrorBoxShowing;

// Longest text a box shows; longer output is cut.
inline constexpr std::size_t kErrorTextLimit = 255;

void ReportErrorArgs(plat::HWND owner, std::uint32_t messageId, std::span<const FormatArg> args);

// owner null: a box without an owner window. An identifier of 0 or one without a text shows "Internal error".
template <class... Args>
void ReportError(plat::HWND owner, std::uint32_t messageId, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    ReportErrorArgs(owner, messageId, std::span<const FormatArg>(list, sizeof...(Args)));
}
