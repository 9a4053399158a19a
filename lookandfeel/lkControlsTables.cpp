// Property tables of the custom-control module's components: the owner-drawn scroll bar and the timer.
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/lkScrollBar.h"

#include "platform/vcl/TypInfo.h"

#include <mutex>

namespace lookandfeel {

// Registers the streamable property tables of the owner-drawn scroll bar and the timer, then
// registers each class by name. std::call_once runs the lambda once, however often or from how
// many threads the function is called, and concurrent first callers wait until it finishes. Each
// chained Default appears to apply to the Property just before it.
void RegisterControlsTables() {
    static std::once_flag once;
    std::call_once(once, [] {
        vcl::RegisterVclClasses(); // the names of the class library's enumerations (TScrollBarKind) first
        {
            using C = TlkScrollBar;
            // The scroll bar's table extends TCustomControl's. Its two events are bound straight
            // to members, while the timer's OnTimer further down goes through a getter and setter
            // pair.
            vcl::DefineClassProperties<C, vcl::TCustomControl>()
                .Property("Kind", &C::GetKind, &C::SetKind)
                .Property("LookAndFeel", &C::GetLookAndFeel, &C::SetLookAndFeel)
                .Property("Max", &C::GetMax, &C::SetMax)
                .Default(100)
                .Property("Min", &C::GetMin, &C::SetMin)
                .Default(0)
                .Property("PageSize", &C::GetPageSize, &C::SetPageSize)
                .Default(0)
                .Property("Position", &C::GetPosition, &C::SetPosition)
                .Default(0)
                .Property("SmallChange", &C::GetSmallChange, &C::SetSmallChange)
                .Default(1)
                .Property("LargeChange", &C::GetLargeChange, &C::SetLargeChange)
                .Default(1)
                .Property("UnlimitedTracking", &C::GetUnlimitedTracking, &C::SetUnlimitedTracking)
                .Event("OnChange", &C::OnChange)
                .Event("OnScroll", &C::OnScroll);
            vcl::RegisterClass<C>("TlkScrollBar");
        }
        using C = TlkTimer;
        // The timer's table extends TComponent's rather than TCustomControl's, and its OnTimer
        // event is reached through GetOnTimer and SetOnTimer with the signature void(TObject*).
        vcl::DefineClassProperties<C, vcl::TComponent>()
            .Property("Enabled", &C::GetEnabled, &C::SetEnabled)
            .Property("Interval", &C::GetInterval, &C::SetInterval)
            .EventAccessor<void(vcl::TObject*)>("OnTimer", &C::GetOnTimer, &C::SetOnTimer);
        vcl::RegisterClass<C>("TlkTimer");
    });
}

} // namespace lookandfeel
