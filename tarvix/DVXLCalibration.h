#pragma once
// The manual calibration dialog: the model's links and the calibration's measured poses with their residuals. The
// user picks the degrees of freedom, ticks the poses to use, solves or rough-fits the tool tips, resets offsets,
// edits links, the tool load, the measured point and the solver settings, and writes a report. The calibration
// changes live; "Apply" stores the solved tool in the calibration's tool data, "Cancel" puts back the copy taken
// when the dialog was built. Each handler that touches the calibration holds the calibration lock only while it
// runs, so the robot's services wait for it rather than for the whole dialog.
#include "qorcore/ui/FancyList.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class CriticalSectionWrapper;
class DVXLCalibration;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ZKCalibration;

// Asks for one vector under a prompt.
class DVXLAskUserVector : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 154;
    explicit DVXLAskUserVector(QWidget* parent = nullptr);

    // Fields to the edits before the dialog runs; edits to fields on OK (false, dialog kept, on a non-number).
    void UpdateData(bool save);
    int DoModal();
    void accept() override;

    QString m_prompt;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;

    QLineEdit& Edit(int axis) const { return *m_edits[axis]; }

private:
    QLabel* m_promptLabel = nullptr;
    QLineEdit* m_edits[3] = {};
};

// One row per measured pose; the check box is the pose's active flag.
class PoseFancyList : public FancyList
{
    Q_OBJECT
public:
    explicit PoseFancyList(DVXLCalibration& dlg, QWidget* parent = nullptr);
    // Sorting by the poses' names, position residuals or orientation residuals; rows are pose indices.
    int SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending) override;

    bool m_filling = false;

protected:
    void OnCheckChange(DWORD row, int state) override;

private:
    DVXLCalibration& m_dlg;
};

// One row per link of the model; the right mouse button edits the link.
class ManipFancyList : public FancyList
{
    Q_OBJECT
public:
    explicit ManipFancyList(DVXLCalibration& dlg, QWidget* parent = nullptr);

protected:
    void OnRClick(const QPoint& screenPoint, DWORD row, int column) override;

private:
    DVXLCalibration& m_dlg;
};

class DVXLCalibration : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 153;
    enum ControlId : int {
        IDC_COMPONENTS = 1024,
        IDC_CM_X = 1027,
        IDC_CM_Y = 1026,
        IDC_CM_Z = 1142,
        IDC_KG = 1030,
        IDC_ROUGH_FIT = 1064,
        IDC_POSES = 1111,
        IDC_XYZ_TEXT = 1112,
        IDC_ORIENT_TEXT = 1113,
        IDC_SOLVE_TEXT = 1114,
        IDC_BASE_MODE = 1115,
        IDC_ROBOT_MODE = 1117,
        IDC_TOOL_MODE = 1121,
        IDC_RUN = 1124,
        IDC_RESET_ALL = 1125,
        IDC_DIRECT_SEARCH = 1126,
        IDC_RESET_BASE = 1127,
        IDC_RESET_ROBOT = 1128,
        IDC_RESET_TOOL = 1129,
        IDC_REPORT = 1130,
        IDC_SETTINGS = 1131,
        IDC_EDIT_POINT = 1132,
        IDC_POINT_TEXT = 1133,
        IDC_VALID = 1148,
    };
    enum PoseColumn : int { ColName = 0, ColErrorXyz = 1, ColErrorOrient = 2 };
    static constexpr int kDecimals = 4;
    static constexpr const char* kReportFailed = "Unable to save report.";

    // Neither the calibration nor the lock is owned; showHiddenFeatures is the main dialog's switch. Reports are
    // written into reportFolder and handed to openDocument.
    DVXLCalibration(ZKCalibration& calibIn, CriticalSectionWrapper& calLock, const bool& showHiddenFeatures,
                    QString reportFolder, std::function<void(const QString&)> openDocument,
                    QWidget* parent = nullptr);
    ~DVXLCalibration() override;

    bool OnInitDialog();
    int DoModal();

    // "Robot Calibration[%d] (%04d-%02d-%02d %02d:%02d:%02d) <%s>".
    static QString TitleText(const ZKCalibration& cal);
    // "KV Robot Cal <local time>.csv".
    static QString ReportFileName(const QDateTime& now);

    // Controls to the calibration (save) or back; the tool load edits belong to the model.
    bool UpdateData(bool save);
    void FillComponentList();
    void FillPoseList();
    void Refresh();

    void OnRunCalibration();
    void OnRoughFit();
    void OnResetAll();
    void OnResetBase();
    void OnResetRobot();
    void OnResetTool();
    void OnGenerateReport();
    // The report of this moment into folder; false when it could not be written.
    bool WriteReport(const QString& path);
    void OnSettings();
    void OnEditMeasuredPoint();
    void OnSetValid();
    void EditSegment(int index);
    void OnApply();
    void OnCancel();

    ZKCalibration& Calibration() const { return m_calibIn; }
    PoseFancyList& PoseList() const { return *m_poseList; }
    ManipFancyList& ComponentList() const { return *m_manipList; }
    QButtonGroup& BaseMode() const { return *m_baseMode; }
    QButtonGroup& RobotMode() const { return *m_robotMode; }
    QButtonGroup& ToolMode() const { return *m_toolMode; }
    QCheckBox& DirectSearch() const { return *m_directSearch; }
    QCheckBox& ValidCheck() const { return *m_valid; }
    QPushButton& EditPointButton() const { return *m_editPoint; }
    QString SolutionText(int id) const;
    QLineEdit& LoadEdit(int id) const;

public slots:
    // Enter applies and Escape cancels, as the buttons do.
    void accept() override;
    void reject() override;

private:
    friend class PoseFancyList;
    // Runs a change of the calibration under the lock, then refreshes.
    template <typename F>
    void Change(F&& body);

    ZKCalibration& m_calibIn;
    std::unique_ptr<ZKCalibration> m_saved;
    CriticalSectionWrapper& m_calLock;
    const bool& m_showHiddenFeatures;
    QString m_reportFolder;
    std::function<void(const QString&)> m_openDocument;

    ManipFancyList* m_manipList = nullptr;
    PoseFancyList* m_poseList = nullptr;
    QButtonGroup* m_baseMode = nullptr;
    QButtonGroup* m_robotMode = nullptr;
    QButtonGroup* m_toolMode = nullptr;
    QCheckBox* m_directSearch = nullptr;
    QCheckBox* m_valid = nullptr;
    QPushButton* m_editPoint = nullptr;
    QLabel* m_texts[4] = {}; // 1112, 1113, 1114, 1133
    QLineEdit* m_load[4] = {}; // CM.X, CM.Y, CM.Z, KG
    bool m_initialised = false;
};
