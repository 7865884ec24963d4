#pragma once

// Screen readers on Linux name a combo box by its current item, which left
// every list nameless ("MP4\t.mp4" reads as a name). This installs, once per
// process, an accessible view of combo boxes named like any other control:
// its accessible name, else the label whose buddy it is; the current item
// is its value.
void InstallAccessibleComboBox();
