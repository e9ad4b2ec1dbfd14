/*
 * Builds and runs the modal dialogs that edit one manipulator link: a shared base does the layout
 * and value exchange, and a subclass per link type supplies its rows, component codes and extra
 * controls. The members must be filled first; the first show copies them into the controls, and
 * OK, Previous and Next copy the controls back before closing. Zero and Invert work in between by
 * reading the controls, changing the members and redisplaying. DoDataExchange serves both
 * directions, chosen by the save flag. Controls are found by number, so an id must be unique
 * within its dialog.
 */
#include "brontal/DSegmentProperties.h"

#include "brontal/Segment.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SixDOFVector.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Gives null both when no control has the id and when the control is of another type, so a caller
// that can go on without the control must test the result.
template <typename Control>
Control* Find(const QWidget& dialog, int id)
{
    return qobject_cast<Control*>(QorDataExchange::FindControl(dialog, id));
}

// A check box holds an int member; it counts as set when its state is 1 (checked).
void ExchangeCheck(QorDataExchange& dx, int id, int& value)
{
    auto* box = qobject_cast<QCheckBox*>(dx.PrepareCtrl(id));
    if (!box || dx.Failed())
        return;
    // Only 1 counts as set in both directions: a member holding 2 is shown unchecked and comes
    // back as 0 on the next save.
    if (dx.m_bSaveAndValidate)
        value = box->checkState() == Qt::Checked ? 1 : 0;
    else
        box->setChecked(value == 1);
}

// A pair of radio buttons: index 0 for the first, 1 for the second.
void ExchangeRadioPair(QorDataExchange& dx, int first, int second, int& value)
{
    auto* a = Find<QRadioButton>(dx.Dialog(), first);
    auto* b = Find<QRadioButton>(dx.Dialog(), second);
    if (!a || !b || dx.Failed())
        return;
    if (dx.m_bSaveAndValidate) {
        value = b->isChecked() ? 1 : 0;
    } else {
        // Any value other than 1 selects the first button, so the pair is not left without a
        // choice; a stray value such as -1 is therefore saved back as 0.
        a->setChecked(value != 1);
        b->setChecked(value == 1);
    }
}

// Offsets and the encoder reading are shown, never typed: reading them back from their text would round the
// link's values to the displayed digits.
void ShowOnly(QorDataExchange& dx, int id, double value)
{
    if (dx.m_bSaveAndValidate)
        return;
    if (QWidget* label = dx.PrepareCtrl(id))
        QorDataExchange::SetControlText(*label, QorDDXFunctions::FormatDouble(value));
}

// A number the user left as it was shown keeps every digit it had; reading the shown text back would round a
// link's value to the displayed decimals just because the dialog was closed with OK.
void ExchangeNumber(QorDataExchange& dx, int id, double& value)
{
    // The text is compared with the member as it stands now, so the member must still hold the
    // number last displayed. Code that changes a member while the dialog is open has to call
    // UpdateData(false) afterwards; otherwise the old text no longer matches and is read back over
    // the new value.
    if (dx.m_bSaveAndValidate && !dx.Failed()) {
        QWidget* edit = QorDataExchange::FindControl(dx.Dialog(), id);
        if (edit && QorDataExchange::ControlText(*edit) == QorDDXFunctions::FormatDouble(value))
            return;
    }
    QorDDXFunctions::DDX_TextQor(dx, id, value);
}

// The id is what the exchange functions use to find the edit again; no pointer to it is kept, and
// the parent widget owns it.
QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = dialogkit::WithId(new QLineEdit(parent), id);
    edit->setMinimumWidth(90);
    return edit;
}

} // namespace

