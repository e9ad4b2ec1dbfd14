#pragma once
// Asks where to save a text file: the save dialog with the filters "Text File (*.txt)" and "All Files (*.*)", the
// proposed name filled in. A name chosen without an extension gets ".txt". False when the user cancelled.
#include <QString>

bool ChooseTextFileToSave(const QString& title, const QString& proposedName, QString& path);
