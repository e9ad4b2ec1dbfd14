#pragma once
// Installs the windows through which the foundation reports to the user: the progress window of QorProgress, the
// error window behind QorError, and the status window of JobAggregator runs. Programs call it once at start-up,
// after making their application object. Each window falls back to the headless form where no widget
// application runs, so calling it in a program without a display is harmless.
void InstallProgressWindows();
