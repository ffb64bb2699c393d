// What the encoding run asks of a server stream destination besides the audio file operations: whether coded
// data is still queued for the server. The server stream implements it beside its audio file base.
#pragma once

#include <string>

#include "plat/types.h"

class CServerDestination {
public:
    virtual plat::BOOL IsSending() = 0;
    virtual void Abort() = 0;
    // The share of the outgoing buffer in use, as the statistics show it.
    virtual void FormatBuffersInUse(std::string& text) = 0;

protected:
    ~CServerDestination() = default;
};
