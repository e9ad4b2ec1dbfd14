#pragma once
// The main dialog's services from the application object: its context file, its robot interface and its
// calibration map under the calibration lock, its developer switches and its log.
#include "tarvix/TarvixDlgServices.h"

class CTarvixApp;

class TarvixAppServices : public TarvixDlgServices
{
public:
    explicit TarvixAppServices(CTarvixApp& app) : m_app(app) {}

    void SetMainWindow(MessageWindow* window) override;
    void SetRobotStatusHandler(std::function<void(const QString&)> handler) override;
    bool LoadContext() override;
    bool SaveContext() override;
    bool ConnectRobot(QStringList& robotSysInfo, bool promptUser) override;
    void DisconnectRobot() override;
    bool IsRobotLinkUp() override;
    bool ConnectInstrument(QStringList& robotSysInfo) override;
    void SolutionComplete(bool success) override;
    void CalibrationMeasurementComplete(bool success) override;
    bool RunCalibration() override;
    void StartSolveThreadFromZeroOffsets() override;
    bool WithActiveCal(const std::function<void(ZKCalibration&)>& body) override;
    void OpenDocument(const QString& path) override;
    QString DataFolder() override;
    bool LoadContextFrom(const QString& path) override;
    bool SaveContextAs(const QString& path) override;
    ZKCalDataMap* CalDataMap() override;
    CriticalSectionWrapper& CalLock() override;
    RobInterface* RobotInterface() override;
    bool IsDevFlagSet(const QString& name) override;
    void LogInfo(const QString& text) override;

private:
    CTarvixApp& m_app;
};
