// The view that owns an audio file object, as the object sees it: the window its message boxes belong to,
// the main frame, and the compressed-file version the view starts destinations from.
#pragma once

#include "plat/types.h"

class CEngineFrame;

class CAudioFileOwner {
public:
    virtual plat::HWND GetOwnerWindow() const = 0;
    // The owner's parent frame, or null.
    virtual CEngineFrame* GetEngineFrame() const = 0;
    // The encoding view's preferred file version (3 or 4); 0 for any other owner.
    virtual int GetPreferredFileVersion() const = 0;

protected:
    ~CAudioFileOwner() = default;
};
