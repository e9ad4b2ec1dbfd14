#pragma once
// The calibration selection dialog: offers every calibration of the map in a drop-down, makes the chosen one
// active on OK and deletes calibrations after asking. It works on the map directly (nothing is saved here; the
// context takes the change at its next save), and every change of the map is made under the calibration lock, so
// it waits for a running solve. Enter and Escape do nothing; only the buttons and the window's close command end it.
#include <QDialog>
#include <QString>

class CriticalSectionWrapper;
class QComboBox;
class QPushButton;
class ZKCalDataMap;
class ZKCalibration;

class DCalSel : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 156;
    static constexpr int IDC_CALIBRATIONS = 1138;
    static constexpr int IDC_DELETE = 1139;

    // Neither the map nor the lock is owned.
    DCalSel(ZKCalDataMap& calDataMap, CriticalSectionWrapper& calLock, QWidget* parent = nullptr);

    // The opening: icon, list, then the texts through the translation table.
    bool OnInitDialog();
    int DoModal();
    // Refills the drop-down from the map and selects the active calibration (made from the default when none is).
    void RefreshDisplay();

    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnBnClickedDelete();
    // The window menu's close command ends the dialog as OK, without changing the active calibration.
    void OnSysCommand(unsigned id);

    // "Calibration[%d], %04d-%02d-%02d %02d:%02d:%02d, <Valid>" (or "<Not Valid>").
    static QString EntryText(const ZKCalibration& cal);
    static QString DeleteQuestion(const ZKCalibration& cal);

    // One entry per calibration, sorted by its text, with the calibration's id as the entry's data.
    QComboBox& Calibrations() const { return *m_calibrations; }
    QPushButton& OkButton() const { return *m_ok; }
    QPushButton& DeleteButton() const { return *m_delete; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Enter and Escape reach these through the dialog machinery; both leave the dialog open.
    void accept() override {}
    void reject() override {}

private:
    // The id of the selected entry; false when nothing is selected.
    bool SelectedId(int& calId) const;

    ZKCalDataMap& m_calDataMap;
    CriticalSectionWrapper& m_calLock;
    QComboBox* m_calibrations = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_initialised = false;
};
