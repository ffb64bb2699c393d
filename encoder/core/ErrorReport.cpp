/*
 * Formats a string-table message and shows it either in a modal box, guarded so that only one is
 * open, or as a single line on standard error.
 */
#include "core/ErrorReport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"

plat::BOOL ErrorBoxesEnabled = plat::TRUE;
plat::BOOL ErrorBoxShowing = plat::FALSE;

namespace {

std::string ReportText(std::uint32_t messageId, std::span<const FormatArg> args) {
    const char* message = messageId != 0 ? LoadString(messageId) : nullptr;
    if (message == nullptr) {
        // The fallback takes no arguments; those meant for the missing message are dropped.
        message = LoadString(IDS_INTERNAL_ERROR);
        args = {};
    }
    return FormatMessageArgs(kErrorTextLimit, message, args);
}

} // namespace

void ReportErrorArgs(plat::HWND owner, std::uint32_t messageId, std::span<const FormatArg> args) {
    if (ErrorBoxShowing || !ErrorBoxesEnabled) return;
    // Set before the box opens, so a report made while the modal box runs returns at the check
    // above instead of stacking a second box.
    ErrorBoxShowing = plat::TRUE;
    const std::string text = ReportText(messageId, args);
    plat::MessageBox(owner, text.c_str(), LoadString(IDS_ERROR_CAPTION), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    ErrorBoxShowing = plat::FALSE;
}

void ReportErrorLineArgs(const std::string& linePrefix, std::uint32_t messageId, std::span<const FormatArg> args) {
    std::string text = ReportText(messageId, args);
    // Line breaks become blanks so the report stays on one line.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::fprintf(stderr, "%s%s: %s\n", linePrefix.c_str(), LoadString(IDS_ERROR_CAPTION), text.c_str());
}
