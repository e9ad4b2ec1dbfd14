// The link property dialogs driven offscreen: what they show, what OK, Previous and Next write back, and that
// Cancel (also after Zero) leaves the link untouched byte for byte.
#include "brontal/DSegmentProperties.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "brontal/SegmentHR.h"
#include "qorcore/ui/QorDataExchange.h"
#include "testsupport/ArchiveBytes.h"
#include "testsupport/DialogTestSupport.h"
#include "testsupport/WindowShot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using SegmentDialogs = DialogTest;

// The result of FindControl is dereferenced at once, so the id must belong to a control of this
// dialog.
QString Text(QWidget& dialog, int id)
{
    return QorDataExchange::ControlText(*QorDataExchange::FindControl(dialog, id));
}

// Text that is not a number, an empty edit included, reads as 0.
double Number(QWidget& dialog, int id)
{
    return Text(dialog, id).toDouble();
}

// Replaces the whole text at once. Qt then emits textChanged but not textEdited, and the cast is
// unchecked, so the id must be that of a line edit.
void Type(QWidget& dialog, int id, const QString& text)
{
    static_cast<QLineEdit*>(QorDataExchange::FindControl(dialog, id))->setText(text);
}

// Works as a user's click does: a check box toggles, and a disabled button ignores it. The outcome
// for a check box therefore depends on its state before.
void Click(QWidget& dialog, int id)
{
    static_cast<QAbstractButton*>(QorDataExchange::FindControl(dialog, id))->click();
}

// The label must match exactly. Callers use the result without a check, so they may only ask for
// labels the dialog has.
QRadioButton* Radio(QWidget& dialog, const QString& text)
{
    for (auto* radio : dialog.findChildren<QRadioButton*>())
        if (radio->text() == text)
            return radio;
    return nullptr;
}

// Gives a joint with values in nominal, offset, flag and mass fields, so that a lost or wrongly
// cleared field can be told from a default. The offsets in particular are non-zero to give the
// Zero button something to clear.
SegmentDH MakeDH()
{
    SegmentDH link;
    link.Name = QStringLiteral("Joint 2");
    link.nominalValues.Alpha = -90;
    link.nominalValues.A = 150;
    link.nominalValues.Theta = 30;
    link.offsetValues.Alpha = 0.25;
    link.offsetValues.D = -0.5;
    link.offsetValues.Flexibility = Vector(1e-6, 2e-6, 3e-6);
    link.fullCalFlags.A = true;
    link.JointVar.componentType = JointVariable::DH_THETA;
    link.JointVar.encoderValue = 12.5;
    link.JointMass = 20;
    link.LinkCG = Vector(1, 2, 3);
    return link;
}

TEST_F(SegmentDialogs, CancelLeavesEachLinkTypeUnchanged)
{
    Segment6DOF tool;
    tool.Name = QStringLiteral("Tool");
    tool.nominalValues.Translation = Vector(0, 0, 200);
    tool.offsetValues.Rotation = Vector(0.1, 0, 0);
    SegmentDH dh = MakeDH();
    SegmentHR hr;
    hr.nominalValues.Beta = 0.5;
    hr.offsetValues.M = 0.75;

    // Going through the base pointer makes Properties choose the dialog of each link type. The
    // actions below therefore use only ids that all three dialogs have.
    for (Segment* link : std::initializer_list<Segment*>{ &tool, &dh, &hr }) {
        SCOPED_TRACE(link->Name.toStdString());
        // Comparing the stored bytes covers every stored field, without listing them for each
        // type.
        const QByteArray before = TestBytes::StoreObject(*link);
        // The actions have to be registered before Properties is called, because that call does
        // not return until the dialog is closed.
        WhenShown<SegmentPropertyDialog>([](SegmentPropertyDialog& dialog) {
            Type(dialog, SegmentPropertyDialog::IDC_NAME, QStringLiteral("Changed"));
            Type(dialog, 1015, QStringLiteral("77"));
            Click(dialog, 1022);
            Click(dialog, SegmentPropertyDialog::IDC_ZERO);
            // Shows that Zero did act on the display, so the unchanged link afterwards is due to
            // Cancel.
            EXPECT_EQ(Number(dialog, 1024), 0.0);
            dialog.reject();
        });
        // 5 is none of the results -1, 0 and 1, so reading 0 afterwards proves that the call wrote
        // it.
        int navigate = 5;
        EXPECT_FALSE(link->Properties(navigate));
        EXPECT_EQ(navigate, 0);
        EXPECT_EQ(TestBytes::StoreObject(*link), before);
    }
}

