/*
 * Asks for three numbers and converts them between the caller's coordinates and those shown to the
 * user. The static Ask functions set the mode and optional frame on a local dialog and pass it to
 * Run, which converts the vector for display, executes the dialog and converts the result back
 * after OK. SetDisplayVector and GetDisplayVector are inverse paths through the same frame, scale
 * and mode flags, so these must be set before Run and not change in between.
 */
#include "qorcore/ui/DGetVector.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDigits = 8;
}

DGetVector::DGetVector(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DGetVector"));
    setWindowTitle(QStringLiteral("Vector Input"));
    m_xLabel = QorLang[QStringLiteral("X")];
    m_yLabel = QorLang[QStringLiteral("Y")];
    m_zLabel = QorLang[QStringLiteral("Z")];

    auto* grid = new QGridLayout;
    auto* nameLabel = WithId(new QLabel(QStringLiteral("Name:"), this), IDC_NAME_LABEL);
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* name = WithId(new QLineEdit(this), IDC_NAME);
    // The name row is always built but starts hidden; the first show reveals it when m_showName is
    // set.
    nameLabel->hide();
    name->hide();
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1);
    const int labels[3] = { IDC_X_LABEL, IDC_Y_LABEL, IDC_Z_LABEL };
    const int edits[3] = { IDC_X, IDC_Y, IDC_Z };
    // Row 0 belongs to the name, so the coordinates take rows 1 to 3.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(WithId(new QLabel(this), labels[i]), i + 1, 0);
        auto* edit = WithId(new QLineEdit(this), edits[i]);
        edit->setMinimumWidth(140);
        grid->addWidget(edit, i + 1, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

void DGetVector::SetTransformAndScaleConversion(const Transform& frame, double scale)
{
    m_frame = frame;
    m_scale = scale;
    m_frameGiven = true;
}

// Goes from the caller's coordinates into the frame, then into display units. With a frame moved
// by (10, 0, 0) without rotation and a scale of 2, the point (13, 0, 0) becomes (3, 0, 0) and is
// shown as (6, 0, 0). A direction is only rotated, as an offset has no meaning for it, and a unit
// vector is not scaled either, to keep its length. Without a frame the values are shown as they
// are.
void DGetVector::SetDisplayVector(const Vector& v)
{
    Vector shown = v;
    if (m_frameGiven) {
        Transform inverse;
        m_frame.Invert(&inverse);
        if (m_direction) {
            inverse.MultiplyRot(v, &shown);
            if (!m_unit)
                shown *= m_scale;
        } else {
            inverse.Multiply(v, &shown);
            shown *= m_scale;
        }
    }
    m_x = shown.x;
    m_y = shown.y;
    m_z = shown.z;
}

void DGetVector::GetDisplayVector(Vector& v) const
{
    const Vector shown(m_x, m_y, m_z);
    v = shown;
    if (m_frameGiven) {
        if (m_direction) {
            m_frame.MultiplyRot(shown, &v);
            // A scale of zero cannot be divided out, so the step is skipped.
            if (!m_unit && m_scale != 0)
                v *= 1.0 / m_scale;
        } else {
            // The scale comes off before the frame is applied, the reverse of the display order;
            // otherwise the frame's offset would be divided too. The shown (6, 0, 0) from the
            // example above becomes (3, 0, 0) and then (13, 0, 0) again.
            const Vector unscaled = m_scale != 0 ? shown * (1.0 / m_scale) : shown;
            m_frame.Multiply(unscaled, &v);
        }
    }
    // Applies with or without a frame, so the user may type any length: (0, 3, 4) comes back as
    // (0, 0.6, 0.8).
    if (m_unit)
        v.Normalize();
}

void DGetVector::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_X_LABEL, m_xLabel);
    QorDDXFunctions::DDX_TextQor(dx, IDC_Y_LABEL, m_yLabel);
    QorDDXFunctions::DDX_TextQor(dx, IDC_Z_LABEL, m_zLabel);
    QorDDXFunctions::DDX_TextQor(dx, IDC_NAME, m_name);
    QorDDXFunctions::DDX_TextQor(dx, IDC_X, m_x, kDigits);
    QorDDXFunctions::DDX_TextQor(dx, IDC_Y, m_y, kDigits);
    QorDDXFunctions::DDX_TextQor(dx, IDC_Z, m_z, kDigits);
}

bool DGetVector::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void DGetVector::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        // The mode is not known in the constructor, so the direction captions replace X, Y and Z
        // here, before UpdateData(false) writes them to the labels.
        if (m_direction) {
            m_xLabel = QorLang[QStringLiteral("dX")];
            m_yLabel = QorLang[QStringLiteral("dY")];
            m_zLabel = QorLang[QStringLiteral("dZ")];
        }
        if (m_showName) {
            QorDataExchange::FindControl(*this, IDC_NAME_LABEL)->show();
            QorDataExchange::FindControl(*this, IDC_NAME)->show();
        }
        UpdateData(false);
        QorWidgetTranslation::Translate(this, 1);
    }
    QDialog::showEvent(event);
}

// When the exchange fails the dialog stays open and Run does not get its OK.
void DGetVector::accept()
{
    if (UpdateData(true))
        QDialog::accept();
}

// Returns 1 after OK and 0 otherwise; on 0 the caller's vector is left untouched, since it is
// written after the accepted check.
int DGetVector::Run(DGetVector& dialog, Vector& v)
{
    dialog.SetDisplayVector(v);
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    dialog.GetDisplayVector(v);
    return 1;
}

int DGetVector::AskUnitVector(Vector& v)
{
    DGetVector dialog;
    dialog.SetUnitVector();
    return Run(dialog, v);
}

int DGetVector::AskUnitVector(Vector& v, const Transform& frame, double scale)
{
    DGetVector dialog;
    dialog.SetUnitVector();
    // The frame has to be in place before Run, which converts v for display as its first step.
    dialog.SetTransformAndScaleConversion(frame, scale);
    return Run(dialog, v);
}

int DGetVector::AskDirectionVector(Vector& v)
{
    DGetVector dialog;
    dialog.SetDirectionVector();
    return Run(dialog, v);
}

int DGetVector::AskDirectionVector(Vector& v, const Transform& frame, double scale)
{
    DGetVector dialog;
    dialog.SetDirectionVector();
    dialog.SetTransformAndScaleConversion(frame, scale);
    return Run(dialog, v);
}

int DGetVector::AskPoint(Vector& v)
{
    DGetVector dialog;
    return Run(dialog, v);
}

int DGetVector::AskPoint(Vector& v, const Transform& frame, double scale)
{
    DGetVector dialog;
    dialog.SetTransformAndScaleConversion(frame, scale);
    return Run(dialog, v);
}

// Takes no frame, so the point is shown and returned in the caller's own coordinates. The name,
// like the vector, is written back after OK and keeps its old value on cancel.
int DGetVector::AskNamedPoint(Vector& v, QString& name)
{
    DGetVector dialog;
    dialog.SetShowName(true);
    dialog.SetName(name);
    if (!Run(dialog, v))
        return 0;
    dialog.GetName(name);
    return 1;
}
