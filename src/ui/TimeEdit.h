#pragma once

#include "MaskedEdit.h"

#include <cstdint>

// A masked edit for "hh:mm:ss.mmm" whose value is in milliseconds.
class CTimeEdit final : public CMaskedEdit {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTimeEdit)

 public:
  explicit CTimeEdit(QWidget* parent = nullptr);

  void SetValue(int64_t ms);
  int64_t Value() const;
};
