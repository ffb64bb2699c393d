// What the headless core asks of the main frame: the codec plug-in list, the message pump, the drawing's
// cancel request and the program-wide switches. The main frame implements it; tests use a fake.
#pragma once

#include "plat/types.h"

class CCodecDll;

class CEngineFrame {
public:
    // The first plug-in of the list whose flavor equals the low 16 bits of flavor, or null.
    virtual CCodecDll* FindCodec(unsigned flavor) const = 0;
    // Dispatches pending window messages; FALSE when the application is quitting.
    virtual plat::BOOL PumpMessages() = 0;
    // A stop command arrived while a signal was being drawn.
    virtual plat::BOOL IsCancelRequested() const = 0;
    virtual plat::BOOL IsErrorCorrectionOn() const = 0;
    virtual plat::BOOL IsEncoding() const = 0;
    virtual plat::BOOL IsDisplayOff() const = 0;

protected:
    ~CEngineFrame() = default;
};
