// The window system's messages about the platforms it tries while the application object starts (a display
// that does not answer, a plug-in that could not start), held back while a list of platforms ending in
// offscreen is tried. Where the program ends up offscreen, one line of its own says why in their place;
// where a display opened, they go out as they came.
#pragma once

#include <string>

class CHeldPlatformMessages {
public:
    // Holds from here on; make it before the application object.
    CHeldPlatformMessages();
    // Lets messages through again; held ones are dropped unless released.
    ~CHeldPlatformMessages();
    CHeldPlatformMessages(const CHeldPlatformMessages&) = delete;
    CHeldPlatformMessages& operator=(const CHeldPlatformMessages&) = delete;

    // Once the application object exists: offscreen, the held messages give way to line (written to standard
    // error as it is); otherwise they go out. Messages are let through from here on.
    void Release(bool offscreen, const std::string& line);
};
