/*
 * Edits the settings of a UDP point stream on a copy, so the stream changes only when the dialog
 * is closed with OK. Edit, registered with the stream class while namespace-scope objects are
 * initialised, loads the copy, runs the dialog and stores the copy back. On the first show the
 * copy fills the widgets; clicks and OK then read them back through the same exchange routine.
 * Widgets are looked up by numeric id, not held in members, so the constructor must tag those used
 * later.
 */
#include "qorcore/ui/DKVInstUDPBlasterProperties.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The stream's properties are edited with this dialog wherever windows are available.
const bool editorInstalled = [] {
    KVInstUDPBlaster::SetPropertiesEditor(&DKVInstUDPBlasterProperties::Edit);
    return true;
}();

// The cast has no run-time check: Button must be the type the constructor created under that id.
// Callers here use the result without a null test.
template <typename Button>
Button* control(const QWidget& dialog, int id)
{
    return static_cast<Button*>(QorDataExchange::FindControl(dialog, id));
}
} // namespace

DKVInstUDPBlasterProperties::DKVInstUDPBlasterProperties(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    static_cast<void>(editorInstalled);
    setObjectName(QStringLiteral("DKVInstUDPBlasterProperties"));
    setWindowTitle(QStringLiteral("KV UDP Data Stream Properties"));

    auto* data = new QGroupBox(QStringLiteral("Data to send"), this);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(WithId(new QCheckBox(QStringLiteral("3D Coordinates"), data), IDC_POINTS));
    dataLayout->addWidget(WithId(new QCheckBox(QStringLiteral("6D Transformations"), data), IDC_FRAMES));
    auto* frames = new QGroupBox(QStringLiteral("Frame of Reference"), data);
    auto* framesLayout = new QVBoxLayout(frames);
    framesLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Instrument"), frames), IDC_INSTRUMENT));
    framesLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Working"), frames), IDC_WORKING));
    framesLayout->addWidget(WithId(new QRadioButton(QStringLiteral("World"), frames), IDC_WORLD));
    dataLayout->addWidget(frames);
    dataLayout->addWidget(
        WithId(new QCheckBox(QStringLiteral("Instrument Time Stamp (seconds)"), data), IDC_TIME_STAMP));

    auto* destination = new QGroupBox(QStringLiteral("Destination"), this);
    auto* grid = new QGridLayout(destination);
    grid->addWidget(WithId(new QLabel(QStringLiteral("Send To:"), destination), IDC_SEND_TO_LABEL), 0, 0);
    // The two destination choices form a group of their own, apart from the frame choices.
    auto* broadcast = WithId(new QRadioButton(QStringLiteral("Entire Subnet (Broadcast)"), destination), IDC_BROADCAST);
    auto* single = WithId(new QRadioButton(QStringLiteral("Single Destination"), destination), IDC_SINGLE);
    grid->addWidget(broadcast, 0, 1);
    grid->addWidget(single, 1, 1);
    grid->addWidget(WithId(new QLabel(QStringLiteral("Computer Name or IP:"), destination), IDC_HOST_LABEL), 2, 0);
    grid->addWidget(WithId(new QLineEdit(destination), IDC_HOST), 2, 1);
    grid->addWidget(WithId(new QLabel(QStringLiteral("Port:"), destination), IDC_PORT_LABEL), 3, 0);
    grid->addWidget(WithId(new QLineEdit(destination), IDC_PORT), 3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(data);
    layout->addWidget(destination);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);

    // clicked comes from the user and not from setChecked, so filling the widgets does not run
    // UpdateEnabling; showEvent calls it itself.
    for (int id : { IDC_POINTS, IDC_FRAMES })
        connect(control<QCheckBox>(*this, id), &QCheckBox::clicked, this,
                GuardedSlot(this, &DKVInstUDPBlasterProperties::UpdateEnabling, "UDP stream properties: a check box"));
    for (QRadioButton* button : { broadcast, single })
        connect(button, &QRadioButton::clicked, this,
                GuardedSlot(this, &DKVInstUDPBlasterProperties::UpdateEnabling, "UDP stream properties: a choice"));
}

void DKVInstUDPBlasterProperties::CopyFrom(const KVInstUDPBlaster& blaster)
{
    m_points = blaster.m_pointsEnabled;
    m_frames = blaster.m_framesEnabled;
    m_frameOfReference = blaster.m_frameOfReference;
    m_timeStamp = blaster.m_timeStamp;
    m_host = blaster.m_destination.GetComputer();
    m_port = blaster.m_destination.GetPort();
}

