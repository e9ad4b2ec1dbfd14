#pragma once
// What a caller of AskUser can hook into the value dialog: a browse button that fills the answer, an Apply button
// that tries the answer while the dialog stays open, and whether Cancel puts back the value shown at opening.
#include <QString>

class AskUserCallback
{
public:
    virtual ~AskUserCallback() = default;
    virtual int WantBrowseButton() { return 0; }
    virtual int WantApplyButton() { return 0; }
    // Cancel after an applied change applies the initial answer again.
    virtual int WantCancelToReApplyInitialAnswer() { return 1; }
    // Non-zero when answer was set.
    virtual int AskUserCallback_OnBrowse(QString& answer)
    {
        (void)answer;
        return 0;
    }
    // Non-zero when the value was applied.
    virtual int AskUserCallback_OnApply(const QString& text)
    {
        (void)text;
        return 0;
    }
};
