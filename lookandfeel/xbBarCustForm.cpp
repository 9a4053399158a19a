// The customizing form's module state.
#include "lookandfeel/xbBarCustForm.h"

namespace lookandfeel {

namespace {
vcl::TForm* GCustomizingForm = nullptr;
} // namespace

vcl::TForm* GetCustomizingForm() { return GCustomizingForm; }

} // namespace lookandfeel
