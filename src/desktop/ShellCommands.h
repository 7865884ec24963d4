#pragma once

#include "services/RevealPlan.h"

#include <QString>
#include <QUrl>

class QWidget;

// Select the file in the file manager.
void ShowInExplorer(const QString& file);
// Open the folder in the file manager.
void OpenFolderInExplorer(const QString& folder);

// "mailto:address?subject=...&body=..." ("&body" left out when the body is empty).
QUrl BuildMailUrl(const QString& address, const QString& subject, const QString& body);
void ComposeMail(const QString& address, const QString& subject, const QString& body = {});

// Carries out a reveal plan: 0 when something was shown, -1 after the
// message "Folder/file does not exist!".
int ExecuteRevealPlan(QWidget* parent, const RevealPlan& plan);
int OpenSourceFolder(QWidget* parent, const QString& sourcePath);
int OpenDestinationFolder(QWidget* parent, const QString& outputPath, const QString& sourcePath, bool sameFolderAsInput,
                          const QString& destinationFolder);
