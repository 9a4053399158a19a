// The customizing windows of the bars: the customizing form with its lists and painters
// (lookandfeel/xbBarCustFormLists.h) and the customization dialogs (lookandfeel/xbBarCustDialogs.h).
#pragma once

#include "lookandfeel/xbBarCustDialogs.h"
#include "lookandfeel/xbBarCustFormLists.h"

namespace lookandfeel {

class TxbBarCustomizingForm;

// The open customizing form, null when none.
vcl::TForm* GetCustomizingForm();

} // namespace lookandfeel
