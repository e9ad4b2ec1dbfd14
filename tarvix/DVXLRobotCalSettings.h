#pragma once
// Edits a calibration's solver settings, the gravity direction of its model and its acceptance criteria. Nothing
// reaches the calibration or the caller's gravity vector before OK; "Set Defaults" only refills the fields. The
// caller copies the orientation weight into the calibration and the gravity vector into the model after OK.
#include "qorcore/math/Vector.h"

#include <QDialog>
#include <memory>

class OptimizationParameters;
class QorDataExchange;
class ZKCalibration;

class DVXLRobotCalSettings : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 155;
    enum ControlId : int {
        IDC_SET_DEFAULTS = 3,
        IDC_ORIENTATION_WEIGHT = 1025,
        IDC_MAX_ITERATIONS = 1137,
        IDC_POS_TOLERANCE = 1138,
        IDC_ANG_TOLERANCE = 1139,
        IDC_POS_DELTA = 1140,
        IDC_ANG_DELTA = 1141,
        IDC_DAMPING = 1142,
        IDC_DISTANCE_WEIGHT = 1143,
        IDC_OUTLIERS = 1144,
        IDC_ACCEPT_MAX = 1145,
        IDC_ACCEPT_AVG = 1146,
        IDC_ANG_WEIGHT = 1147,
        IDC_PERTURB_GAIN = 1148,
        IDC_MIN_PERTURB_GAIN = 1149,
        IDC_GRAVITY_X = 1155,
        IDC_GRAVITY_Y = 1156,
        IDC_GRAVITY_Z = 1157,
    };
    // A gravity vector shorter than this has no direction; the default direction is taken instead.
    static constexpr double kShortestGravity = 0.001;

    DVXLRobotCalSettings(ZKCalibration& calib, Vector& gravity, QWidget* parent = nullptr);
    ~DVXLRobotCalSettings() override;

    // The whole edit as the calibration's owner runs it: the dialog on the calibration's orientation weight and
    // its model's gravity, both copied back on OK. True on OK. Callers hold the calibration lock.
    static bool Edit(ZKCalibration& calib, QWidget* parent = nullptr);

    // Set by the caller before the dialog runs (the calibration's), read after OK.
    double m_orientationWeight = 0.1;

    // Controls to fields (save) or fields to controls; false when a value is not a number or out of its range
    // (the message has been shown and the focus is on that control).
    bool UpdateData(bool save);
    void OnOK();
    void OnBnClickedSetDefaults();

    const OptimizationParameters& EditedParameters() const { return *m_optimizationParameters; }
    const Vector& EditedGravity() const { return m_editedGravity; }

public slots:
    void accept() override { OnOK(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DoDataExchange(QorDataExchange& dx);

    ZKCalibration& m_calibration;
    std::unique_ptr<OptimizationParameters> m_optimizationParameters;
    // The caller's vector changes only at OK, so a Cancel after a refused OK leaves it as it was.
    Vector& m_gravity;
    Vector m_editedGravity;
    int m_outliersToDelete;
    double m_acceptanceTolMax;
    double m_acceptanceTolAvg;
    bool m_initialised = false;
};
