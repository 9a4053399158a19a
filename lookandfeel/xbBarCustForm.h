// The customizing windows of the bars: the customizing form with its lists and painters
// (lookandfeel/xbBarCustFormLists.h) and the customization dialogs.
#pragma once

#include "lookandfeel/xbBarCustFormLists.h"
