// The records the painters draw from, filled from the bar windows, docks and item controls when they paint:
// the painters read these and never a window.
#pragma once

#include "bars/xbBarPainter.h"

namespace bars {

class TCustomxbBarControl;
class TxbBarControl;
class TxbBarManager;
class TxbBarItemControl;
class TxbBarSubMenuControl;
class TxbDockControl;

// What the painter reads of a window (the brushes are that painter's); empty without a window.
TxbPaintManager MakePaintManager(const TxbBarManager* manager);
TxbPaintWindow MakePaintWindow(const TxbBarItemControlPainter* painter, TCustomxbBarControl* window);
TxbPaintBar MakePaintBar(const TxbBarItemControlPainter* painter, TxbBarControl* window);
TxbPaintMenu MakePaintMenu(const TxbBarItemControlPainter* painter, TxbBarSubMenuControl* menu);
TxbPaintDock MakePaintDock(TxbDockControl* dock);
// An item control drawn by painter in states as paintType, on dc (where the joint of its open menu is
// placed).
TxbPaintItem MakePaintItem(const TxbBarItemControlPainter* painter, TxbBarItemControl* control,
                           TxbItemDrawStates states, TxbPaintType paintType, win::HDC dc);
// Where an open menu meets the item control that opened it, in the coordinates of dc (empty where it does
// not).
win::TRect OpenMenuJointIn(TCustomxbBarControl* menu, win::HDC dc);
// What a menu window shows of its rows, for the painting around them; false when it shows none.
bool MakeMenuContent(TxbBarSubMenuControl* menu, TxbMenuContent& content);

} // namespace bars
