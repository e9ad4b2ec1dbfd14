/*
 * Runs the instrument side of the link to the host: settings, log-on, the end of the session and
 * default answers to host packets. DoInitInstanceStuff finds the folders and loads the settings;
 * Logon then connects the heartbeat, the hardware and the packet socket, in that order. The
 * heartbeat supplies the addresses the packet socket listens to and answers at, so it must be
 * connected first. A lost heartbeat ends in RequestQuit. Packet handlers share one pending
 * measurement-plan result, which ProcessCompleted answers at most once.
 */
#include "qorcore/link/process/KVInstBase.h"

#include "qorcore/link/transport/HeartbeatConnect.h"
#include "qorcore/link/process/KVIBHeartbeat.h"
#include "qorcore/link/process/KVIBWinApp.h"
#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPInstBaseAndWorking.h"
#include "qorcore/link/messages/KVIPMeasureCommands.h"
#include "qorcore/link/messages/KVIPOpCheck.h"
#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIPUserInteractionMode.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/messages/KVIPWindowPos.h"
#include "qorcore/link/messages/KVIPWindowCommand.h"
#include "qorcore/link/messages/KVIPWindowState.h"
#include "qorcore/link/transport/QuickSockListen.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/foundation/StringHelper.h"

#include "platform/Exceptions.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QWindow>

IMPLEMENT_DYNAMIC(KVInstBase, CObject)

namespace {
// Makes folder names ready for appending a file name: "C:/Data" becomes "C:/Data/". An empty name
// stays empty, since adding a slash would turn it into the root folder.
QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Null both when no application object exists and when it has no window, so callers must check.
QWindow* mainWindow()
{
    KVIBWinApp* app = KVIBWinApp::Current();
    return app ? app->GetMainWindow() : nullptr;
}
} // namespace

KVInstBase::KVInstBase()
    : m_link(this), m_interactionMode(std::make_unique<KVIPUserInteractionMode>()),
      m_dock(std::make_unique<KVInstDockState>())
{
    m_blaster.SetOwner(this);
}

KVInstBase::~KVInstBase()
{
    // A docked window undocks as its dock goes and tells the host over the link: the link must still be whole.
    m_dock.reset();
}

// Asks the application object on each call, so the answer can be null before it is made or after
// it is gone.
KVInstBase* KVInstBase::GetKVIB()
{
    KVIBWinApp* app = KVIBWinApp::Current();
    return app ? app->GetKVIB() : nullptr;
}

// ---- Settings file ----

void KVInstBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Storing writes the newest layout. A new field goes at the end here and behind a new
        // version test in the reading part, so that older files still load.
        ar << BYTE(kSettingsVersion);
        ar << m_link.clientName << m_link.hostAddress << m_link.hostText;
        // Holds the place of a string that readers of version 1 and up read and discard; without
        // it the docking flag would be read from the wrong position.
        ar << QString();
        // The present docked state is saved, but on reading it becomes a wish to dock, because
        // there is no host window yet at that time.
        ar << qint32(m_dock->IsDocked() ? 1 : 0);
        m_blaster.Serialize(ar);
        ar << qint32(m_remote.kvToolbarVisible);
        return;
    }
    BYTE version = 0;
    ar >> version;
    // A newer layout is refused before any field is read, as its contents cannot be known here.
    if (version > kSettingsVersion)
        AfxThrowArchiveException(CArchiveException::badSchema);
    // Read into locals and assigned at the end, so an archive exception part way leaves the link's
    // names and address unchanged.
    QString client, host, hostText;
    ar >> client >> host >> hostText;
    // Each test adds what that version brought. A version 2 file gives three strings, the
    // discarded string and the docking flag, while the blaster and the toolbar setting keep their
    // present values.
    if (version >= 1) {
        QString unused;
        ar >> unused;
    }
    if (version >= 2) {
        qint32 docked = 0;
        ar >> docked;
        m_dock->SetShouldDockInterface(docked);
    }
    if (version >= 3)
        m_blaster.Serialize(ar);
    if (version >= 4) {
        qint32 toolbar = 1;
        ar >> toolbar;
        m_remote.kvToolbarVisible = toolbar;
    }
    m_link.clientName = client;
    m_link.hostAddress = host;
    m_link.hostText = hostText;
}

