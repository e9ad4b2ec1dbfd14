#pragma once
// The find box of a wildcard search: a pattern and Find Next, which hands the pattern to the search target;
// Done or Escape closes it. Modeless, one per target; it keeps its place on the screen in the profile.
#include "qorcore/ui/ModelessDialogTracker.h"

#include <QDialog>

class QLineEdit;
class WildSearchWrapper;

class DWildSearchDialog : public QDialog, public ModelessDialogHelper
{
    Q_OBJECT
public:
    enum { IDD = 21026, IDC_FIND_NEXT = 8075, IDC_DONE = 8076, IDC_PATTERN = 8077 };

    DWildSearchDialog(ModelessDialogTracker& tracker, WildSearchWrapper& target, QWidget* parent = nullptr);
    ~DWildSearchDialog() override;

    QString GetPattern() const;
    void SetPattern(const QString& pattern);

public slots:
    void OnFindNext();

protected:
    void showEvent(QShowEvent* event) override;

private:
    WildSearchWrapper& m_target;
    QLineEdit* m_pattern;
    bool m_placementRestored = false;
};
