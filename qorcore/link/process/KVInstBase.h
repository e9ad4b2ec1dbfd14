#pragma once
// The process base of an instrument interface: the one object per process that keeps the interface's settings
// file, logs on to the measuring host over a heartbeat connection and the packet link, hands each host packet to
// one virtual handler per message class, answers measurement-plan steps with MPResult packets and offers the
// requests an interface makes of the host. A concrete interface derives from it and overrides only the handlers
// it supports: every handler has a base behaviour.
//
// Everything runs on the thread that owns the object; its event loop delivers packets and heartbeat loss. When
// the host goes away the process ends: the object asks the application to quit and remembers that it did, so a
// caller that has not started the event loop yet (log-on runs before it) can see it too.
#include "qorcore/link/process/KVInstDocking.h"
#include "qorcore/link/process/KVInstState.h"
#include "qorcore/link/process/KVInstUDPBlaster.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/link/services/TTS_Client.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class KVIBHeartbeat;
class KVIPAlignmentProjector;
class KVIPBeamRecovery;
class KVIPCloudViewControl;
class KVIPCollectionList;
class KVIPConstructMirrorFromPlane;
class KVIPContainerList;
class KVIPContextSensitiveMeasurement;
class KVIPCribSheet;
class KVIPDMSMeasure;
class KVIPFlags;
class KVIPGeom;
class KVIPGeomArray;
class KVIPGroupTarget;
class KVIPHitMeasureButton;
class KVIPInstBaseAndWorking;
class KVIPInstConfigurationControl;
class KVIPJumpKVInstrument;
class KVIPLRHardwareConnect;
class KVIPLRHardwareDisconnect;
class KVIPLRSelfTest;
class KVIPLRSelfTestFlipTest;
class KVIPLRSelfTestLOSep;
class KVIPLRSelfTestLinearization;
class KVIPLRSetRedLaserIntensity;
class KVIPLRVerifyHardwareConnectionRequest;
class KVIPMeasBatchVectors;
class KVIPMeasData;
class KVIPMeasGroup;
class KVIPMeasRequest;
class KVIPMeasureSinglePointHere;
class KVIPMeasureSinglePointThere;
class KVIPMeasureSpecifiedGeometry;
class KVIPMeasurement;
class KVIPOffsetAzimuthMeasurements;
class KVIPOpCheck;
class KVIPPointGroup;
class KVIPProjector;
class KVIPProjectorCAL;
class KVIPRequestPoint;
class KVIPScanPerimeter;
class KVIPSetMeasMode;
class KVIPSignOn;
class KVIPTargetingStatus;
class KVIPTemperature;
class KVIPUserInteractionMode;
class KVIPWeatherWrap;
class KVIPWindowPos;
class KVIPWindowState;
class KVIPWindowCommand;
class KVIRCAction;
class KVIRCAttributes;
class KVIRCBusy;
class KVIRCInitialization;
class KVIRCMeasure;
class KVIRCNaming;
class KVIRCPacket;
class KVIRCStatus;
class KVIRCVisibility;
class KVPPMachineCommand;

class KVInstBase : public CObject, public KVInstUDPBlasterOwner
{
    DECLARE_DYNAMIC(KVInstBase)
public:
    static constexpr BYTE kSettingsVersion = 4;

    KVInstBase();
    ~KVInstBase() override;
    KVInstBase(const KVInstBase&) = delete;
    KVInstBase& operator=(const KVInstBase&) = delete;

    // The settings file's stored form.
    void Serialize(CArchive& ar) override;

    // The interface of the running application, or null.
    static KVInstBase* GetKVIB();

