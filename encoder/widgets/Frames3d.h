// Two-pixel 3-D borders in the system's button colours: raised under the view's tabs, sunken around the
// signal panel's areas.
#pragma once

#include "ui/drawing/Canvas.h"
#include "ui/drawing/Rect.h"

void DrawRaisedFrame(CCanvas& canvas, const RECT& rect);
void DrawSunkenFrame(CCanvas& canvas, const RECT& rect);
