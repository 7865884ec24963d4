#pragma once

#include <QString>

#include <vector>

class CMediaInfo;

// One row of the media information view: a property and its value. Heading
// rows (the file name and each stream) are drawn in bold.
struct MediaInfoRow {
  QString name;
  QString value;
  bool heading = false;
};

// The rows shown for one probed file, in display order.
std::vector<MediaInfoRow> BuildMediaInfoRows(const CMediaInfo& info, const QString& path);

// The rows as plain text, one line each, values in a column; headings are
// indented less than the properties under them.
QString MediaInfoRowsText(const std::vector<MediaInfoRow>& rows);
