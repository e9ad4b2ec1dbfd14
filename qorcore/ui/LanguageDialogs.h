#pragma once
// The dialogs through which a user chooses, configures and edits the translation of the user interface: the
// small language picker, the language settings, the translation editor and its entry dialog. The picker and the
// editor are modeless, one of each, and delete themselves when closed. Each dialog has its own header; this one
// gathers them.
#include "qorcore/ui/DQorLangSettings.h"
#include "qorcore/ui/DQorLanguageEditor.h"
#include "qorcore/ui/DQorLanguagePicker.h"
#include "qorcore/ui/DQorLanguageTranslationEntry.h"
