#pragma once
// Streams what an instrument interface measures to other programs on the network: each 3-D point or 6-D frame
// becomes one CSV row ("X",x,"Y",y,"Z",z[,"Rx",...][,"Time(sec)",t]) sent as one datagram to a destination or to
// the subnet. The settings are edited in the properties dialog and kept in the interface's settings file.
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/link/transport/UDPWrapper.h"

#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include "platform/CArchive.h"

#include <functional>
#include <optional>

// What the blaster needs of the interface that owns it: the frames that carry instrument coordinates into the
// working and the world frame.
class KVInstUDPBlasterOwner
{
public:
    virtual ~KVInstUDPBlasterOwner() = default;
    virtual Transform GetInstToWorkingTransform() const = 0;
    virtual Transform GetInstToWorldTransform() const = 0;
};

class KVInstUDPBlaster : public CObject
{
    DECLARE_SERIAL(KVInstUDPBlaster)
public:
    enum FrameOfReference { Instrument = 0, Working = 1, World = 2 };
    static constexpr quint32 kDefaultPort = 10000;
    // Shows the properties dialog for the blaster; true when closed with OK. Installed by the user-interface
    // layer, so that the link itself needs no windows.
    using PropertiesEditor = std::function<bool(KVInstUDPBlaster&)>;

    KVInstUDPBlaster();

    void SetOwner(const KVInstUDPBlasterOwner* owner) { m_owner = owner; }

    // Each returns true when nothing had to be sent or the datagram was sent.
    bool Blast3dUDPData(const Vector& point, double lengthScale, double timeSeconds);
    bool Blast6dUDPData(const Transform& frame, double translationScale, double rotationScale, double timeSeconds);
    bool BlastUDPProperties();
    static void SetPropertiesEditor(PropertiesEditor editor);

    // The rows the two streams send.
    QString PointRow(const Vector& point, double lengthScale, double timeSeconds) const;
    QString FrameRow(const Transform& frame, double translationScale, double rotationScale, double timeSeconds) const;

    void Serialize(CArchive& ar) override;

    int m_pointsEnabled = 0;
    int m_framesEnabled = 0;
    int m_frameOfReference = Working;
    SockAddress m_destination{ QString(), kDefaultPort };
    int m_timeStamp = 0;
    // Sends the rows; its settings decide the bind and broadcast addresses.
    UDPWrapper m_udp{ 0 };
    QString m_lastError;

private:
    // What carries instrument coordinates into the chosen frame; none for an unknown choice (which streams the
    // origin, or the identity frame).
    std::optional<Transform> ReferenceFrame() const;
    QString Row(QStringList items, double timeSeconds) const;
    bool SendRow(const QString& row);

    const KVInstUDPBlasterOwner* m_owner = nullptr;
};
