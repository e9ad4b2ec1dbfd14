#pragma once
// The robots the FANUC link component knows, to pick the one to connect to or to add one. The caller presets the
// path and name of the robot in use and reads them back however the dialog closed: "Select Robot" takes the
// selected robot, "Browse" empties both so the component chooses. Only those two buttons close it; Enter and
// Escape do nothing and there is no close box.
#include <QDialog>
#include <QString>

class IOrlith;
class QPushButton;
class QTableWidget;

class DResetFanucConnection : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 157;
    static constexpr int IDC_ROBOT_LIST = 1150;
    static constexpr int IDC_SELECT_ROBOT = 1151;
    static constexpr int IDC_ADD_ROBOT = 1152;
    static constexpr int IDC_BROWSE = 1153;
    static constexpr int IDC_REMOVE_ROBOT = 3;

    // fanucWrapper (not owned) outlives the dialog.
    explicit DResetFanucConnection(IOrlith* fanucWrapper, QWidget* parent = nullptr);

    QString m_pathStr;
    QString m_nameStr;

    bool OnInitDialog();
    // Rebuilds the list from the component's robots; the row of the preset name is selected.
    void FillList();
    void OnBnClickedAddRobot();
    void OnBnClickedSelectRobot();
    void OnBnClickedBrowse();
    void OnBnClickedRemoveRobot();

    QTableWidget* RobotList() const { return m_list; }
    // The row marked as selected by the last fill (-1: none).
    int SelectionMark() const { return m_selectionMark; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    IOrlith* m_fanucWrapper;
    QTableWidget* m_list;
    QPushButton* m_removeButton;
    int m_selectionMark = -1;
    bool m_initialised = false;
};
