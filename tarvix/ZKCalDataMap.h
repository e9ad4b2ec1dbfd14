#pragma once
// Every calibration the application knows, by calibration id, with the active one (the calibration the robot
// controller works on, the solve thread solves and the dialogs show), the robot type of the context, a saved copy
// of the active calibration to fall back to when the controller aborts, and the default calibration that new
// calibrations start from. The whole map is the context file's content.
//
// The map has no lock of its own: callers hold the application's calibration lock.
#include "platform/CObject.h"
#include "tarvix/ZKCalibration.h"

#include <map>
#include <memory>

class ZKCalDataMap : public CObject
{
    DECLARE_SERIAL(ZKCalDataMap)

public:
    using Calibrations = std::map<quint16, std::unique_ptr<ZKCalibration>>;

    ZKCalDataMap() = default;
    ZKCalDataMap(const ZKCalDataMap& other);
    ~ZKCalDataMap() override;
    // Copies every calibration, the robot type and the saved copy; the active calibration is the copy of the
    // other's active one (or made by ActiveCal when the other has none).
    ZKCalDataMap& operator=(const ZKCalDataMap& other);
    // Takes the other's calibrations, robot type, saved copy, active calibration and the default it was read with;
    // the other is left empty.
    void Swap(ZKCalDataMap& other);
    // Swap, then the default calibration the other map was read with (if any) becomes the process's default: the
    // single step by which a context read and checked to the end comes into use.
    void Adopt(ZKCalDataMap& loaded);

    // The active calibration; when none is active, a copy of the default calibration becomes active, filed under
    // the default's id (replacing a calibration of that id).
    ZKCalibration& ActiveCal();
    bool HasActiveCal() const { return m_pActiveCal != nullptr; }
    // Makes the calibration of that id active when it is in the map; otherwise the active one stays.
    bool SetActiveCal(int calId);
    // The calibration filed under that id. An entry whose own id differs from its key is removed. Ids outside
    // 0-65535 name no calibration.
    bool GetCalData(int calId, ZKCalibration*& calData);
    // Files the calibration under its own id, deleting one of that id; a replaced active calibration hands the
    // active role to its replacement.
    void AddCalData(std::unique_ptr<ZKCalibration> calData);
    void CopyCalData(const ZKCalibration& calData);
    void DeleteCal(int calId);
    int GetCount() const { return int(m_calibrations.size()); }
    // In ascending id, the order in which they are stored.
    const Calibrations& GetCalibrations() const { return m_calibrations; }

    // The controller's calibration life cycle. OpenCalibration of an id not in the map starts it as a copy of the
    // active calibration that is not valid; the id must lie in 0-65535 (false otherwise, nothing changes).
    bool OpenCalibration(int calId);
    void ClearCalibration(int calId);
    // calStatus -1 aborts: the copy saved at the opening comes back. Any other status closes successfully.
    void CloseCalibration(int calId, int calStatus);
    void SaveCalibration();
    void RestoreCalibration();

    // The default model from a model file, passed to the active calibration (which is no longer valid). A file
    // that cannot be read changes nothing and gives false; error (when given) receives the reason.
    bool LoadManipulator(const QString& pathName, QString* error = nullptr);
    bool SaveManipulator(const QString& pathName);

    void Clear();

    // Version 1. Loading reads into a separate map and takes it over only when the whole stream was read, so a
    // damaged stream leaves this map as it was. The stream's default calibration is held back for Adopt, so that
    // a stream refused after it was read changes no default either.
    void Serialize(CArchive& ar) override;

    // The template of new calibrations, one per process, with the engine's default model.
    static ZKCalibration& DefaultCal();

    qint32 m_robotType = 2;
    ZKCalibration m_savedCal;

private:
    void LoadFrom(CArchive& ar);
    void StoreTo(CArchive& ar);

    Calibrations m_calibrations;
    ZKCalibration* m_pActiveCal = nullptr;
    // The default calibration read with the map, until Adopt installs it.
    std::unique_ptr<ZKCalibration> m_loadedDefault;
};
