/*
 * Turns measured points and frames into CSV rows and sends them by UDP. A Blast call checks its
 * stream's switch and the owner, carries the value into the chosen reference frame, scales it, and
 * passes the row to SendRow. The owner supplies the working and world transforms and must outlive
 * its use here, since only a pointer is kept. The properties editor is shared by all blasters and
 * guarded by a lock, while the settings of each blaster have none.
 */
#include "qorcore/link/process/KVInstUDPBlaster.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"

#include <mutex>
#include <optional>

IMPLEMENT_SERIAL(KVInstUDPBlaster, CObject, 0)

namespace {
std::mutex editorLock;
// Made on first use: the user-interface layer installs its editor while the libraries load.
KVInstUDPBlaster::PropertiesEditor& propertiesEditor()
{
    static KVInstUDPBlaster::PropertiesEditor editor;
    return editor;
}

QString number(double value)
{
    // Seventeen significant digits are enough for a reader to get back the same double.
    return QorFormat(QStringLiteral("%.16e"), value);
}
} // namespace

KVInstUDPBlaster::KVInstUDPBlaster() = default;

QString KVInstUDPBlaster::Row(QStringList items, double timeSeconds) const
{
    // A negative time leaves the time columns out even when the stamp is on.
    if (m_timeStamp && timeSeconds >= 0.0)
        items << QStringLiteral("Time(sec)") << QorFormat(QStringLiteral("%f"), timeSeconds);
    CStringArray array;
    for (const QString& item : items)
        array.Add(item);
    QString row;
    StringHelper::SetCSVItemsIntoRow(array, row);
    return row;
}

// Without an owner the working and world choices fall back to the identity, so rows can still be
// built from instrument coordinates.
std::optional<Transform> KVInstUDPBlaster::ReferenceFrame() const
{
    switch (m_frameOfReference) {
    case Instrument: return Transform();
    case Working: return m_owner ? m_owner->GetInstToWorkingTransform() : Transform();
    case World: return m_owner ? m_owner->GetInstToWorldTransform() : Transform();
    default: return std::nullopt;
    }
}

QString KVInstUDPBlaster::PointRow(const Vector& point, double lengthScale, double timeSeconds) const
{
    const std::optional<Transform> frame = ReferenceFrame();
    Vector p = frame ? *frame * point : Vector();
    // Scaling follows the transform, so the frame's own translation is scaled too: (1, 2, 3) moved
    // by 10 in x and scaled by 2 gives (22, 4, 6).
    if (lengthScale != 1.0)
        p = p * lengthScale;
    return Row({ QStringLiteral("X"), number(p.x), QStringLiteral("Y"), number(p.y), QStringLiteral("Z"), number(p.z) },
               timeSeconds);
}

QString KVInstUDPBlaster::FrameRow(const Transform& frame, double translationScale, double rotationScale,
                                   double timeSeconds) const
{
    const std::optional<Transform> reference = ReferenceFrame();
    // The reference stands on the left: frame is given in instrument coordinates and is carried
    // from there into the reference.
    const Transform f = reference ? *reference * frame : Transform();
    Vector t;
    Vector r;
    f.GetTranslationRotation(t, r);
    if (translationScale != 1.0)
        t = t * translationScale;
    if (rotationScale != 1.0)
        r = r * rotationScale;
    return Row({ QStringLiteral("X"), number(t.x), QStringLiteral("Y"), number(t.y), QStringLiteral("Z"), number(t.z),
                 QStringLiteral("Rx"), number(r.x), QStringLiteral("Ry"), number(r.y), QStringLiteral("Rz"),
                 number(r.z) },
               timeSeconds);
}

bool KVInstUDPBlaster::SendRow(const QString& row)
{
    return m_udp.Send(m_destination.GetComputer(), m_destination.GetPort(), row, m_lastError) == 1;
}

bool KVInstUDPBlaster::Blast3dUDPData(const Vector& point, double lengthScale, double timeSeconds)
{
    // A stream that is switched off counts as success, even without an owner.
    if (!m_pointsEnabled)
        return true;
    if (!m_owner)
        return false;
    return SendRow(PointRow(point, lengthScale, timeSeconds));
}

bool KVInstUDPBlaster::Blast6dUDPData(const Transform& frame, double translationScale, double rotationScale,
                                      double timeSeconds)
{
    if (!m_framesEnabled)
        return true;
    if (!m_owner)
        return false;
    return SendRow(FrameRow(frame, translationScale, rotationScale, timeSeconds));
}

void KVInstUDPBlaster::SetPropertiesEditor(PropertiesEditor editor)
{
    std::lock_guard<std::mutex> lock(editorLock);
    propertiesEditor() = std::move(editor);
}

bool KVInstUDPBlaster::BlastUDPProperties()
{
    // The editor is copied under the lock and called outside it, so an open dialog does not block
    // SetPropertiesEditor. With none installed the result is false, as for a cancelled dialog.
    PropertiesEditor editor;
    {
        std::lock_guard<std::mutex> lock(editorLock);
        editor = propertiesEditor();
    }
    return editor ? editor(*this) : false;
}

void KVInstUDPBlaster::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(1) << qint32(m_pointsEnabled) << qint32(m_framesEnabled) << qint32(m_frameOfReference);
        m_destination.Serialize(ar);
        ar << qint32(m_timeStamp);
    } else {
        quint8 version = 0;
        qint32 points = 0;
        qint32 frames = 0;
        qint32 frame = 0;
        // A version 0 record has no time stamp field, so the current setting is kept.
        qint32 stamp = m_timeStamp;
        SockAddress destination;
        // Read in full before anything changes, so a failed load leaves the settings in use.
        ar >> version >> points >> frames >> frame;
        destination.Serialize(ar);
        if (version >= 1)
            ar >> stamp;
        m_pointsEnabled = points;
        m_framesEnabled = frames;
        m_frameOfReference = frame;
        m_destination = destination;
        m_timeStamp = stamp;
    }
}
