// The customizing layer's start-up: the bar library's own start-up, then what the bars ask of the layer above
// them (the toolbar and customizing popups, the customizing form behind TxbCustomizingFormSeam, the quick
// customizing drop-down and its item classes). Shut-down runs in the reverse order. The look-and-feel side must
// have started first (lookandfeel::InitializeLookAndFeel).
#pragma once

namespace customize {

// Starts the bars and installs the customizing windows once; later calls only count.
void InitializeCustomizing();
// Undoes one InitializeCustomizing; the last one takes the customizing windows out and shuts the bars down.
void FinalizeCustomizing();
bool CustomizingInitialized();

} // namespace customize
