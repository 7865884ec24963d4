/*
 * Keeps no number of its own: the masked text is the value, formatted by SetValue and parsed again
 * by Value.
 */
#include "TimeEdit.h"

#include "services/TextFormat.h"

CTimeEdit::CTimeEdit(QWidget* parent) : CMaskedEdit(parent)
{
  SetMask(QStringLiteral("##:##:##.###"), QStringLiteral("0123456789"));
}

void CTimeEdit::SetValue(int64_t ms)
{
  setText(FormatTimecode(ms, kTimeWithMs | kTimeWithHours));
}

int64_t CTimeEdit::Value() const
{
  return ParseTimecode(text().left(63));
}
