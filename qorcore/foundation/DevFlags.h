#pragma once
// Developer switches: "-DEV:NAME" words on the command line that turn on behaviour meant for developers.
#include <QString>
#include <QStringList>

// 1 when the command line holds "-DEV:" followed by that name (case ignored).
int IsDevFlagSet(const QString& name);
// Reads the switches from the given command line instead of the process's (for tests and embedding programs).
void SetDevFlagCommandLine(const QStringList& arguments);
