// The part of a signal panel that an audio file needs while it draws a whole file into the panel's
// columns: moving the panel's position marker. The panel window implements it; tests record the calls.
#pragma once

class CProgressPanel {
public:
    // -1 clears the position.
    virtual void SetPosition(int column) = 0;

protected:
    ~CProgressPanel() = default;
};
