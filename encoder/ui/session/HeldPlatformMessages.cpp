/*
 * Installs a Qt message handler that sets aside each non-fatal message whose category begins with
 * "qt.qpa." and passes every other one to the handler it replaced, or prints it formatted to
 * standard error when there was none. The replaced handler, the holding flag and the held list are
 * file-wide, so only one holder can work at a time. Release puts the previous handler back first,
 * then either writes the caller's single line, only when something was held, or replays the held
 * messages in order; the destructor restores the handler and discards them.
 */
#include "ui/session/HeldPlatformMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler g_previous = nullptr;
bool g_holding = false;
std::vector<HeldMessage> g_held;

// "qt.qpa." is seven characters, so the whole prefix is compared; a message without a category is
// never held.
bool AboutPlatforms(const char* category) { return category != nullptr && std::strncmp(category, "qt.qpa.", 7) == 0; }

void Forward(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previous != nullptr) {
        g_previous(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Fatal messages are never held, since Qt ends the program right after handling one and a held
    // one would never be seen.
    if (type != QtFatalMsg && AboutPlatforms(context.category)) {
        // The category is copied because the context exists only for this call.
        g_held.push_back({type, context.category, text});
        return;
    }
    Forward(type, context, text);
}

void StopHolding() {
    if (!g_holding) return;
    qInstallMessageHandler(g_previous);
    g_holding = false;
}

} // namespace

CHeldPlatformMessages::CHeldPlatformMessages() {
    g_held.clear();
    g_previous = qInstallMessageHandler(Hold);
    g_holding = true;
}

CHeldPlatformMessages::~CHeldPlatformMessages() {
    StopHolding();
    g_held.clear();
}

void CHeldPlatformMessages::Release(bool offscreen, const std::string& line) {
    StopHolding();
    if (offscreen) {
        if (!g_held.empty()) std::fputs(line.c_str(), stderr);
    } else {
        for (const HeldMessage& held : g_held) {
            // The replayed context carries only the category: file, line and function were not
            // kept.
            const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
            Forward(held.type, context, held.text);
        }
    }
    g_held.clear();
}
