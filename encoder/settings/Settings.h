// The indexed preference store: every preference is a text; integers are kept as signed decimal text.
#pragma once

#include "plat/types.h"

class CSettings {
public:
    virtual ~CSettings() = default;
    // Reads preference index (1 to 30) into buffer (size bytes, 1 or more; at most size - 2 characters come
    // back). TRUE when the preference is present; the buffer always holds a terminated text, empty when not.
    virtual plat::BOOL GetString(int index, char* buffer, int size) = 0;
    // 0 on success, otherwise the platform's error code.
    virtual int SetString(int index, const char* text) = 0;

    // The stored integer (decimal-integer rules), or defaultValue when the preference is absent.
    int GetInt(int index, int defaultValue);
    int SetInt(int index, int value);
};
