/*
 * Hands progress, errors and parallel job status to their window classes, one after the other.
 */
#include "qorcore/ui/ProgressWindows.h"

#include "qorcore/ui/DParallelJobProgress.h"
#include "qorcore/ui/DQorError.h"
#include "qorcore/ui/QorProgDiag.h"

void InstallProgressWindows()
{
    QorProgDiag::InstallAsProgressView();
    DQorError::InstallAsErrorHandler();
    DParallelJobProgress::InstallAsStatusDialog();
}