TEST_F(SegmentDialogs, DenavitHartenbergEditsAndZeroReachTheLinkThroughNext)
{
    SegmentDH link = MakeDH();
    WhenShown<DSegmentDHProp>([](DSegmentDHProp& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manipulator Segment Properties - Denavit-Hartenberg"));
        EXPECT_EQ(Number(dialog, 1015), -90.0);
        EXPECT_EQ(Number(dialog, 1021), 0.25); // Alpha offset, shown only
        EXPECT_EQ(Number(dialog, SegmentPropertyDialog::IDC_ENCODER_VALUE), 12.5);
        EXPECT_TRUE(Radio(dialog, QStringLiteral("Theta"))->isChecked());
        EXPECT_TRUE(static_cast<QCheckBox*>(QorDataExchange::FindControl(dialog, 1029))->isChecked()); // A, full

        Type(dialog, 1016, QStringLiteral("155.5")); // A
        Type(dialog, 1047, QStringLiteral("4e-6"));  // Fy nominal
        // MakeDH set this flag, so the click clears it. The custom flag for Fy was off, so the
        // next click sets that one.
        Click(dialog, 1029);                         // A no longer a full-calibration variable
        Click(dialog, 1051);                         // Fy a custom one
        Radio(dialog, QStringLiteral("D"))->click();
        Type(dialog, SegmentPropertyDialog::IDC_SHIFT, QStringLiteral("-3"));
        Click(dialog, SegmentPropertyDialog::IDC_ENCODER_MINUS);
        Type(dialog, SegmentPropertyDialog::IDC_LIMIT_MAX, QStringLiteral("170"));
        Type(dialog, DSegmentDHProp::IDC_LINK_MASS, QStringLiteral("8"));
        // The edits for the centre of gravity have consecutive ids, X, Y, Z, so adding 2 gives Z.
        Type(dialog, DSegmentDHProp::IDC_CG_X + 2, QStringLiteral("9"));
        // Pressed after the nominal edits on purpose: it clears the offsets only, so A = 155.5 and
        // Fy = 4e-6 must still reach the link.
        Click(dialog, SegmentPropertyDialog::IDC_ZERO);
        Click(dialog, SegmentPropertyDialog::IDC_NEXT);
    });
    int navigate = 0;
    EXPECT_TRUE(link.Properties(navigate));
    // Next writes the edits back as OK does and asks the caller to move on by 1; Previous gives -1
    // and plain OK gives 0.
    EXPECT_EQ(navigate, 1);
    EXPECT_EQ(link.Name, QStringLiteral("Joint 2"));
    EXPECT_DOUBLE_EQ(link.nominalValues.A, 155.5);
    EXPECT_DOUBLE_EQ(link.nominalValues.Flexibility.y, 4e-6);
    EXPECT_FALSE(link.fullCalFlags.A);
    EXPECT_TRUE(link.customCalFlags.Fy);
    // These are the offsets MakeDH filled with non-zero values.
    for (double offset : { link.offsetValues.Alpha, link.offsetValues.D, link.offsetValues.Flexibility.x,
                           link.offsetValues.Flexibility.y, link.offsetValues.Flexibility.z })
        EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(link.JointVar.componentType, JointVariable::DH_D);
    EXPECT_DOUBLE_EQ(link.JointVar.shiftValue, -3);
    EXPECT_EQ(link.JointVar.encoderIsMinus, 1);
    EXPECT_DOUBLE_EQ(link.JointVar.encoderLimitMax, 170);
    // Fields nobody touched come through the write-back unchanged.
    EXPECT_DOUBLE_EQ(link.JointVar.encoderValue, 12.5);
    EXPECT_DOUBLE_EQ(link.JointMass, 20);
    EXPECT_DOUBLE_EQ(link.LinkMass, 8);
    EXPECT_DOUBLE_EQ(link.LinkCG.z, 9);
}

TEST_F(SegmentDialogs, UncheckingTheEncoderZeroesItsReadingAndTheLinkIsNoLongerAJoint)
{
    SegmentDH link = MakeDH();
    // The box starts out checked only for a link that is a joint. Otherwise the click below would
    // switch the encoder on.
    ASSERT_TRUE(link.JointVar.IsVariable());
    WhenShown<DSegmentDHProp>([](DSegmentDHProp& dialog) {
        Click(dialog, DSegmentDHProp::IDC_ENCODER_ENABLE);
        dialog.accept();
    });
    int navigate = 5;
    EXPECT_TRUE(link.Properties(navigate));
    EXPECT_EQ(navigate, 0);
    // The 12.5 from MakeDH is dropped, so a link that is no longer a joint keeps no hidden
    // reading.
    EXPECT_EQ(link.JointVar.encoderValue, 0.0);
    EXPECT_FALSE(link.JointVar.IsVariable());
}

