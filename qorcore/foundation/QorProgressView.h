#pragma once
// What shows a progress reporter: the modeless progress window in a program with windows, or a headless view that
// reports to the log or to a callback. The reporter drives it; the view calls back the reporter's OnCancel when
// the user cancels and its OnWatchTimer every 100 ms while it exists.
#include <QString>

class QorProgressView
{
public:
    virtual ~QorProgressView() = default;

    virtual void SetTitle(const QString& title) = 0;
    virtual QString GetTitle() const = 0;
    virtual void SetMessage(const QString& message) = 0;
    // The bar, 0 to 100.
    virtual void SetPosition(int percent) = 0;
    virtual int GetPosition() const = 0;
    virtual void SetTimeText(const QString& text) = 0;
    // The endless busy bar shown until the first real update.
    virtual void SetAutoStepping(bool on) = 0;
    virtual bool IsAutoStepping() const = 0;
    virtual void SetSuppressTimeRemaining(int suppress) = 0;
    // Brings the view to the top; Activate also makes it the active window.
    virtual void BringToTop() = 0;
    virtual void Activate() = 0;
    virtual void SetVisible(bool visible, bool activate) = 0;
};
