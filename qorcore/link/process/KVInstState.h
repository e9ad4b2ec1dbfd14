#pragma once
// The state an instrument interface's process base keeps, one small class a concern. KVInstBase holds them
// privately; a derived interface reaches them only through the base's functions.
#include "qorcore/link/process/KVIBQuickSock.h"
#include "qorcore/link/messages/KVIPInfo.h"
#include "qorcore/link/transport/CmdLineSocket.h"

#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/math/Transform.h"

#include <QString>
#include <memory>
#include <vector>

class KVIBHeartbeat;
class KVInstBase;
class QSettings;

// The link to the host: the packet socket, the heartbeat connection, the address both reach and the name the
// interface logs on with.
struct KVInstHostConnection
{
    explicit KVInstHostConnection(KVInstBase* owner);
    ~KVInstHostConnection();
    KVInstHostConnection(const KVInstHostConnection&) = delete;
    KVInstHostConnection& operator=(const KVInstHostConnection&) = delete;

    KVIBQuickSock quickSock;
    std::unique_ptr<KVIBHeartbeat, void (*)(KVIBHeartbeat*)> heartbeat;
    int connected = 0;
    QString hostAddress;
    int hostPort = 0;
    QString clientName;
    QString hostText;
    CmdLineSocket cmdLine;
    int connectTimeoutMs = 5000;
};

// Who the host says the instrument is, and where it stands.
struct KVInstIdentity
{
    int type = 0;
    int hardwareConnected = 0;
    int arrayIndex = 0;
    QString collection;
    QString fullName;
    QString name;
    double scaleFactor = 1.0;
    double lengthScale = 1.0;
    Transform instToWorking;
    Transform instToWorld;
};

// A measurement the host started with a crib sheet: its ids travel back with the measurement's end.
class KVInstCribHandshake
{
public:
    void Start(qint32 firstId, qint32 secondId);
    bool IsPending() const { return m_pending; }
    // Ends the pending measurement and gives its ids; false (ids untouched) when none was pending.
    bool Finish(qint32& firstId, qint32& secondId);

private:
    bool m_pending = false;
    qint32 m_firstId = -1;
    qint32 m_secondId = -1;
};

// What the host's remote control of the interface has settled.
struct KVInstRemoteControl
{
    int kvToolbarVisible = 1;
    bool interfaceVisible = false;
    bool interfaceBusy = false;
    // Set while the interface moves to another host, so that the new host's toolbar can be answered.
    bool connectionJump = false;
};

// Where the interface keeps its files, each folder with a trailing separator.
struct KVInstFolders
{
    QString program;
    QString dataFiles;
    QString persistence;
    QString settingsFileName = QStringLiteral("KVInstSettings.bin");
    // The profile the host's folder settings are read from; empty: the user's profile of the host program.
    QString hostProfileFile;

    QString SettingsPath() const { return persistence + settingsFileName; }
    std::unique_ptr<QSettings> OpenHostProfile() const;
};

// The latest info packet from the host, readable from any thread.
class KVInstInfoStore
{
public:
    void Store(const KVIPInfo& packet);
    KVIPInfo Get() const;
    SignificantDigits Digits() const;
    // False when no info packet has arrived.
    bool Latest(KVIPInfo& info) const;

private:
    mutable CriticalSectionWrapper m_lock;
    KVIPInfo m_info;
    bool m_valid = false;
};

// Answer classes of requests that timed out, whose answers may still come; at most one entry a class.
class KVInstOwedAnswers
{
public:
    // True when an answer of the class was owed; the debt is then cleared.
    bool Take(const CRuntimeClass* cls);
    void Add(const CRuntimeClass* cls) { m_classes.push_back(cls); }
    // An answer nobody waited for settles the debt of its class.
    void Settle(const CObject& object);

private:
    std::vector<const CRuntimeClass*> m_classes;
};