// Creates the controls only; they stay empty until showEvent fills them. The column and choice
// lists are kept because DoDataExchange walks them again, and their order is also the order of the
// m_nominal, m_offset and m_flags entries. There may be at most kMaxColumns columns, as those
// arrays have a fixed size.
SegmentPropertyDialog::SegmentPropertyDialog(unsigned templateId, const QString& caption,
                                             const QVector<Column>& columns, const QVector<Choice>& choices,
                                             int encoderEnableId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_columns(columns), m_choices(choices),
      m_encoderEnableId(encoderEnableId)
{
    using dialogkit::WithId;
    setWindowTitle(caption);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), this));
    nameRow->addWidget(WithId(new QLineEdit(this), IDC_NAME), 1);

    auto* transform = new QGroupBox(QStringLiteral("Segment Transformation"), this);
    auto* grid = new QGridLayout(transform);
    grid->addWidget(new QLabel(QStringLiteral("Nominal"), transform), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Offset"), transform), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Calibration Variables"), transform), 0, 3, 1, 3, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Full"), transform), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Partial"), transform), 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Custom"), transform), 1, 5);
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        // Rows 0 and 1 hold the two lines of headings, so parameter i sits in row i + 2; with six
        // parameters the last is in row 7 and the formula text below goes into row 8.
        const int row = i + 2;
        grid->addWidget(new QLabel(QString::fromLatin1(c.label), transform), row, 0);
        grid->addWidget(NumberEdit(transform, c.nominal), row, 1);
        auto* offset = WithId(new QLabel(transform), c.offset);
        offset->setMinimumWidth(90);
        offset->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(offset, row, 2);
        grid->addWidget(WithId(new QCheckBox(transform), c.full), row, 3);
        grid->addWidget(WithId(new QCheckBox(transform), c.partial), row, 4);
        grid->addWidget(WithId(new QCheckBox(transform), c.custom), row, 5);
    }
    grid->addWidget(new QLabel(QStringLiteral("Component Value = Nominal + Offset + Joint Value"), transform),
                    m_columns.size() + 2, 0, 1, 6);

    auto* joint = new QGroupBox(QStringLiteral("Joint Variable"), this);
    auto* jointLayout = new QVBoxLayout(joint);
    auto* componentRow = new QHBoxLayout;
    componentRow->addWidget(new QLabel(QStringLiteral("Component:"), joint));
    m_componentGroup = new QButtonGroup(this);
    // The group id of each button is its index in m_choices, which lets m_component be used
    // directly with button() and checkedId(). Only the first button also gets a control id,
    // because the exchange reaches the others through the group.
    for (int i = 0; i < m_choices.size(); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(m_choices[i].label), joint);
        if (i == 0)
            QorDataExchange::SetControlId(*radio, IDC_COMPONENT);
        m_componentGroup->addButton(radio, i);
        componentRow->addWidget(radio);
    }
    componentRow->addStretch(1);
    jointLayout->addLayout(componentRow);

    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel(QStringLiteral("Joint Value = "), joint));
    valueRow->addWidget(NumberEdit(joint, IDC_SHIFT));
    valueRow->addStretch(1);
    jointLayout->addLayout(valueRow);

    auto* encoder = new QGroupBox(QStringLiteral("Encoder"), joint);
    auto* encoderRow = new QHBoxLayout(encoder);
    encoderRow->addWidget(WithId(new QCheckBox(QStringLiteral("Enable"), encoder), m_encoderEnableId));
    // Each sign pair has its own group, so choosing the sign of encoder i leaves the sign chosen
    // for encoder j alone.
    auto* encoderSign = new QButtonGroup(encoder);
    for (auto [text, id] : { std::pair{ "+", int(IDC_ENCODER_PLUS) }, std::pair{ "-", int(IDC_ENCODER_MINUS) } }) {
        auto* radio = WithId(new QRadioButton(QString::fromLatin1(text), encoder), id);
        encoderSign->addButton(radio);
        encoderRow->addWidget(radio);
    }
    encoderRow->addWidget(WithId(new QLabel(encoder), IDC_ENCODER_VALUE));
    encoderRow->addWidget(new QLabel(QStringLiteral("(Encoder Value i)"), encoder));
    encoderRow->addWidget(new QLabel(QStringLiteral("where i = current"), encoder));
    encoderRow->addStretch(1);
    jointLayout->addWidget(encoder);

    auto* another = new QGroupBox(QStringLiteral("Another Encoder"), joint);
    auto* anotherRow = new QHBoxLayout(another);
    anotherRow->addWidget(WithId(new QCheckBox(QStringLiteral("Enable"), another), IDC_ANOTHER_ENABLE));
    auto* anotherSign = new QButtonGroup(another);
    for (auto [text, id] : { std::pair{ "+", int(IDC_ANOTHER_PLUS) }, std::pair{ "-", int(IDC_ANOTHER_MINUS) } }) {
        auto* radio = WithId(new QRadioButton(QString::fromLatin1(text), another), id);
        anotherSign->addButton(radio);
        anotherRow->addWidget(radio);
    }
    anotherRow->addWidget(new QLabel(QStringLiteral("(Encoder Value j)"), another));
    anotherRow->addWidget(new QLabel(QStringLiteral("where j = i +"), another));
    anotherRow->addWidget(NumberEdit(another, IDC_ANOTHER_OFFSET));
    anotherRow->addStretch(1);
    jointLayout->addWidget(another);

    auto* limits = new QGroupBox(QStringLiteral("Joint Value Limits (for inverse kinematics)"), joint);
    auto* limitRow = new QHBoxLayout(limits);
    limitRow->addWidget(new QLabel(QStringLiteral("Min:"), limits));
    limitRow->addWidget(NumberEdit(limits, IDC_LIMIT_MIN));
    limitRow->addWidget(new QLabel(QStringLiteral("Max:"), limits));
    limitRow->addWidget(NumberEdit(limits, IDC_LIMIT_MAX));
    limitRow->addStretch(1);
    jointLayout->addWidget(limits);

    auto* acceptBox = new QGroupBox(QStringLiteral("Accept Changes"), this);
    // The row is kept in a member so that a subclass constructor, which runs after this one, can
    // append its own buttons through ButtonRow().
    m_buttons = new QHBoxLayout(acceptBox);
    auto* ok = dialogkit::Button(acceptBox, dialogkit::IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = dialogkit::Button(acceptBox, dialogkit::IDCANCEL, QStringLiteral("Cancel"));
    auto* previous = dialogkit::Button(acceptBox, IDC_PREVIOUS, QStringLiteral("Previous"));
    auto* next = dialogkit::Button(acceptBox, IDC_NEXT, QStringLiteral("Next"));
    auto* zero = dialogkit::Button(this, IDC_ZERO, QStringLiteral("Zero"));
    for (QPushButton* button : { ok, cancel, previous, next })
        m_buttons->addWidget(button);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Previous and Next both end as an accepted dialog and differ from OK only in the direction
    // that Run() hands back.
    connect(previous, &QPushButton::clicked, this, [this] { OnNavigate(-1); });
    connect(next, &QPushButton::clicked, this, [this] { OnNavigate(1); });
    connect(zero, &QPushButton::clicked, this, &SegmentPropertyDialog::OnZero);

    auto* zeroRow = new QHBoxLayout;
    zeroRow->addStretch(1);
    zeroRow->addWidget(zero);

    // Kept for subclasses as well: what they add through Body() lands below the joint box but
    // still above the accept buttons, because this layout is placed between the name row and that
    // box.
    m_body = new QVBoxLayout;
    m_body->addWidget(transform);
    m_body->addLayout(zeroRow);
    m_body->addWidget(joint);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(m_body);
    layout->addWidget(acceptBox);
}