void DKVInstUDPBlasterProperties::CopyTo(KVInstUDPBlaster& blaster) const
{
    blaster.m_pointsEnabled = m_points;
    blaster.m_framesEnabled = m_frames;
    blaster.m_frameOfReference = m_frameOfReference;
    blaster.m_timeStamp = m_timeStamp;
    blaster.m_destination.Set(m_host, m_port);
}

// Asks the button, not m_host, so the answer follows the user's choice even before a host is
// typed. It is meaningful once showEvent has checked one of the two buttons.
bool DKVInstUDPBlasterProperties::IsBroadcast() const
{
    return control<QRadioButton>(*this, IDC_BROADCAST)->isChecked();
}

void DKVInstUDPBlasterProperties::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_HOST, m_host);
    QorDDXFunctions::DDX_TextQor(dx, IDC_PORT, m_port);
    // The position in this array is the stored value: 0 instrument, 1 working, 2 world. Both loops
    // below rely on it, so reordering the ids would change what a stored number means.
    const int frameIds[3] = { IDC_INSTRUMENT, IDC_WORKING, IDC_WORLD };
    if (dx.m_bSaveAndValidate) {
        m_points = control<QCheckBox>(*this, IDC_POINTS)->isChecked() ? 1 : 0;
        m_frames = control<QCheckBox>(*this, IDC_FRAMES)->isChecked() ? 1 : 0;
        m_timeStamp = control<QCheckBox>(*this, IDC_TIME_STAMP)->isChecked() ? 1 : 0;
        // With none of the three checked, m_frameOfReference keeps its former value.
        for (int i = 0; i < 3; ++i)
            if (control<QRadioButton>(*this, frameIds[i])->isChecked())
                m_frameOfReference = i;
    } else {
        control<QCheckBox>(*this, IDC_POINTS)->setChecked(m_points != 0);
        control<QCheckBox>(*this, IDC_FRAMES)->setChecked(m_frames != 0);
        control<QCheckBox>(*this, IDC_TIME_STAMP)->setChecked(m_timeStamp != 0);
        for (int i = 0; i < 3; ++i)
            control<QRadioButton>(*this, frameIds[i])->setChecked(m_frameOfReference == i);
    }
}

bool DKVInstUDPBlasterProperties::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void DKVInstUDPBlasterProperties::UpdateEnabling()
{
    // Refreshes m_points and m_frames, which decide the enabling below. The result is not used
    // here; accept is where a failed exchange holds the user back.
    UpdateData(true);
    const bool broadcast = IsBroadcast();
    if (broadcast) {
        // Member and field are emptied together so they agree without another exchange. A host
        // typed earlier is gone when the user returns to the single destination.
        m_host.clear();
        control<QLineEdit>(*this, IDC_HOST)->clear();
    }
    const bool sending = m_points || m_frames;
    for (int id : { IDC_SEND_TO_LABEL, IDC_HOST_LABEL, IDC_PORT_LABEL, IDC_BROADCAST, IDC_SINGLE, IDC_PORT })
        QorDataExchange::FindControl(*this, id)->setEnabled(sending);
    control<QLineEdit>(*this, IDC_HOST)->setEnabled(sending && !broadcast);
}

void DKVInstUDPBlasterProperties::showEvent(QShowEvent* event)
{
    // Later show events skip this block, or text typed since the last read would be overwritten
    // from the members.
    if (!m_initialised) {
        m_initialised = true;
        m_host = m_host.trimmed();
        // Must come before UpdateEnabling, which starts by reading the widgets: unfilled ones
        // would overwrite the loaded values.
        UpdateData(false);
        // After the trim above, a host of blanks counts as empty and selects broadcast. The button
        // has to be set before UpdateEnabling, which asks IsBroadcast.
        control<QRadioButton>(*this, m_host.isEmpty() ? IDC_BROADCAST : IDC_SINGLE)->setChecked(true);
        UpdateEnabling();
        QorWidgetTranslation::Translate(this, 1);
    }
    QDialog::showEvent(event);
}

// An early return skips QDialog::accept, so the dialog stays open with the user's input.
void DKVInstUDPBlasterProperties::accept()
{
    if (!UpdateData(true))
        return;
    // A zero port is refused only while something is streamed: with points 0 and frames 0 it
    // passes.
    if ((m_points || m_frames) && m_port == 0) {
        dialogkit::Message(QStringLiteral("A non-zero port number is required for UDP transmission."));
        return;
    }
    if (!IsBroadcast() && m_host.trimmed().isEmpty()) {
        dialogkit::Message(QStringLiteral("Computer name or IP is required for single destination (directed) UDP."));
        return;
    }
    QDialog::accept();
}

bool DKVInstUDPBlasterProperties::Edit(KVInstUDPBlaster& blaster)
{
    DKVInstUDPBlasterProperties dialog;
    dialog.CopyFrom(blaster);
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.CopyTo(blaster);
    return true;
}
