#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The two ways the program hands something to the desktop: open a URL with
// its default application, and select a file in the file manager. Both go
// through replaceable functions so that tests can watch them without
// launching anything.

using UrlOpener = std::function<bool(const QUrl& url)>;
using ItemRevealer = std::function<bool(const QString& filePath)>;

// Install a replacement; an empty function restores the desktop's own. Returns the previous one.
UrlOpener SetUrlOpener(UrlOpener opener);
ItemRevealer SetItemRevealer(ItemRevealer revealer);

bool OpenDesktopUrl(const QUrl& url);
// Asks the file manager to select the file (D-Bus ShowItems); when no file
// manager answers, its folder is opened instead.
bool RevealItem(const QString& filePath);