// Code and index differ by family. Code 9 is index 3 in the Denavit-Hartenberg dialog (None,
// Alpha, A, D), while the 6-DOF dialog has no such code and gives -1.
int SegmentPropertyDialog::ComponentIndex(int code) const
{
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].code == code)
            return i;
    return -1;
}

// Inverse of ComponentIndex; an index outside the list gives -1, which is not a valid component
// code, so StoreCommon tests the index before calling it.
int SegmentPropertyDialog::ComponentCode(int index) const
{
    return index >= 0 && index < m_choices.size() ? m_choices[index].code : -1;
}

// Has to run before the dialog is first shown, since later changes to the members do not reach the
// controls by themselves. A component code the family lacks becomes index -1 and leaves the radio
// buttons unchecked.
void SegmentPropertyDialog::LoadCommon(const Segment& segment)
{
    const JointVariable& joint = segment.JointVar;
    m_name = segment.Name;
    m_component = ComponentIndex(joint.componentType);
    m_shiftValue = joint.shiftValue;
    m_encoderIsMinus = joint.encoderIsMinus;
    m_useEncoder = joint.useEncoder;
    m_encoderValue = joint.encoderValue;
    m_useAnotherEncoderAlso = joint.useAnotherEncoderAlso;
    m_anotherEncoderIsMinus = joint.anotherEncoderIsMinus;
    m_anotherEncoderIndexOffset = joint.anotherEncoderIndexOffset;
    m_encoderLimitMin = joint.encoderLimitMin;
    m_encoderLimitMax = joint.encoderLimitMax;
}