// The folders come first, because locating them settles where persistent files live before the
// settings are read. The result is 1 even for a rejected settings file; LoadSettings has then
// already queued the quit.
int KVInstBase::DoInitInstanceStuff(bool firstStart)
{
    LocateDirectories();
    LoadSettings(firstStart);
    CheckSpeechSettings();
    return 1;
}

void KVInstBase::LocateDirectories()
{
    // The program folder stands in for both other folders until the host's profile names better
    // ones.
    m_folders.program = withSeparator(QCoreApplication::applicationDirPath());
    m_folders.dataFiles = m_folders.program;
    m_folders.persistence = m_folders.program;
    QString folder;
    // FindKVDir writes to folder only when it succeeds, so the defaults survive an absent entry.
    if (FindKVDir(QStringLiteral("Data Files"), folder))
        m_folders.dataFiles = folder;
    if (FindKVDir(QStringLiteral("Persistence"), folder))
        m_folders.persistence = folder;
    // Only an interface that lives in the host's own program folder keeps its settings with the host's.
    QString exe;
    if (FindKVExe(exe)) {
        QString exeFolder = withSeparator(QFileInfo(exe).path());
        // A 64-bit host sits one level below its program folder, so "C:/Host/x64/" is compared as
        // "C:/Host/". An interface in "C:/Inst/" then keeps its settings there, whatever the
        // profile said.
        exeFolder.remove(QStringLiteral("x64/"));
        if (!StringHelper::ComparePaths(exeFolder, m_folders.program))
            m_folders.persistence = m_folders.program;
    }
}

// The value is looked up below the Directories group of the host's profile. An empty or absent
// entry returns false and leaves folder untouched.
bool KVInstBase::FindKVDir(const QString& valueName, QString& folder) const
{
    const QString value = m_folders.OpenHostProfile()->value(QStringLiteral("Directories/") + valueName).toString();
    if (value.isEmpty())
        return false;
    folder = withSeparator(value);
    return true;
}

// Unlike FindKVDir, this overwrites path even when it returns false.
bool KVInstBase::FindKVExe(QString& path) const
{
    path = m_folders.OpenHostProfile()->value(QStringLiteral("Log/EXE Path")).toString();
    return !path.isEmpty();
}

// Takes ownership of the new dock; null brings back the plain state object, so m_dock is never
// null afterwards. The docking wish is carried over before the old dock is destroyed, so a wish
// loaded from the settings file outlives the change.
void KVInstBase::SetDockWrapper(std::unique_ptr<KVInstDocking> dock)
{
    if (!dock)
        dock = std::make_unique<KVInstDockState>();
    dock->SetShouldDockInterface(m_dock->ShouldDock());
    m_dock = std::move(dock);
}

void KVInstBase::SetPersistenceFolder(const QString& folder)
{
    m_folders.persistence = withSeparator(folder);
}

// Returns 1 to carry on and 0 when the program is to end. A read result of 0 means defaults are in
// use, 2 an incompatible file; other results count as loaded.
int KVInstBase::LoadSettings(bool firstStart)
{
    const QString path = GetSettingsPath();
    const int read = QorSerialize::ReadUsingSerialize(path, this);
    if (read == 0) {
        if (firstStart)
            ShowMessage(QorLang[QStringLiteral("Program defaults restored and settings file created.")],
                        Prompt::MB_ICONINFORMATION);
        // The language is loaded after the settings attempt on both paths that carry on, but not
        // on the one that quits.
        QorLang.LoadLanguage();
        return 1;
    }
    if (read == 2) {
        QString renamed;
        QorSerialize::MakeUniquePath(path, renamed);
        // Moving the file aside clears the settings path, so the next start falls back to defaults
        // while the old contents remain. With no new name, an unchanged name or a failed rename,
        // the file is deleted instead.
        if (!renamed.isEmpty() && renamed != path && QFile::rename(path, renamed)) {
            ShowMessage(QorFormat(QStringLiteral("Settings file not compatible with this version.  File renamed "
                                                 "to:\n%s\nWhen you restart the program, default settings will "
                                                 "be restored."),
                                  renamed),
                        Prompt::MB_ICONERROR);
        } else {
            QFile::remove(path);
            ShowMessage(QorLang[QStringLiteral("Settings file not compatible with this version.  File deleted.")],
                        Prompt::MB_ICONERROR);
        }
        RequestQuit();
        return 0;
    }
    QorLang.LoadLanguage();
    return 1;
}

