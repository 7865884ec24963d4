#pragma once

#include <QString>
#include <QStringList>

class CConvertTask;

// Texts the pages and the main window compose from counts and names.

// The question Escape asks before it closes an idle window whose lists still
// hold rows (they are not kept); empty when both lists are empty.
QString CloseWithRowsQuestion(int playlists, int segments);

// The notice of an add that skipped inputs already in the list: "2 already in the list".
QString AlreadyListedNote(int count);

// The notice's line about inputs left out of an add ("name (reason)" each):
// the count and the first `shown` of them; "and N more" says what the full
// list (behind the notice's "Show all") adds.
QString LeftOutLine(const QStringList& leftOut, int shown);

// Why an input could not be read, in a few words ("file not found").
QString ReadFailureReason(const QString& path, const CConvertTask& task);
