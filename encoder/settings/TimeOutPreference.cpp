/*
 * Reads the stop timeout into a 9-byte buffer, so at most 7 characters count.
 */
#include "settings/TimeOutPreference.h"

#include "core/DecimalText.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"

std::uint32_t ReadTimeOutPreference(CSettings& settings) {
    char text[9];
    if (!settings.GetString(Pref::TimeOut, text, sizeof text)) return kDefaultStopTimeout;
    const auto value = static_cast<std::uint32_t>(ParseDecimalInt(text));
    // A negative number becomes huge when taken as unsigned, so "-5" also falls back to 3000.
    return value < 100 || value > 300000 ? kDefaultStopTimeout : value;
}