// A failed settings file is reported but does not stop the rest: missing language entries and the
// speech settings are saved either way. Results other than 0 and 2 pass without a message.
void KVInstBase::SaveSettings()
{
    const int written = QorSerialize::WriteUsingSerialize(GetSettingsPath(), *this);
    if (written == 0)
        ShowMessage(QorLang[QStringLiteral("Could not open settings file for writing.")]);
    else if (written == 2)
        ShowMessage(QorLang[QStringLiteral("Error writing settings file.")]);
    QorLang.SaveMissingIfNeeded();
    m_speech.WriteRegistry();
}

void KVInstBase::CheckSpeechSettings()
{
    m_speech.ReadRegistry();
}

// ---- Log-on and connection ----

void KVInstBase::SetHostAddress(const QString& address, int port)
{
    m_link.hostAddress = address;
    m_link.hostPort = port;
}

int KVInstBase::Logon()
{
    // A log-on starts a new session: an end asked for by an earlier one no longer stands.
    m_quitRequested.store(false);
    // A failed connection returns to the top, where the user may enter another address. The loop
    // ends by success, by a refused dialog or by a packet socket that cannot start; the last two
    // request a quit and return 0.
    for (;;) {
        if (m_link.cmdLine.m_addressGiven) {
            // A command-line address is tried once; after that the user is asked.
            m_link.cmdLine.m_addressGiven = 0;
            SetHostAddress(m_link.cmdLine.m_hostAddress, m_link.cmdLine.m_hostPort);
        } else if (!PopLogonDialog()) {
            break;
        }
        if (ConnectToKV()) {
            // The answer is not used, so hardware that fails to connect does not end the log-on.
            ConnectToHardware();
            if (ActivateInstQuickSock())
                return 1;
            ShowMessage(QorLang[QStringLiteral("Could not connect socket to Meridex.")]);
            break;
        }
        ShowMessage(QorLang[QStringLiteral("Could not connect to Meridex.")]);
    }
    RequestQuit();
    return 0;
}

int KVInstBase::ConnectToKV()
{
    m_link.connected = 0;
    // A socket object can always be made here, so the connection is where errors show.
    if (m_link.heartbeat->state() != QAbstractSocket::UnconnectedState)
        ReplaceHeartbeat();
    KVIBHeartbeat& hb = *m_link.heartbeat;
    int error = 0;
    if (!ConnectHeartbeat(hb, m_link.hostAddress, quint32(m_link.hostPort), m_link.connectTimeoutMs, error)) {
        // The message is built while the failed heartbeat still exists; DisconnectFromKV then
        // replaces it, after which hb must not be used.
        ShowMessage(HeartbeatConnectionErrorText(hb, error, m_link.hostAddress, quint32(m_link.hostPort)));
        DisconnectFromKV();
        return 0;
    }
    m_link.quickSock.SetDestination(m_link.hostAddress, quint32(m_link.hostPort));
    // The host commands this process (it may even send it to another host), so only the machine the heartbeat
    // reached is heard; packets from anywhere else are refused before they are read.
    LinkSettings settings = m_link.quickSock.GetLinkSettings();
    // Taken from the live connection rather than from hostAddress, which may be a host name
    // instead of the address that was reached.
    settings.allowedPeers = QStringList{ hb.peerAddress().toString() };
    m_link.quickSock.SetLinkSettings(settings);
    m_link.connected = 1;
    return 1;
}

// The heartbeat is replaced rather than reused, so a close still reported by the old object fails
// the comparison in HeartbeatClosed and does not end the program.
int KVInstBase::DisconnectFromKV()
{
    ReplaceHeartbeat();
    m_link.connected = 0;
    return 1;
}

void KVInstBase::ReplaceHeartbeat()
{
    m_link.heartbeat.reset(new KVIBHeartbeat(this));
}