TEST_F(SegmentDialogs, HayatiRobertsShowsItsComponentAndPreviousKeepsIt)
{
    SegmentHR link;
    link.JointVar.componentType = JointVariable::HR_ALPHA;
    link.nominalValues.M = 3;
    // More digits than the dialog shows. Reading the shown text back would change the value, which
    // the exact comparisons at the end would notice.
    link.nominalValues.Beta = 0.123456789012;
    link.offsetValues.Theta = 0.123456789012;
    WhenShown<DSegmentHRProp>([](DSegmentHRProp& dialog) {
        EXPECT_TRUE(Radio(dialog, QStringLiteral("Alpha"))->isChecked());
        EXPECT_EQ(Number(dialog, 1028), 3.0);                    // M nominal
        // The wide tolerance allows for the rounded display; the stored value is checked exactly
        // later.
        EXPECT_NEAR(Number(dialog, 1026), 0.123456789012, 1e-3); // Theta offset
        Type(dialog, 1017, QStringLiteral("42"));                // L
        Click(dialog, SegmentPropertyDialog::IDC_PREVIOUS);
    });
    int navigate = 0;
    EXPECT_TRUE(link.Properties(navigate));
    EXPECT_EQ(navigate, -1);
    // The component is one that only this link type uses, so the radio buttons must map back to
    // the same code.
    EXPECT_EQ(link.JointVar.componentType, JointVariable::HR_ALPHA);
    EXPECT_DOUBLE_EQ(link.nominalValues.L, 42);
    EXPECT_EQ(link.offsetValues.Theta, 0.123456789012) << "an offset is never read back from its rounded display";
    EXPECT_EQ(link.nominalValues.Beta, 0.123456789012) << "an untouched edit keeps the digits it did not show";
}

TEST_F(SegmentDialogs, InvertShowsTheInverseFrameAndTwiceBringsTheNominalBack)
{
    Segment6DOF link;
    link.nominalValues.Translation = Vector(100, 0, 0);
    link.nominalValues.Rotation = Vector(0, 0, 90);
    link.JointVar.componentType = JointVariable::Rz;
    WhenShown<DSegmentProperties>([](DSegmentProperties& dialog) {
        EXPECT_TRUE(Radio(dialog, QStringLiteral("Rz"))->isChecked());
        Click(dialog, DSegmentProperties::IDC_INVERT);
        // Rz(90) then X 100: the inverse moves -100 along the rotated Y and turns back by -90.
        EXPECT_NEAR(Number(dialog, 1015), 0.0, 1e-6);
        // The inverse translation is -(Rz(-90) * (100, 0, 0)) = -(0, -100, 0), which is 100 on Y.
        EXPECT_NEAR(Number(dialog, 1016), 100.0, 1e-6);
        EXPECT_NEAR(Number(dialog, 1020), -90.0, 1e-6);
        // The second press works on the inverted values in the dialog, not on the link, which is
        // not written until accept.
        Click(dialog, DSegmentProperties::IDC_INVERT);
        dialog.accept();
    });
    int navigate = 0;
    EXPECT_TRUE(link.Properties(navigate));
    // Near and not equal, because the values went through two inversions and their display.
    EXPECT_NEAR(link.nominalValues.Translation.x, 100.0, 1e-6);
    EXPECT_NEAR(link.nominalValues.Translation.y, 0.0, 1e-6);
    EXPECT_NEAR(link.nominalValues.Rotation.z, 90.0, 1e-6);
    // Inverting changes the frame only; the joint stays on the same component.
    EXPECT_EQ(link.JointVar.componentType, JointVariable::Rz);
}

// Each link type's dialog as its link fills it.
TEST_F(SegmentDialogs, Screenshot)
{
    Segment6DOF tool;
    tool.Name = QStringLiteral("Tool");
    tool.nominalValues.Translation = Vector(12.5, -7, 180);
    tool.offsetValues.Rotation = Vector(0.1, 0, 0);
    tool.fullCalFlags.X = 1;
    SegmentDH dh = MakeDH();
    SegmentHR hr;
    hr.Name = QStringLiteral("Joint 3");
    hr.JointVar.componentType = JointVariable::HR_THETA;
    hr.nominalValues.Beta = 0.5;
    hr.nominalValues.L = 600;
    hr.offsetValues.M = 0.75;
    // The base pointers let one loop open three different dialogs, and the text names the picture.
    const std::pair<Segment*, const char*> links[] = { { &tool, "segment-6dof-properties" },
                                                       { &dh, "segment-dh-properties" },
                                                       { &hr, "segment-hr-properties" } };
    for (const auto& [link, name] : links) {
        SCOPED_TRACE(name);
        // A structured binding cannot be captured directly in C++17, so the lambda gets its own
        // copy under the same name.
        WhenShown<SegmentPropertyDialog>([name = name](SegmentPropertyDialog& dialog) {
            const QImage picture = windowshot::Take(dialog, QString::fromLatin1(name));
            EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
            dialog.reject();
        });
        int navigate = 0;
        // The dialog was rejected, so the call reports that nothing was changed.
        EXPECT_FALSE(link->Properties(navigate));
    }
}

} // namespace
