#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One request header a site wants ("Cookie: a=1"). Values are secrets to
// anything shown or logged.
struct RequestHeader {
  QString name;
  QString value;
  bool operator==(const RequestHeader&) const = default;
};
using RequestHeaders = QList<RequestHeader>;

// Whether the text is an http or https address with a host.
bool IsWebAddress(const QString& text);
// Whether the text is written as an address of any scheme ("ftp://", "file:///"):
// such text is never taken for a file name.
bool LooksLikeAddress(const QString& text);
// Why an address is not taken ("only http and https addresses are taken"),
// empty when it is.
QString WebAddressProblem(const QString& text);

// "Name: value" to a header; false with `error` for a name that is not a
// header name or a value with a line break.
bool ParseRequestHeader(const QString& text, RequestHeader& header, QString& error);
// "Name: ***": how a header is ever shown.
QString MaskedHeader(const RequestHeader& header);
// The encoder's "-headers" value ("Name: value\r\n" each) and its masked display.
QString HeadersOptionValue(const RequestHeaders& headers);
QString MaskedHeadersOptionValue(const QString& value);

// The title an output of an address gets: the last part of its path without
// the extension, decoded ("https://x/live/master.m3u8?t=1" -> "master"); the
// host when the path has no name.
QString TitleFromAddress(const QString& address);
// A title a playlist gives ("#EXT-X-SESSION-DATA") made fit to name a file:
// no folder separators or characters file systems refuse, no control
// characters, no leading dots, at most kMaxTitleLength characters. Empty when
// nothing is left.
QString TitleAsFileName(const QString& title);
inline constexpr int kMaxTitleLength = 80;

// The address with its query and user information left out, for messages.
QString ShownAddress(const QString& address);

// What the media tools are given before an address: only network protocols
// (a remote playlist never makes them read a local file), a bounded wait for
// a silent server, the tools' reconnect for transient errors, and the headers.
QStringList WebInputOptions(const RequestHeaders& headers);

// The longest the reconnects of one request may wait in all, in seconds.
inline constexpr int kReconnectDelayMaxSeconds = 4;
// A server that sends nothing for this long fails the request (microseconds for the tools).
inline constexpr qint64 kNetworkSilenceUs = 20'000'000;