// Needs a connected heartbeat, whose local address is used below. Returns 1 only when the listener
// runs and the log-on packet has been sent; either failure shows a status message and returns 0.
int KVInstBase::ActivateInstQuickSock()
{
    // A listener left from an earlier host (a jump) is replaced by a fresh one.
    m_link.quickSock.SetListeningPort(0);
    if (!m_link.quickSock.ListenForPackets(std::make_unique<QuickSockListen>())) {
        StatusMsg(QorLang[QStringLiteral("Unable to Listen For QuickSock Connections.")], 0);
        return 0;
    }
    // The host is told to answer where the heartbeat reaches this machine: it then sends from the address the
    // heartbeat knows, the only one whose packets are heard.
    m_link.quickSock.AnswerAt(m_link.heartbeat->localAddress());
    m_link.quickSock.SetDestination(m_link.hostAddress, quint32(m_link.hostPort));
    // The user name packet is sent last, when the listener and the answering address are already
    // set up for the host's reply.
    KVIPUserName logOn(m_link.clientName);
    if (m_link.quickSock.SendPacketWithHeader(&logOn) != 1) {
        StatusMsg(QorLang[QStringLiteral("Could not send batch packet initialization.")], 1);
        return 0;
    }
    return 1;
}

// The cases are Windows Sockets error numbers, and the text starts with a tab to sit indented
// under a message. Any other number gives an empty string.
QString KVInstBase::AddDecode(int error)
{
    switch (error) {
    case 10061:
        return QStringLiteral("\tConnection Refused \n\tIs the Meridex running on the indicated machine with an "
                              "instrument available?");
    case 10065: return QStringLiteral("\tMeridex Machine Unreachable \n\tIs the IP address correct?");
    case 10060: return QStringLiteral("\tConnection Timed Out \n\tIs the IP address correct?");
    default: return QString();
    }
}

void KVInstBase::HeartbeatClosed(KVIBHeartbeat* socket)
{
    // A close reported by a heartbeat that has since been replaced is old news.
    if (socket == m_link.heartbeat.get())
        OnHeartbeatStopped();
}

// Reached only for the current heartbeat. The connection is dropped at once without waiting for
// unsent data, then the quit releases pending waits.
void KVInstBase::OnHeartbeatStopped()
{
    m_link.heartbeat->abort();
    m_link.connected = 0;
    RequestQuit();
}

void KVInstBase::RequestQuit()
{
    // Set before the waits are cancelled, so code released by the cancelling already sees that the
    // session is ending.
    m_quitRequested.store(true);
    // A wait for a host answer would otherwise hold the process up with no host left to answer.
    m_link.quickSock.CancelWaits();
    // Queued, so that a quit asked for before the event loop runs still ends it once it does; it also ends the
    // waits for host answers that are running.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void KVInstBase::ShowMessage(const QString& text, unsigned type)
{
    // The OK button is always present; type adds to it, usually an icon.
    QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK | type);
}

// ---- Measurement-plan results ----

void KVInstBase::OnMPResult(MPResult& packet)
{
    // The host's packet is kept whole, to be sent back later with just its status changed. A
    // second one arriving before completion replaces the first.
    m_mpResult = packet;
    m_resultPending = 1;
}

// Does nothing unless a result is pending, so handlers may call it for commands that came without
// a plan. The flag is cleared before sending, so a second call sends nothing until another result
// is pending.
void KVInstBase::ProcessCompleted(int status)
{
    if (!m_resultPending)
        return;
    m_mpResult.m_status = status;
    m_resultPending = 0;
    SendToHost(m_mpResult);
}

void KVInstBase::SignalInterfaceReady()
{
    // Marks a result as pending without a request from the host, so that the next call really
    // sends. The packet carries whatever m_mpResult last held, with the new status.
    m_resultPending = 1;
    ProcessCompleted(MPResult::Success);
}

void KVInstBase::SignalInterfaceFailed()
{
    m_resultPending = 1;
    ProcessCompleted(MPResult::Failure);
}

// ---- Base behaviours of the handlers ----

int KVInstBase::PopLogonDialog()
{
    return 0;
}

int KVInstBase::ConnectToHardware()
{
    m_identity.hardwareConnected = 1;
    return 0;
}

int KVInstBase::DisconnectFromHardware()
{
    return 1;
}

void KVInstBase::OnInstToWorkingChanged() {}

// The 0 and the message travel back to the host through OnKVIPSetMeasMode.
int KVInstBase::SetMeasurementMode(const QString&, QString& message)
{
    message = QorLang[QStringLiteral("This instrument does not support automated measurement mode changes.")];
    return 0;
}