// Writes to the link at once and does no checking, so it belongs after Run() has returned true,
// when the members hold validated input.
void SegmentPropertyDialog::StoreCommon(Segment& segment) const
{
    JointVariable& joint = segment.JointVar;
    segment.Name = m_name;
    // A code this family does not show had no radio button selected; the user could not have changed it.
    if (m_component >= 0)
        joint.componentType = ComponentCode(m_component);
    joint.shiftValue = m_shiftValue;
    joint.encoderIsMinus = m_encoderIsMinus == 1 ? 1 : 0;
    joint.useAnotherEncoderAlso = m_useAnotherEncoderAlso;
    joint.anotherEncoderIsMinus = m_anotherEncoderIsMinus == 1 ? 1 : 0;
    joint.anotherEncoderIndexOffset = m_anotherEncoderIndexOffset;
    joint.useEncoder = m_useEncoder;
    joint.encoderLimitMin = m_encoderLimitMin;
    joint.encoderLimitMax = m_encoderLimitMax;
    // The encoder reading is display only and is otherwise not written back; with the encoder
    // switched off it is cleared, so that no old reading remains in the joint.
    if (!m_useEncoder)
        joint.encoderValue = 0.0;
}

// The direction is 0 after OK, -1 after Previous and 1 after Next. Both variables are cleared
// first, so a direction left from an earlier run cannot be reported after a plain OK or a Cancel.
bool SegmentPropertyDialog::Run(int& navigate)
{
    navigate = 0;
    m_navigate = 0;
    dialogkit::UseLanguageFont(*this, m_templateId);
    if (exec() != QDialog::Accepted)
        return false;
    navigate = m_navigate;
    return true;
}

void SegmentPropertyDialog::showEvent(QShowEvent* event)
{
    // A dialog can receive more than one show event, for instance when its window is restored.
    // Filling the controls just once keeps such an event from overwriting what the user has typed.
    // It happens here and not in the constructor because the members are loaded after
    // construction, and because the virtual DoDataExchange of the subclass must be reached.
    if (!m_initialised) {
        m_initialised = true;
        UpdateData(false);
    }
    QDialog::showEvent(event);
}

// Runs in both directions; dx.m_bSaveAndValidate tells which. A subclass with more fields
// overrides it and calls this version first. The helpers for check boxes and radio pairs do
// nothing once an earlier field has failed, so after a failed save some members hold new values
// and others old ones.
void SegmentPropertyDialog::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_NAME, m_name);
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        ExchangeNumber(dx, c.nominal, m_nominal[i]);
        ShowOnly(dx, c.offset, m_offset[i]);
        ExchangeCheck(dx, c.full, m_flags[0][i]);
        ExchangeCheck(dx, c.partial, m_flags[1][i]);
        ExchangeCheck(dx, c.custom, m_flags[2][i]);
    }
    if (!dx.Failed()) {
        if (dx.m_bSaveAndValidate) {
            // No button checked (a code of another family) keeps the index it had.
            if (m_componentGroup->checkedId() >= 0)
                m_component = m_componentGroup->checkedId();
        } else if (QAbstractButton* button = m_componentGroup->button(m_component)) {
            button->setChecked(true);
        }
    }
    ExchangeNumber(dx, IDC_SHIFT, m_shiftValue);
    ExchangeRadioPair(dx, IDC_ENCODER_PLUS, IDC_ENCODER_MINUS, m_encoderIsMinus);
    ShowOnly(dx, IDC_ENCODER_VALUE, m_encoderValue);
    ExchangeCheck(dx, m_encoderEnableId, m_useEncoder);
    ExchangeCheck(dx, IDC_ANOTHER_ENABLE, m_useAnotherEncoderAlso);
    ExchangeRadioPair(dx, IDC_ANOTHER_PLUS, IDC_ANOTHER_MINUS, m_anotherEncoderIsMinus);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ANOTHER_OFFSET, m_anotherEncoderIndexOffset);
    ExchangeNumber(dx, IDC_LIMIT_MIN, m_encoderLimitMin);
    ExchangeNumber(dx, IDC_LIMIT_MAX, m_encoderLimitMax);
}