    // ---- Overridable behaviour, in the order the interface's hooks are laid out ----
    // The log-on dialog: fills the host address and port and returns non-zero, or 0 when cancelled.
    virtual int PopLogonDialog();
    virtual int ConnectToHardware();
    virtual int DisconnectFromHardware();
    virtual void OnInstToWorkingChanged();
    virtual int SetMeasurementMode(const QString& modeName, QString& message);
    virtual int OpCheck(const QString& name);
    virtual void ApplyCribSheet(KVIPCribSheet& sheet);
    virtual void OnKVIPMeasurement(KVIPMeasurement& packet);
    virtual void OnKVIPMeasData(KVIPMeasData& packet);
    virtual void OnKVIPFlags(KVIPFlags& packet);
    virtual void OnKVIPGroupTarget(KVIPGroupTarget& packet);
    virtual void OnKVIPInstConfigurationControl(KVIPInstConfigurationControl& packet);
    virtual void OnKVIPDMSMeasure(KVIPDMSMeasure& packet);
    virtual void OnKVIPWindowPos(KVIPWindowPos& packet);
    virtual void OnKVIPWindowState(KVIPWindowState& packet);
    virtual void OnKVIPMeasRequest(KVIPMeasRequest& packet);
    virtual void OnKVIPGeom(KVIPGeom& packet);
    virtual void OnKVIPGeomArray(KVIPGeomArray& packet);
    virtual void OnKVIPScanPerimeter(KVIPScanPerimeter& packet);
    virtual void OnKVIPRequestPoint(KVIPRequestPoint& packet);
    virtual void OnKVIPMeasGroup(KVIPMeasGroup& packet);
    virtual void OnKVIPCloudViewControl(KVIPCloudViewControl& packet);
    virtual void OnKVPPMachineCommand(KVPPMachineCommand& packet);
    virtual void OnKVIPAlignmentProjector(KVIPAlignmentProjector& packet);
    virtual void OnKVIPBeamRecovery(KVIPBeamRecovery& packet);
    virtual void OnKVIPHitMeasureButton(KVIPHitMeasureButton& packet);
    virtual void OnKVIPMeasureSinglePointHere(KVIPMeasureSinglePointHere& packet);
    virtual void OnKVIPMeasureSinglePointThere(KVIPMeasureSinglePointThere& packet);
    virtual void OnKVIPTemperature(KVIPTemperature& packet);
    virtual void OnKVIPWeatherWrap(KVIPWeatherWrap& packet);
    virtual void OnKVIPTargetingStatus(KVIPTargetingStatus& packet);
    virtual void OnKVIPPointGroup(KVIPPointGroup& packet);
    virtual void OnKVIPMeasBatchVectors(KVIPMeasBatchVectors& packet);
    virtual void OnKVIPMeasureSpecifiedGeometry(KVIPMeasureSpecifiedGeometry& packet);
    virtual void OnKVIPConstructMirrorFromPlane(KVIPConstructMirrorFromPlane& packet);
    virtual void OnKVIPProjector(KVIPProjector& packet);
    virtual void OnKVIPProjectorCAL(KVIPProjectorCAL& packet);
    virtual void OnKVIPInfo(KVIPInfo& packet);
    virtual void OnKVIPContextSensitiveMeasurement(KVIPContextSensitiveMeasurement& packet);
    virtual void OnKVIPOffsetAzimuthMeasurements(KVIPOffsetAzimuthMeasurements& packet);
    // Any object the dispatch has no row for, the header of a batch included.
    virtual void OnNonStandardPacket(CObject& object);
    virtual void OnKVIPInstBaseAndWorking(KVIPInstBaseAndWorking& packet);
    virtual void OnKVIPSignOn(KVIPSignOn& packet);
    virtual void OnKVIPContainerList(KVIPContainerList& packet);
    virtual void OnKVIPCollectionList(KVIPCollectionList& packet);
    virtual void OnKVIPSetMeasMode(KVIPSetMeasMode& packet);
    virtual void OnMPResult(MPResult& packet);
    virtual void OnKVIPOpCheck(KVIPOpCheck& packet);
    virtual void OnHeartbeatStopped();
    virtual void OnKVIPLRHardwareConnect(KVIPLRHardwareConnect& packet);
    virtual void OnKVIPLRHardwareDisconnect(KVIPLRHardwareDisconnect& packet);
    virtual void OnKVIPLRVerifyHardwareConnectionRequest(KVIPLRVerifyHardwareConnectionRequest& packet);
    virtual void OnKVIPLRSetRedLaserIntensity(KVIPLRSetRedLaserIntensity& packet);
    virtual void OnKVIPLRSelfTest(KVIPLRSelfTest& packet);
    virtual void OnKVIPLRSelfTestLinearization(KVIPLRSelfTestLinearization& packet);
    virtual void OnKVIPLRSelfTestFlipTest(KVIPLRSelfTestFlipTest& packet);
    virtual void OnKVIPLRSelfTestLOSep(KVIPLRSelfTestLOSep& packet);
    // Remote control: what the interface offers the host's toolbar, and what it shows.
    virtual void GetInterfaceRemoteControlCapabilities(int& first, int& second);
    virtual void GetInterfaceCollectionGroupTarget(QString& collection, QString& group, QString& target);
    virtual void ApplyInterfaceVisibility(bool visible);
    virtual void OnKVIRCStatus(KVIRCStatus& packet);
    virtual void OnKVIRCMeasure(KVIRCMeasure& packet);
    virtual void OnKVIRCAction(KVIRCAction& packet);
    virtual void OnKVIRCVisibility(KVIRCVisibility& packet);
    virtual void OnKVIRCAttributes(KVIRCAttributes& packet);
    // A remote-control packet of a kind the dispatch does not name.
    virtual void OnKVIRCPacket(KVIRCPacket& packet);
    // A message box with an OK button; the number is for derived interfaces.
    virtual void StatusMsg(const QString& text, int code);
    virtual void CheckSpeechSettings();
    // Logs on to the host; 1 on success, 0 when the process ends instead.
    virtual int Logon();
    virtual int DoInitInstanceStuff(bool firstStart);
    virtual int ActivateInstQuickSock();
    // 0 when the settings file was incompatible and the process ends.
    virtual int LoadSettings(bool firstStart);
    virtual void SaveSettings();

