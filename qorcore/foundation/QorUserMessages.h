#pragma once
// Asking the user: a number, a text or a choice, confirmation of a dangerous step, and notices that disappear by
// themselves. Each goes to the process's QorUserPrompter; errors go through QorError. They belong to the
// application's thread.
#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/QorUserPrompter.h"

#include "platform/Arrays.h"

// Each returns 1 when the user answered with OK and the answer reads as the asked kind of value (and, with limits
// on, lies within them); the value is then stored. Otherwise 0 and the value is unchanged.
int AskUser(const QString& prompt, double* value, const int& mustAnswer = 0, AskUserCallback* callback = nullptr,
            COLORREF* colour = nullptr, const QorFontDescription* font = nullptr, int limitsOn = 0, double minimum = 0,
            double maximum = 0);
int AskUser(const QString& prompt, int* value, const int& mustAnswer = 0, AskUserCallback* callback = nullptr,
            COLORREF* colour = nullptr, const QorFontDescription* font = nullptr, int limitsOn = 0, int minimum = 0,
            int maximum = 0);
int AskUser(const QString& prompt, QString* text, const int& mustAnswer = 0, AskUserCallback* callback = nullptr,
            COLORREF* colour = nullptr, const QorFontDescription* font = nullptr);
// A choice from a list; the last argument is not used.
int AskUserPullDown(const QString& prompt, const CStringArray& choices, QString* selection, const int& reserved = 0);
// Whether the user confirmed the step with OK.
int DoSevereWarningConfirmationDlg(const QString& text);
// A notice in bold 36-pixel "Arial Unicode MS", black, or in the caller's colour and font.
bool QorShowTimedNotice(const CStringArray& lines, const unsigned& duration);
bool QorShowTimedNotice(const CStringArray& lines, const unsigned& duration, const COLORREF& colour,
                        const QorFontDescription& font);