// True reads and validates the controls into the members, false writes the members to the
// controls. The link itself is not touched, so a failed save can be corrected by the user or
// dropped with Cancel.
bool SegmentPropertyDialog::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void SegmentPropertyDialog::accept()
{
    // Input that fails validation keeps the dialog open.
    if (UpdateData(true))
        QDialog::accept();
}

void SegmentPropertyDialog::OnNavigate(int direction)
{
    if (!UpdateData(true))
        return;
    m_navigate = direction;
    // Calls the base class directly, because accept() of this class would read and validate the
    // controls a second time.
    QDialog::accept();
}

void SegmentPropertyDialog::OnZero()
{
    // Saving first preserves edits the user has made in other fields, which the redisplay below
    // would otherwise replace with the older member values. If a field is invalid nothing is
    // zeroed. Nominal values and flags are kept; only the offsets change.
    if (!UpdateData(true))
        return;
    for (double& offset : m_offset)
        offset = 0.0;
    UpdateData(false);
}

// The link fills and reads back the members itself, as for the other link types; the dialog only needs to know
// which kind of link it shows.
DSegmentProperties::DSegmentProperties(Segment6DOF& /*segment*/, QWidget* parent)
    : SegmentPropertyDialog(IDD, QStringLiteral("Manipulator Segment Properties - General 6-DOF"),
                            { { "X", 1015, 1021, 1022, 1034, 1040 },
                              { "Y", 1016, 1024, 1029, 1035, 1041 },
                              { "Z", 1017, 1025, 1030, 1036, 1042 },
                              { "Rx", 1018, 1026, 1031, 1037, 1043 },
                              { "Ry", 1019, 1027, 1032, 1038, 1044 },
                              { "Rz", 1020, 1028, 1033, 1039, 1045 } },
                            { { "None", 0 }, { "X", 1 }, { "Y", 2 }, { "Z", 3 }, { "Rx", 4 }, { "Ry", 5 },
                              { "Rz", 6 } },
                            IDC_ENCODER_ENABLE, parent)
{
    setObjectName(QStringLiteral("DSegmentProperties"));
    auto* invert = dialogkit::Button(this, IDC_INVERT, QStringLiteral("Invert"));
    ButtonRow()->addWidget(invert);
    connect(invert, &QPushButton::clicked, this, &DSegmentProperties::OnInvert);
    // The clicked signal comes only from the user. The toggled signal would also fire when
    // UpdateData(false) sets the box, and the handler would then read the controls back while they
    // are still being filled.
    connect(Find<QCheckBox>(*this, IDC_ANOTHER_ENABLE), &QCheckBox::clicked, this,
            &DSegmentProperties::OnAnotherEncoder);
}

// Replaces the six nominal values by those of the inverse transform, passing through a Transform
// because the inverse of a combined rotation and translation is not found by changing signs. With
// zero rotations it does come down to that: X = 100 becomes X = -100. Offsets take no part and
// stay as they were.
void DSegmentProperties::OnInvert()
{
    if (!UpdateData(true))
        return;
    // The order here is the column order of this dialog: X, Y, Z, then Rx, Ry, Rz. Reordering the
    // column list means changing these indices and the ones below.
    SixDOFVector shown;
    shown.Translation = Vector(m_nominal[0], m_nominal[1], m_nominal[2]);
    shown.Rotation = Vector(m_nominal[3], m_nominal[4], m_nominal[5]);
    Transform frame;
    shown.ComputeTransform(frame);
    Transform inverse;
    frame.Invert(&inverse);
    shown.Set(inverse);
    m_nominal[0] = shown.Translation.x;
    m_nominal[1] = shown.Translation.y;
    m_nominal[2] = shown.Translation.z;
    m_nominal[3] = shown.Rotation.x;
    m_nominal[4] = shown.Rotation.y;
    m_nominal[5] = shown.Rotation.z;
    // Needed at once, since a later save would otherwise compare the old text with the new numbers
    // and undo the inversion.
    UpdateData(false);
}

