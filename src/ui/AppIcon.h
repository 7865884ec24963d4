#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icon, painted so that every size is sharp. The same picture
// is installed for the desktop as resources/com.brindlow.Tessaly.svg.
QPixmap PaintAppIcon(int size);
QIcon MakeAppIcon();
