// The multi-image view's published properties and events for layouts, and the names of its enumerations
// (the transition types' too: no other published property uses them).
#include "imaging/core/ImageKitMView.h"

#include "platform/vcl/ClassTables.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/TypInfo.h"

namespace imaging {

// Registers, in turn, the value names of each enumeration the published properties use, then the
// properties and events of TImageKitMView on top of those of TIKView, and last the class under its
// name; each list gives one name per value.
void RegisterMultiViewClasses() {
    vcl::RegisterEnumNames<TIKStoreType>({"iktNormal", "iktThumb"});
    vcl::RegisterEnumNames<TIKMDisplayMode>({"mdGrid", "mdSingle"});
    vcl::RegisterEnumNames<TIKMStyle>({"ikmsFlat", "ikmsACD"});
    vcl::RegisterEnumNames<TIKSStyle>({"ikssAround", "ikssACD"});
    vcl::RegisterEnumNames<TIKWallPaperStyle>({"ikwoNormal", "ikwoStretch", "ikwoTile"});
    vcl::RegisterEnumNames<TIKMMouseInteractItem>({"mmiScroll", "mmiSelect"});
    vcl::RegisterEnumNames<TIKMKeyInteractItem>({"mkiMoveSelected"});
    vcl::RegisterEnumNames<TIKMultiSelectionOption>({"ikmoRegion"});
    // The transition type has 31 names, from ikttNone to ikttCenterZoom2; TransitionEffect below
    // is the published property that uses them.
    vcl::RegisterEnumNames<TIKTransitionType>(
        {"ikttNone",           "ikttCrossDissolve",   "ikttFadeOut",
         "ikttFadeIn",         "ikttFadeOutIn",       "ikttLeftRight1",
         "ikttLeftRight2",     "ikttRightLeft1",      "ikttRightLeft2",
         "ikttUpDown1",        "ikttUpDown2",         "ikttDownUp1",
         "ikttDownUp2",        "ikttFromUpLeft",      "ikttFromUpRight",
         "ikttFromBottomLeft", "ikttFromBottomRight", "ikttMoveLeftRight1",
         "ikttMoveLeftRight2", "ikttMoveRightLeft1",  "ikttMoveRightLeft2",
         "ikttMoveUpDown1",    "ikttMoveUpDown2",     "ikttMoveDownUp1",
         "ikttMoveDownUp2",    "ikttRandomPoints",    "ikttRandomBoxes",
         "ikttCenter1",        "ikttCenter2",         "ikttCenterZoom1",
         "ikttCenterZoom2"});
    using V = TImageKitMView;
    // Each property is declared by its published name with a getter and setter of TImageKitMView,
    // the base class being TIKView; only the three colour properties (ThumbnailsBackground,
    // ThumbnailsBorderColor and SelectionColor) also get vcl::ColorIdents(). Events name member
    // fields instead of accessor pairs, and only OnViewChange is cast, to a pointer to a
    // TViewChangeEvent member of TImageKitMView, so its type is spelled out where the other events
    // have theirs deduced.
    vcl::DefineClassProperties<V, TIKView>()
        .Property("ScrollBars", &V::GetScrollBars, &V::SetScrollBars)
        .Property("StoreType", &V::GetStoreType, &V::SetStoreType)
        .Property("ThumbWidth", &V::GetThumbWidth, &V::SetThumbWidth)
        .Property("ThumbHeight", &V::GetThumbHeight, &V::SetThumbHeight)
        .Property("HorizBorder", &V::GetHorizBorder, &V::SetHorizBorder)
        .Property("VertBorder", &V::GetVertBorder, &V::SetVertBorder)
        .Property("BottomGap", &V::GetBottomGap, &V::SetBottomGap)
        .Property("UpperGap", &V::GetUpperGap, &V::SetUpperGap)
        .Property("DisplayMode", &V::GetDisplayMode, &V::SetDisplayMode)
        .Property("GridWidth", &V::GetGridWidth, &V::SetGridWidth)
        .Property("RemoveCorrupted", &V::GetRemoveCorrupted, &V::SetRemoveCorrupted)
        .Property("DrawImageBackground", &V::GetDrawImageBackground, &V::SetDrawImageBackground)
        .Property("Style", &V::GetStyle, &V::SetStyle)
        .Property("SelectionStyle", &V::GetSelectionStyle, &V::SetSelectionStyle)
        .Property("ThumbnailsBackground", &V::GetThumbnailsBackground, &V::SetThumbnailsBackground,
                  vcl::ColorIdents())
        .Property("ThumbnailsBorderWidth", &V::GetThumbnailsBorderWidth, &V::SetThumbnailsBorderWidth)
        .Property("ThumbnailsBorderColor", &V::GetThumbnailsBorderColor, &V::SetThumbnailsBorderColor,
                  vcl::ColorIdents())
        .Property("ThreadPoolSize", &V::GetThreadPoolSize, &V::SetThreadPoolSize)
        .Property("WallPaperStyle", &V::GetWallPaperStyle, &V::SetWallPaperStyle)
        .Property("VisibleSelection", &V::GetVisibleSelection, &V::SetVisibleSelection)
        .Property("SelectionWidth", &V::GetSelectionWidth, &V::SetSelectionWidth)
        .Property("SelectionColor", &V::GetSelectionColor, &V::SetSelectionColor, vcl::ColorIdents())
        .Property("MouseInteract", &V::GetMouseInteract, &V::SetMouseInteract)
        .Property("KeyInteract", &V::GetKeyInteract, &V::SetKeyInteract)
        .Property("ImageCacheSize", &V::GetImageCacheSize, &V::SetImageCacheSize)
        .Property("EnableMultiSelect", &V::GetEnableMultiSelect, &V::SetEnableMultiSelect)
        .Property("MultiSelectionOptions", &V::GetMultiSelectionOptions, &V::SetMultiSelectionOptions)
        .Property("TransitionEffect", &V::GetTransitionEffect, &V::SetTransitionEffect)
        .Property("TransitionDuration", &V::GetTransitionDuration, &V::SetTransitionDuration)
        .Event("OnViewChange", static_cast<TViewChangeEvent V::*>(&V::OnViewChange))
        .Event("OnImageSelect", &V::OnImageSelect)
        .Event("OnBeforeImageDraw", &V::OnBeforeImageDraw)
        .Event("OnImageDraw", &V::OnImageDraw)
        .Event("OnDrawProgress", &V::OnDrawProgress)
        .Event("OnImageIDRequest", &V::OnImageIDRequest)
        .Event("OnWrongImage", &V::OnWrongImage)
        .Event("OnIOProgress", &V::OnIOProgress);
    // The class is registered under the name TImageKitMView once its enumeration names, properties
    // and events are in place.
    vcl::RegisterClass<V>("TImageKitMView");
}

} // namespace imaging