// The 0 becomes a failed plan result in OnKVIPOpCheck.
int KVInstBase::OpCheck(const QString&)
{
    StatusMsg(QorLang[QStringLiteral("This instrument does not support automated Op-Checks")], 0);
    return 0;
}

void KVInstBase::ApplyCribSheet(KVIPCribSheet&) {}
void KVInstBase::OnKVIPMeasurement(KVIPMeasurement&) {}
void KVInstBase::OnKVIPMeasData(KVIPMeasData&) {}
void KVInstBase::OnKVIPFlags(KVIPFlags&) {}
void KVInstBase::OnKVIPGroupTarget(KVIPGroupTarget&) {}
// Commands like this one, when not supported, still complete a pending plan result as failed, so
// the host gets an answer. The empty handlers leave such a result pending.
void KVInstBase::OnKVIPInstConfigurationControl(KVIPInstConfigurationControl&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPDMSMeasure(KVIPDMSMeasure&) {}

void KVInstBase::OnKVIPWindowPos(KVIPWindowPos& packet)
{
    QWindow* window = mainWindow();
    if (!window) {
        ProcessCompleted(MPResult::Failure);
        return;
    }
    int x = packet.m_x;
    // With right alignment, m_x is the right edge. The width used is the one the window has before
    // the resize: 1000 with a width of 400 gives 1000 - 400 - 3 = 597.
    if (packet.m_rightAlign)
        x = x - window->width() - 3;
    window->setGeometry(x, packet.m_y - 22, packet.m_width, packet.m_height);
    // A nonzero m_zOrder sends the window behind the others and takes away its stay-on-top flag;
    // zero does the opposite.
    window->setFlag(Qt::WindowStaysOnTopHint, !packet.m_zOrder);
    if (packet.m_zOrder)
        window->lower();
    else
        window->raise();
    ProcessCompleted(MPResult::Success);
}

void KVInstBase::OnKVIPWindowState(KVIPWindowState& packet)
{
    const int command = packet.m_showCommand;
    // These two values ask for a change of docking and are kept apart from the show commands.
    const bool dockCommand = command == 12345 || command == 12346;
    KVInstBase* owner = GetKVIB();
    QWindow* window = mainWindow();
    // Docked, the main window lives inside the host's frame and has no window of its own, yet it is there to be
    // undocked.
    if (!window && !(dockCommand && owner && owner->GetDockWrapper().IsDocked())) {
        ProcessCompleted(MPResult::Failure);
        return;
    }
    int status = MPResult::Success;
    if (dockCommand) {
        if (!owner)
            status = MPResult::Failure;
        else if (owner->GetDockWrapper().IsDocked() == (command == 12346 ? 1 : 0))
            owner->GetDockWrapper().ForceDockBtnClick();
    } else {
        // The show commands of the windowing system the host speaks.
        switch (command) {
        case 0: window->hide(); break;
        case 2:
        case 6:
        case 7: window->showMinimized(); break;
        case 3: window->showMaximized(); break;
        case 1:
        case 9: window->showNormal(); break;
        // Values without a case, such as 5, simply show the window.
        default: window->show(); break;
        }
    }
    ProcessCompleted(status);
}

void KVInstBase::OnKVIPMeasRequest(KVIPMeasRequest&) {}
void KVInstBase::OnKVIPGeom(KVIPGeom&) {}
void KVInstBase::OnKVIPGeomArray(KVIPGeomArray&) {}
void KVInstBase::OnKVIPScanPerimeter(KVIPScanPerimeter&) {}
void KVInstBase::OnKVIPRequestPoint(KVIPRequestPoint&) {}

void KVInstBase::OnKVIPMeasGroup(KVIPMeasGroup&)
{
    StatusMsg(QorLang[QStringLiteral("Sorry, this measurement method is not implemented for this instrument.")], 1);
}

void KVInstBase::OnKVIPCloudViewControl(KVIPCloudViewControl&) {}
void KVInstBase::OnKVPPMachineCommand(KVPPMachineCommand&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPAlignmentProjector(KVIPAlignmentProjector&) {}
void KVInstBase::OnKVIPBeamRecovery(KVIPBeamRecovery&) {}
void KVInstBase::OnKVIPHitMeasureButton(KVIPHitMeasureButton&) {}
void KVInstBase::OnKVIPMeasureSinglePointHere(KVIPMeasureSinglePointHere&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPMeasureSinglePointThere(KVIPMeasureSinglePointThere&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPTemperature(KVIPTemperature&) {}
void KVInstBase::OnKVIPWeatherWrap(KVIPWeatherWrap&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPTargetingStatus(KVIPTargetingStatus&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPPointGroup(KVIPPointGroup&) {}
void KVInstBase::OnKVIPMeasBatchVectors(KVIPMeasBatchVectors&) {}
void KVInstBase::OnKVIPMeasureSpecifiedGeometry(KVIPMeasureSpecifiedGeometry&) {}
void KVInstBase::OnKVIPConstructMirrorFromPlane(KVIPConstructMirrorFromPlane&) {}
void KVInstBase::OnKVIPProjector(KVIPProjector&) {}
void KVInstBase::OnKVIPProjectorCAL(KVIPProjectorCAL&) {}
void KVInstBase::OnKVIPInfo(KVIPInfo&) {}
void KVInstBase::OnKVIPContextSensitiveMeasurement(KVIPContextSensitiveMeasurement&) {}

void KVInstBase::OnKVIPOffsetAzimuthMeasurements(KVIPOffsetAzimuthMeasurements&)
{
    ShowMessage(
        QorLang[QStringLiteral("Error -- Azimuth offset applied in KV, but not handled by the instrument interface!")]);
}

void KVInstBase::OnNonStandardPacket(CObject&) {}

void KVInstBase::OnKVIPInstBaseAndWorking(KVIPInstBaseAndWorking& packet)
{
    Transform instrument = packet.m_instrumentFrame;
    // Only the translation is in length units, so the rotation stays as received. The working
    // frame is treated alike, which keeps both in the same units.
    instrument.SetTranslation(instrument.GetTranslation() * m_identity.lengthScale);
    m_identity.instToWorld = instrument;

    Transform working = packet.m_workingFrame;
    working.SetTranslation(working.GetTranslation() * m_identity.lengthScale);
    // A mirrored working frame has its Y axis reversed. This must happen before the inversion, so
    // that the derived transform includes it.
    if (packet.m_mirror)
        working.SetAxes(working.GetXAxis(), working.GetYAxis() * -1.0, working.GetZAxis());
    Transform workingInverse;
    working.Invert(&workingInverse);
    // Instrument coordinates go to world and from there to working. Unrotated, with the instrument
    // at x = 100 and the working frame at x = 30, the instrument lies at x = 70 in the working
    // frame.
    m_identity.instToWorking = workingInverse * m_identity.instToWorld;

    m_identity.name = packet.m_instrumentName;
    m_identity.scaleFactor = packet.m_scale;
    // Comes last, so an override finds the frames, the name and the scale factor all up to date.
    OnInstToWorkingChanged();
}

// The dock learns the host's window before its dockability is checked, and the overridable
// OnKVIPSignOn runs between the two, so the check sees the identity set there. The later steps run
// even when the instrument type did not match.
void KVInstBase::HandleKVIPSignOn(KVIPSignOn& packet)
{
    m_dock->SetKVMainFrameHandle(packet.mainWindowHandle);
    OnKVIPSignOn(packet);
    m_dock->CheckDockability(*this);
    QorLang.OnKVIPSignOn(packet);
}

void KVInstBase::OnKVIPWindowCommand(KVIPWindowCommand& packet)
{
    m_dock->OnHostWindowCommand(packet.m_command, packet.m_window);
}

void KVInstBase::OnKVIPSignOn(KVIPSignOn& packet)
{
    m_identity.arrayIndex = packet.instrumentArrayIndex;
    m_identity.collection = packet.collectionName;
    m_identity.fullName = packet.fullName;
    // A host expecting another instrument type ends the session. The link is dropped before the
    // message box opens, so it does not stay connected while the user reads.
    if (packet.instrumentTypeId != m_identity.type) {
        DisconnectFromKV();
        ShowMessage(QorLang[QStringLiteral("Meridex Closed the port due to\nInstrument compatibility.  Check the "
                                           "instrument\ntype in Meridex.")]);
        RequestQuit();
    }
}

void KVInstBase::OnKVIPContainerList(KVIPContainerList&) {}
void KVInstBase::OnKVIPCollectionList(KVIPCollectionList&) {}

void KVInstBase::OnKVIPSetMeasMode(KVIPSetMeasMode& packet)
{
    // The received packet doubles as the reply: result and message are written into it and it goes
    // back with the mode name it came with.
    packet.m_result = SetMeasurementMode(packet.m_modeName, packet.m_message);
    SendToHost(packet);
}

void KVInstBase::OnKVIPOpCheck(KVIPOpCheck& packet)
{
    ProcessCompleted(OpCheck(packet.m_check) ? MPResult::Success : MPResult::Failure);
}

void KVInstBase::OnKVIPLRHardwareConnect(KVIPLRHardwareConnect&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPLRHardwareDisconnect(KVIPLRHardwareDisconnect&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPLRVerifyHardwareConnectionRequest(KVIPLRVerifyHardwareConnectionRequest&) {}
void KVInstBase::OnKVIPLRSetRedLaserIntensity(KVIPLRSetRedLaserIntensity&)
{
    ProcessCompleted(MPResult::Failure);
}
void KVInstBase::OnKVIPLRSelfTest(KVIPLRSelfTest&) {}
void KVInstBase::OnKVIPLRSelfTestLinearization(KVIPLRSelfTestLinearization&) {}
void KVInstBase::OnKVIPLRSelfTestFlipTest(KVIPLRSelfTestFlipTest&) {}
void KVInstBase::OnKVIPLRSelfTestLOSep(KVIPLRSelfTestLOSep&) {}

// The base interface reports zero for both values; an interface with remote control overrides
// this.
void KVInstBase::GetInterfaceRemoteControlCapabilities(int& first, int& second)
{
    first = 0;
    second = 0;
}

void KVInstBase::GetInterfaceCollectionGroupTarget(QString&, QString&, QString&) {}
void KVInstBase::ApplyInterfaceVisibility(bool) {}
void KVInstBase::OnKVIRCStatus(KVIRCStatus&) {}
void KVInstBase::OnKVIRCMeasure(KVIRCMeasure&) {}
void KVInstBase::OnKVIRCAction(KVIRCAction&) {}
void KVInstBase::OnKVIRCAttributes(KVIRCAttributes&) {}
void KVInstBase::OnKVIRCPacket(KVIRCPacket&) {}

// The number is ignored here, so every status text becomes a message box until an interface
// overrides this.
void KVInstBase::StatusMsg(const QString& text, int)
{
    ShowMessage(text);
}

void KVInstBase::OnKVIPInfoPrivate(KVIPInfo& packet)
{
    // Stored before the overridable handler runs, so an override that calls GetKVIPInfo or GetDig
    // already gets the new packet's data.
    m_info.Store(packet);
    OnKVIPInfo(packet);
}

void KVInstBase::OnKVIPUserInteractionMode(KVIPUserInteractionMode& packet)
{
    // Only the mode is taken over; the member object itself stays, and GetKVInteractionMode reads
    // from it.
    m_interactionMode->m_mode = packet.m_mode;
}

// ---- Accessors and streaming ----

KVIPInfo KVInstBase::GetKVIPInfo()
{
    return m_info.Get();
}

SignificantDigits KVInstBase::GetDig()
{
    return m_info.Digits();
}

int KVInstBase::GetLatestInfoPacket(KVIPInfo& info)
{
    // Turns the store's answer into the 1 or 0 this interface uses for success.
    return m_info.Latest(info) ? 1 : 0;
}

int KVInstBase::GetKVInteractionMode() const
{
    return m_interactionMode->m_mode;
}

bool KVInstBase::Blast3dUDPData(const Vector& point, double lengthScale, double timeSeconds)
{
    // The blaster's own answer is returned unchanged, as in the two calls below.
    return m_blaster.Blast3dUDPData(point, lengthScale, timeSeconds);
}

bool KVInstBase::Blast6dUDPData(const Transform& frame, double translationScale, double rotationScale,
                                double timeSeconds)
{
    return m_blaster.Blast6dUDPData(frame, translationScale, rotationScale, timeSeconds);
}

bool KVInstBase::BlastUDPProperties()
{
    return m_blaster.BlastUDPProperties();
}
