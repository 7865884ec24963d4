#pragma once

#include <QString>

#include <functional>

class QWidget;

// A modal message box with the program's title and an OK button; the pages'
// warnings ("File doesn't exist!", the destination checks). User-interface
// thread only.
void ShowMessage(QWidget* parent, const QString& text);

// The same message without waiting for OK: for news that comes from
// outside (a player that ended with an error) while the user goes on.
void ShowMessageLater(QWidget* parent, const QString& text);

// Tests read the messages without a modal loop: a replacement receives them
// instead of the box. An empty function restores the box. Returns the previous one.
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
MessageSink SetMessageSink(MessageSink sink);