    // ---- Start-up and connection ----
    void LocateDirectories();
    // The folder named by the host's settings under that value, with a trailing separator.
    bool FindKVDir(const QString& valueName, QString& folder) const;
    // The host program's path as its settings record it.
    bool FindKVExe(QString& path) const;
    int ConnectToKV();
    int DisconnectFromKV();
    bool IsConnectedToKV() const { return m_link.connected != 0; }
    static QString AddDecode(int error);

    // ---- Measurement-plan results ----
    void ProcessCompleted(int status);
    void SignalInterfaceReady();
    void SignalInterfaceFailed();
    bool IsResultPending() const { return m_resultPending != 0; }

    // ---- Handlers the dispatch calls that derived interfaces do not replace ----
    void HandleKVIPSignOn(KVIPSignOn& packet);
    void OnKVIPInfoPrivate(KVIPInfo& packet);
    void OnKVIPUserInteractionMode(KVIPUserInteractionMode& packet);
    void OnKVIPCribSheet(KVIPCribSheet& packet);
    void OnKVIPJumpKVInstrument(KVIPJumpKVInstrument& packet);
    // The host frame's window commands go to the dock.
    void OnKVIPWindowCommand(KVIPWindowCommand& packet);

    // ---- Host requests ----
    bool RequestKVConnectionJump(const QString& address, int port);
    bool OnHardwareConnected(const QString& name, const QStringList& items);
    bool SendAutoMeasFailedMsg();
    bool RequestContextSensitiveMeasurementNotification(bool notify);
    bool RequestLastContextSensitiveGeometry(bool flag);
    bool RemoveLastMeasurementInKV(bool flag);
    bool InitiateInstrumentJumpFromInterface(quint64 instrumentId, const Transform& frame, bool flag);
    bool SelectInstrumentInKV(quint64& instrumentId, qint16& instrumentIndex);
    int LockContainer(const QString& containerName, QString& text, int* result = nullptr);
    bool UnLockContainer();
    std::unique_ptr<KVIPCollectionList> GetCollectionList(double timeoutSeconds);
    std::unique_ptr<KVIPContainerList> GetContainerList(double timeoutSeconds);
    bool SendKVIRCPacket(const KVIRCPacket& packet);
    // A window command for the host's main frame, naming a native window of this process.
    bool SendWindowCommand(quint32 command, qint32 window);

    // ---- Measurement hand-shake of a crib sheet ----
    bool OnMeasurementInitiated(const QString& collection, const QString& group, const QString& target,
                                const QString& modeName);
    bool IsCribSheetMeasPending() const { return m_crib.IsPending(); }
    void OnMeasurementDone(int status);

    // ---- Remote control ----
    void OnKVIRCInitialization(KVIRCInitialization& packet);
    void SetInterfaceBusy(bool busy);
    void OnKVIRCBusy(KVIRCBusy& packet);
    void OnCGTargetNameChanged();
    void OnKVIRCNaming(KVIRCNaming& packet);
    void OnToolbarActivationButtonPressed();
    void OnInstrumentInterfaceInitDialogCompleted();
    bool IsInterfaceVisible() const { return m_remote.interfaceVisible; }
    bool IsKVToolbarVisible() const { return m_remote.kvToolbarVisible != 0; }
    bool IsInterfaceBusy() const { return m_remote.interfaceBusy; }
    bool IsConnectionJumpPending() const { return m_remote.connectionJump; }

