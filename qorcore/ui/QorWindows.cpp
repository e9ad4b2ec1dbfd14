/*
 * Installs the foundation's dialogs, then the progress windows.
 */
#include "qorcore/ui/QorWindows.h"

#include "qorcore/ui/ProgressWindows.h"
#include "qorcore/ui/QorDialogs.h"

void InstallQorWindows()
{
    InstallQorDialogs();
    InstallProgressWindows();
}