void DSegmentProperties::OnAnotherEncoder()
{
    UpdateData(true);
}

// The encoder's Enable box has id 1020 here because 1046 is the Custom flag of Fx; in the 6-DOF
// dialog it is the reverse, with 1020 as the nominal edit of Rz. Ids may thus not be carried over
// from one dialog to another. The rows use all seven columns, and Fz comes before Fx and Fy, so
// the link must list its field addresses in that same order.
DSegmentDHProp::DSegmentDHProp(QWidget* parent)
    : SegmentPropertyDialog(IDD, QStringLiteral("Manipulator Segment Properties - Denavit-Hartenberg"),
                            { { "Alpha", 1015, 1021, 1022, 1034, 1040 },
                              { "A", 1016, 1024, 1029, 1035, 1041 },
                              { "D", 1017, 1025, 1030, 1036, 1042 },
                              { "Theta", 1018, 1026, 1031, 1037, 1043 },
                              { "Fz (joint)", 1019, 1027, 1032, 1038, 1044 },
                              { "Fx", 1028, 1033, 1039, 1045, 1046 },
                              { "Fy", 1047, 1048, 1049, 1050, 1051 } },
                            { { "None", 0 }, { "Alpha", 7 }, { "A", 8 }, { "D", 9 }, { "Theta", 10 } },
                            IDC_ENCODER_ENABLE, parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DSegmentDHProp"));
    auto* load = new QGroupBox(QStringLiteral("Load"), this);
    auto* row = new QHBoxLayout(load);
    row->addWidget(new QLabel(QStringLiteral("Joint (kg):"), load));
    row->addWidget(NumberEdit(load, IDC_JOINT_MASS));
    row->addWidget(new QLabel(QStringLiteral("Link (kg):"), load));
    row->addWidget(NumberEdit(load, IDC_LINK_MASS));
    row->addWidget(new QLabel(QStringLiteral("Link CG (xyz):"), load));
    // The three edits take the consecutive ids 1078 to 1080 for x, y and z, which must stay free
    // for them; DoDataExchange counts through them in the same way.
    for (int i = 0; i < 3; ++i)
        row->addWidget(NumberEdit(load, IDC_CG_X + i));
    Body()->addWidget(load);
}

void DSegmentDHProp::DoDataExchange(QorDataExchange& dx)
{
    // The shared fields go first, so they are also validated before the masses and the centre of
    // gravity.
    SegmentPropertyDialog::DoDataExchange(dx);
    ExchangeNumber(dx, IDC_JOINT_MASS, m_jointMass);
    ExchangeNumber(dx, IDC_LINK_MASS, m_linkMass);
    for (int i = 0; i < 3; ++i)
        ExchangeNumber(dx, IDC_CG_X + i, m_linkCG[i]);
}

// M stands fourth, between L and Theta, although its ids are out of sequence; the row order and
// not the id decides which array entry a parameter uses. F is a table row but not a component
// choice, so it can be calibrated but not driven by the joint.
DSegmentHRProp::DSegmentHRProp(QWidget* parent)
    : SegmentPropertyDialog(IDD, QStringLiteral("Manipulator Segment Properties - Hayati-Roberts"),
                            { { "Alpha", 1015, 1021, 1022, 1034, 1040 },
                              { "Beta", 1016, 1024, 1029, 1035, 1041 },
                              { "L", 1017, 1025, 1030, 1036, 1042 },
                              { "M", 1028, 1033, 1039, 1045, 1046 },
                              { "Theta", 1018, 1026, 1031, 1037, 1043 },
                              { "F", 1019, 1027, 1032, 1038, 1044 } },
                            { { "None", 0 }, { "Alpha", 11 }, { "Beta", 12 }, { "L", 13 }, { "M", 14 },
                              { "Theta", 15 } },
                            IDC_ENCODER_ENABLE, parent)
{
    setObjectName(QStringLiteral("DSegmentHRProp"));
}