    // ---- Accessors ----
    double GetInstrumentScaleFactor() const { return m_identity.scaleFactor; }
    int GetInstrumentArrayIndex() const { return m_identity.arrayIndex; }
    const QString& GetInstrumentCollection() const { return m_identity.collection; }
    const QString& GetInstrumentFullName() const { return m_identity.fullName; }
    const QString& GetInstrumentName() const { return m_identity.name; }
    KVInstDocking& GetDockWrapper() { return *m_dock; }
    // Puts a windowed program's dock in place of the windowless one; the wish to dock read from the settings so
    // far carries over.
    void SetDockWrapper(std::unique_ptr<KVInstDocking> dock);
    KVIPInfo GetKVIPInfo();
    SignificantDigits GetDig();
    // Safe from any thread; 1 when an info packet has arrived.
    int GetLatestInfoPacket(KVIPInfo& info);
    int GetKVInteractionMode() const;
    int GetInstrumentType() const { return m_identity.type; }
    void SetInstrumentType(int type) { m_identity.type = type; }
    int IsHardwareConnected() const { return m_identity.hardwareConnected; }
    Transform GetInstToWorkingTransform() const override { return m_identity.instToWorking; }
    Transform GetInstToWorldTransform() const override { return m_identity.instToWorld; }
    void SetLengthScale(double scale) { m_identity.lengthScale = scale; }

    // UDP point streaming through the owned blaster.
    bool Blast3dUDPData(const Vector& point, double lengthScale, double timeSeconds);
    bool Blast6dUDPData(const Transform& frame, double translationScale, double rotationScale, double timeSeconds);
    bool BlastUDPProperties();
    KVInstUDPBlaster& GetUDPBlaster() { return m_blaster; }

    // Link parts and addresses.
    KVIBQuickSock& GetQuickSock() { return m_link.quickSock; }
    CmdLineSocket& GetCmdLine() { return m_link.cmdLine; }
    void SetHostAddress(const QString& address, int port);
    const QString& GetHostAddress() const { return m_link.hostAddress; }
    int GetHostPort() const { return m_link.hostPort; }
    void SetClientName(const QString& name) { m_link.clientName = name; }
    const QString& GetClientName() const { return m_link.clientName; }
    // How long the heartbeat connection may take (5000 ms by default).
    void SetConnectTimeout(int ms) { m_link.connectTimeoutMs = ms; }

    // Folders (each with a trailing separator) and the settings file.
    const QString& GetProgramFolder() const { return m_folders.program; }
    const QString& GetDataFilesFolder() const { return m_folders.dataFiles; }
    const QString& GetPersistenceFolder() const { return m_folders.persistence; }
    void SetPersistenceFolder(const QString& folder);
    QString GetSettingsPath() const { return m_folders.SettingsPath(); }
    // The profile the host's folder settings are read from; empty: the user's profile of the host program.
    void SetHostProfileFile(const QString& path) { m_folders.hostProfileFile = path; }

    // The process is ending: the application was asked to quit.
    bool IsQuitRequested() const { return m_quitRequested.load(); }

    // From the heartbeat socket, once its connection has closed.
    void HeartbeatClosed(KVIBHeartbeat* socket);
    // From the packet socket, for an object no request was waiting for: a late answer the host owed settles that
    // debt.
    void OnUnawaitedPacket(const CObject& object);

protected:
    // Ends the process the way a library may: ask the application's loops to exit and remember it.
    void RequestQuit();
    void ShowMessage(const QString& text, unsigned type = 0);
    // One packet to the host over the packet socket.
    bool SendToHost(const CObject& packet);
    // Waits for the host's answer of that class unless the process is ending. The host's answers carry nothing
    // that names their request, so a request that timed out leaves its answer owed: when that answer comes while
    // the next request of its class waits, it is passed over for the one that follows.
    std::unique_ptr<CObject> WaitForHost(const CRuntimeClass* cls, double timeoutSeconds, int showProgress);
    void ReplaceHeartbeat();

private:
    KVInstHostConnection m_link;
    KVInstIdentity m_identity;
    // The measurement-plan step the host is waiting on.
    MPResult m_mpResult;
    int m_resultPending = 0;
    KVInstCribHandshake m_crib;
    KVInstInfoStore m_info;
    std::unique_ptr<KVIPUserInteractionMode> m_interactionMode;
    KVInstOwedAnswers m_owedAnswers;
    KVInstRemoteControl m_remote;
    KVInstFolders m_folders;
    std::unique_ptr<KVInstDocking> m_dock;
    KVInstUDPBlaster m_blaster;
    TTS_Client m_speech;
    std::atomic<bool> m_quitRequested{ false };
};
