#pragma once
// The toolkit's dialogs behind the foundation's questions: the value, text and choice dialogs, the severe warning
// and the timed notice answer QorUserPrompter, the language dialogs serve the translation table, and the video
// compression dialog answers the recorders.
#include "qorcore/foundation/QorUserPrompter.h"

class DialogUserPrompter : public QorUserPrompter
{
public:
    bool Ask(const UserQuestion& question, QString& answer) override;
    void ShowTimedNotice(const TimedNotice& notice) override;
};

// Installs the dialogs above for the process. Without a widget application it installs nothing, so a program
// without a display keeps its headless answers. Call it once at start-up, after the application object exists.
void InstallQorDialogs();
