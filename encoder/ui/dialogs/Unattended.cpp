/*
 * Holds the process-wide unattended flag and line prefix; the prefix is a function-local static,
 * built on first use.
 */
#include "ui/dialogs/Unattended.h"

#include <utility>

namespace {

bool g_unattended = false;

std::string& LinePrefix() {
    static std::string prefix;
    return prefix;
}

} // namespace

void SetUnattended(bool unattended) { g_unattended = unattended; }

bool IsUnattended() { return g_unattended; }

void SetUnattendedLinePrefix(std::string prefix) { LinePrefix() = std::move(prefix); }

const std::string& UnattendedLinePrefix() { return LinePrefix(); }
