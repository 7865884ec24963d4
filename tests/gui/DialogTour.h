#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class CAppSettings;
class CMediaFormatCatalog;

// Opens every dialog of the program in turn, filled as a user would meet it,
// and hands each to `visit` (not yet shown).
void ForEachDialog(CAppSettings& settings, CMediaFormatCatalog& catalog, const QString& scratchFolder, QWidget* parent,
                   const std::function<void(QDialog& dialog)>& visit);
