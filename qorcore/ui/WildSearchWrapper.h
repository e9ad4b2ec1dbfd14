#pragma once
// The base of windows that offer a wildcard search: it opens the search box, one per window, and receives each
// pattern the user asks for.
#include "qorcore/ui/ModelessDialogTracker.h"

#include <QString>

class QWidget;

class WildSearchWrapper
{
public:
    WildSearchWrapper() = default;
    virtual ~WildSearchWrapper() = default;
    WildSearchWrapper(const WildSearchWrapper&) = delete;
    WildSearchWrapper& operator=(const WildSearchWrapper&) = delete;

    // Called by the search box with the pattern the user entered; true when it was found.
    virtual bool OnWildSearchRequested(const QString& pattern) = 0;

    // Opens the search box over parent, or brings the one already open forward.
    void OpenWildSearchDialog(QWidget* parent = nullptr);
    // The open search box, or null.
    QDialog* GetWildSearchDialog() const { return m_searchTracker.GetDlg(); }

private:
    // Destroyed first among this base's parts, so an open box never outlives the target it calls.
    ModelessDialogTracker m_searchTracker;
};
