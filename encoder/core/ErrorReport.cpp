#include "core/ErrorReport.h"

#include <string>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"

plat::BOOL ErrorBoxesEnabled = plat::TRUE;
plat::BOOL ErrorBoxShowing = plat::FALSE;

void ReportErrorArgs(plat::HWND owner, std::uint32_t messageId, std::span<const FormatArg> args) {
    if (ErrorBoxShowing || !ErrorBoxesEnabled) return;
    ErrorBoxShowing = plat::TRUE;
    const char* caption = LoadString(IDS_ERROR_CAPTION);
    const char* message = messageId != 0 ? LoadString(messageId) : nullptr;
    if (message == nullptr) {
        // The fallback takes no arguments; those meant for the missing message are dropped.
        message = LoadString(IDS_INTERNAL_ERROR);
        args = {};
    }
    const std::string text = FormatMessageArgs(kErrorTextLimit, message, args);
    plat::MessageBox(owner, text.c_str(), caption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    ErrorBoxShowing = plat::FALSE;
}
