#pragma once
// A diagnostic window: for a calibration, a tool and six joint positions typed by the user it asks the robot
// interface for the deflection data exactly as a controller would, then shows the tool centre point, the gravity
// moment in each of the first six moving joints and their moment polarity bits. It saves nothing; the deflection
// service itself makes the calibration active and leaves its deflected state in the model.
#include "qorcore/math/Vector.h"

#include <QDialog>
#include <array>
#include <functional>

class QorDataExchange;
class QLabel;
class QPushButton;
class RobInterface;
class ZKCalibration;

class DTestJointMoments : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 159;
    static constexpr int IDC_REFRESH = 3;
    static constexpr int IDC_AXIS0 = 1162;
    static constexpr int IDC_AXIS1 = 1026; // Axes 1 to 5 are 1026 to 1030.
    static constexpr int IDC_MOMENT0 = 1031; // Row i: 1031 + 3i (X), 1032 + 3i (Y), 1033 + 3i (Z).
    static constexpr int IDC_POLARITY0 = 1156; // Polarities 0 to 5 are 1156 to 1161.
    static constexpr int IDC_EXIT = 1163;
    static constexpr int IDC_CAL_ID = 1164;
    static constexpr int IDC_TOOL_NO = 1165;
    static constexpr int IDC_TCP = 1166;
    static constexpr int kAxes = 6;

    // Runs body with the active calibration under the calibration lock; false when there is none.
    using ActiveCalAccess = std::function<bool(const std::function<void(ZKCalibration&)>&)>;

    DTestJointMoments(RobInterface& ri, ActiveCalAccess withActiveCal, QWidget* parent = nullptr);

    int m_calId = 0;
    int m_toolNo = 0;
    std::array<double, kAxes> m_axis{};
    std::array<Vector, kAxes> m_moment{};
    std::array<int, kAxes> m_polarity{};

    static int AxisControlId(int axis) { return axis == 0 ? IDC_AXIS0 : IDC_AXIS1 + axis - 1; }
    static int MomentControlId(int row, int component) { return IDC_MOMENT0 + 3 * row + component; }

    // Reads the controls, asks for the deflection data and shows the result; false (nothing asked, the fields
    // as they were) when a control holds no valid number.
    bool OnBnClickedRefresh();
    bool UpdateData(bool save);

    // The TCP line, without a closing brace.
    static QString TcpText(const Vector& t, const Vector& r);

    QLabel* TcpLabel() const { return m_tcp; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QPushButton* ExitButton() const { return m_exit; }

    // Enter and Escape leave the dialog open: only Exit closes it.
    void accept() override {}
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DoDataExchange(QorDataExchange& dx);

    RobInterface& ri;
    ActiveCalAccess m_withActiveCal;
    QLabel* m_tcp = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_exit = nullptr;
    bool m_initialised = false;
};
