/*
 * Moves a colour map's ranging settings between its ColorObOpt and a set of Qt controls, with the
 * dialog's limit fields and m_method in between. The first show fills fields and controls from the
 * map. An apply runs the other way: UpdateData(true) reads the controls into the fields,
 * RangeCheck corrects the limits on their way into the settings, then the key is redrawn and the
 * map is told. A second, smaller dialog picks three base colours and hands them back in its own
 * fields. With a null colour map the controls still respond, but nothing is stored.
 */
#include "qorcore/ui/DColorObDiag.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/ColorKeyControl.h"
#include "qorcore/ui/ColorOb.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// How far a saturation limit is pushed past a tolerance that crossed it.
constexpr double kLimitGap = 0.01;

// Ties a limit's group box and edit to its caption. Both createLimitGroups and ApplyVisibility
// walk this table, so a limit added here is built and shown or hidden without further code there.
struct LimitControls
{
    int group;
    int edit;
    const char* text;
};
// From the top of the scale down, as the key shows them.
constexpr LimitControls kLimits[4] = {
    { DColorObDiag::IDC_SAT_HIGH_GROUP, DColorObDiag::IDC_SAT_HIGH, "High Saturation Limit" },
    { DColorObDiag::IDC_TOL_HIGH_GROUP, DColorObDiag::IDC_TOL_HIGH, "High Tolerance" },
    { DColorObDiag::IDC_TOL_LOW_GROUP, DColorObDiag::IDC_TOL_LOW, "Low Tolerance" },
    { DColorObDiag::IDC_SAT_LOW_GROUP, DColorObDiag::IDC_SAT_LOW, "Low Saturation Limit" },
};

// Indexed by method number, in step with kMethodButtons: entry i is the caption of the button that
// sets m_method to i.
const char* const kMethodTexts[5] = { "Use Object Color (no colorization)", "Toleranced (Go / No-Go)",
                                      "Toleranced (Continuous)", "Continuous (Specific Range)",
                                      "Continuous (Entire Range)" };

bool IsSaturation(int edit)
{
    return edit == DColorObDiag::IDC_SAT_HIGH || edit == DColorObDiag::IDC_SAT_LOW;
}

} // namespace

// ---- DColorObDiag ----

DColorObDiag::DColorObDiag(ColorOb* colorOb, QWidget* parent) : QDialog(parent), m_colorOb(colorOb)
{
    setObjectName(QStringLiteral("DColorObDiag"));
    setWindowTitle(QStringLiteral("Color Key"));

    // The parts are made before the layouts that join them; createColorKey in particular must have
    // set m_key before it is added to the row below.
    QGroupBox* methods = createMethodGroup();
    QVBoxLayout* buttons = createCommandButtons();
    QVBoxLayout* limits = createLimitGroups();
    createColorKey();

    auto* left = new QVBoxLayout;
    left->addWidget(methods);
    left->addLayout(buttons);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(limits);
    row->addWidget(m_key, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

QGroupBox* DColorObDiag::createMethodGroup()
{
    using dialogkit::WithId;
    auto* methods = new QGroupBox(QStringLiteral("Color Ranging Method"), this);
    auto* methodLayout = new QVBoxLayout(methods);
    for (int method = 0; method < 5; ++method) {
        // The buttons share the group box as parent, which is what makes Qt treat them as one
        // exclusive set.
        auto* radio =
            WithId(new QRadioButton(QString::fromLatin1(kMethodTexts[method]), methods), kMethodButtons[method]);
        methodLayout->addWidget(radio);
        // Qt emits clicked for a user's click but not for setChecked, so filling the buttons from
        // m_method does not set off an apply.
        connect(radio, &QRadioButton::clicked, this,
                [this] { CallHandler(lcQorEventLoop, "Color Key: applying the method", [this] { OnApply(); }); });
    }
    return methods;
}

QVBoxLayout* DColorObDiag::createCommandButtons()
{
    auto* buttons = new QVBoxLayout;
    auto* baseColors = dialogkit::Button(this, IDC_CHANGE_BASE_COLORS, QStringLiteral("Change Base Colors"));
    auto* autoRange = dialogkit::Button(this, IDC_AUTO_RANGE, QStringLiteral("Auto-Range Limits"));
    auto* apply = dialogkit::Button(this, IDC_APPLY, QStringLiteral("Apply"));
    for (QPushButton* button : { baseColors, autoRange, apply })
        buttons->addWidget(button);
    buttons->addStretch(1);
    connect(baseColors, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Color Key: changing the base colours", [this] { OnChangeBaseColors(); });
    });
    connect(autoRange, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Color Key: setting the limits from the data", [this] { OnAutoRange(); });
    });
    connect(apply, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "Color Key: applying", [this] { OnApply(); }); });
    // Hidden buttons keep their place, so the dialog does not jump when the method changes.
    QSizePolicy keepPlace = autoRange->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    autoRange->setSizePolicy(keepPlace);
    return buttons;
}

QVBoxLayout* DColorObDiag::createLimitGroups()
{
    using dialogkit::WithId;
    auto* limits = new QVBoxLayout;
    for (const LimitControls& limit : kLimits) {
        auto* group = WithId(new QGroupBox(QString::fromLatin1(limit.text), this), limit.group);
        auto* groupLayout = new QVBoxLayout(group);
        auto* edit = WithId(new QLineEdit(group), limit.edit);
        edit->setMinimumWidth(120);
        groupLayout->addWidget(edit);
        QSizePolicy policy = group->sizePolicy();
        // As with the auto-range button, a hidden group keeps its space, so the other limits stay
        // where they are when the method changes.
        policy.setRetainSizeWhenHidden(true);
        group->setSizePolicy(policy);
        limits->addWidget(group);
    }
    limits->addStretch(1);
    return limits;
}

void DColorObDiag::createColorKey()
{
    m_key = dialogkit::WithId(new ColorKeyControl(this), IDC_COLOR_BAR);
    m_key->SetColorOb(m_colorOb);
    m_key->setMinimumSize(150, 300);
    connect(m_key, &ColorKeyControl::Clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Color Key: reporting a click on the colour bar", [this] {
            if (m_colorOb)
                m_colorOb->OnColorBarClicked();
        });
    });
}

// The tolerances win over the saturation limits, and the high tolerance over the low one. The
// order matters: tolLow is settled before satLow is compared with it. For example satHigh 1,
// tolHigh 2, tolLow 3, satLow 2.5 gives tolLow 2, then satHigh 2.01, then satLow 1.99. Limits that
// are merely equal are left as they are, because the tests are strict.
void DColorObDiag::RangeCheck(double satHigh, double tolHigh, double tolLow, double satLow, ColorObOpt& into)
{
    if (tolHigh < tolLow)
        tolLow = tolHigh;
    if (tolHigh > satHigh)
        satHigh = tolHigh + kLimitGap;
    if (tolLow < satLow)
        satLow = tolLow - kLimitGap;
    into.satHigh = satHigh;
    into.tolHigh = tolHigh;
    into.tolLow = tolLow;
    into.satLow = satLow;
}

DColorObDiag::Visible DColorObDiag::VisibleFor(int method)
{
    switch (method) {
    case ColorObOpt::kGoNoGo: return { false, true, false };
    case ColorObOpt::kTolerancedGraded: return { true, true, true };
    case ColorObOpt::kSpecificRange: return { true, false, true };
    // Object colour, the entire range and any unknown number use no typed limits, so all the limit
    // controls disappear.
    default: return { false, false, false };
    }
}

// Serves both directions; dx.m_bSaveAndValidate tells whether the controls are read or written.
// The limits go first, and a failure there returns before the buttons are looked at, so m_method
// keeps its former value when a limit cannot be read.
void DColorObDiag::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_SAT_HIGH, m_satHigh);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TOL_HIGH, m_tolHigh);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TOL_LOW, m_tolLow);
    QorDDXFunctions::DDX_TextQor(dx, IDC_SAT_LOW, m_satLow);
    if (dx.Failed())
        return;
    for (int method = 0; method < 5; ++method) {
        auto* radio = qobject_cast<QRadioButton*>(QorDataExchange::FindControl(*this, kMethodButtons[method]));
        if (!radio)
            continue;
        if (dx.m_bSaveAndValidate) {
            if (radio->isChecked())
                m_method = method;
        } else {
            // A method no button stands for leaves every button clear.
            radio->setAutoExclusive(false);
            // Qt will not clear the checked button of an auto-exclusive set through
            // setChecked(false), so exclusivity is off just for this call. With m_method at 3,
            // button 3 ends up checked and the other four clear.
            radio->setChecked(method == m_method);
            radio->setAutoExclusive(true);
        }
    }
}

bool DColorObDiag::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

// Goes through the fields to the edits, replacing whatever was typed. UpdateData(false) also sets
// the method buttons again from m_method, so that field must be current before the call.
void DColorObDiag::ShowLimitsOf(const ColorObOpt& settings)
{
    m_satHigh = settings.satHigh;
    m_tolHigh = settings.tolHigh;
    m_tolLow = settings.tolLow;
    m_satLow = settings.satLow;
    UpdateData(false);
}

void DColorObDiag::OnInitDialog()
{
    QorWidgetTranslation::Translate(this, 1);
    m_key->SetColorOb(m_colorOb);
    if (m_colorOb) {
        m_method = m_colorOb->settings.rangeMethod;
        // A map that ranges itself recomputes its limits before they are copied to the edits; the
        // other way round the edits would open with outdated numbers.
        if (m_colorOb->autoRanges)
            CallHandler(lcQorEventLoop, "Color Key: setting the limits from the data",
                        [this] { m_colorOb->OnSetRanges(); });
        ShowLimitsOf(m_colorOb->settings);
    } else {
        UpdateData(false);
    }
    // Has to follow the reading of rangeMethod, since visibility is derived from m_method.
    ApplyVisibility();
}

void DColorObDiag::showEvent(QShowEvent* event)
{
    // Qt sends a show event on later shows too. The flag keeps those from overwriting the user's
    // edits with the stored settings.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void DColorObDiag::ApplyVisibility()
{
    const Visible visible = VisibleFor(m_method);
    for (const LimitControls& limit : kLimits) {
        const bool show = IsSaturation(limit.edit) ? visible.saturation : visible.tolerance;
        for (int id : { limit.group, limit.edit })
            if (QWidget* control = QorDataExchange::FindControl(*this, id))
                control->setVisible(show);
    }
    if (QWidget* autoRange = QorDataExchange::FindControl(*this, IDC_AUTO_RANGE))
        autoRange->setVisible(visible.autoRange);
}

// Stores the limits but not the method: m_method is refreshed from the buttons, while
// settings.rangeMethod waits for OnApply.
bool DColorObDiag::CopyEditsToObject()
{
    if (!UpdateData(true))
        return false;
    if (m_colorOb)
        RangeCheck(m_satHigh, m_tolHigh, m_tolLow, m_satLow, m_colorOb->settings);
    return true;
}

// Returns false, with the settings untouched, when the controls cannot be read; accept relies on
// that to keep the dialog open. Without a colour map it returns true after updating the
// visibility.
bool DColorObDiag::OnApply()
{
    if (!UpdateData(true))
        return false;
    ApplyVisibility();
    if (!m_colorOb)
        return true;
    RangeCheck(m_satHigh, m_tolHigh, m_tolLow, m_satLow, m_colorOb->settings);
    m_colorOb->settings.rangeMethod = m_method;
    // Runs after RangeCheck and after the new method is stored, so the map's own ranging sees the
    // current settings and has the last word on the limits.
    if (m_colorOb->autoRanges)
        m_colorOb->OnSetRanges();
    // The settings are complete by now, so both the key and the map's handler work from the new
    // values.
    m_key->RedrawBar();
    m_colorOb->OnApplyColorChanges();
    return true;
}

void DColorObDiag::OnAutoRange()
{
    if (!CopyEditsToObject() || !m_colorOb)
        return;
    m_colorOb->OnSetRanges();
    // OnApply reads the edits again, so the new limits must be in them first; otherwise the old
    // text would be written back over the limits just set.
    ShowLimitsOf(m_colorOb->settings);
    OnApply();
}

// Works on the settings directly instead of through the dialog's fields. An accepted choice is
// stored at once and shown in the key, but OnApplyColorChanges is not called here; that comes with
// the next apply.
void DColorObDiag::OnChangeBaseColors()
{
    if (!m_colorOb)
        return;
    ColorObOpt& settings = m_colorOb->settings;
    DBaseColors dialog(this);
    // The dialog's own starting value is passed as the fallback, so a colour with no component
    // above one half leaves that field unchanged.
    dialog.m_high = DBaseColors::ChoiceOf(settings.highColor, dialog.m_high);
    dialog.m_mid = DBaseColors::ChoiceOf(settings.midColor, dialog.m_mid);
    dialog.m_low = DBaseColors::ChoiceOf(settings.lowColor, dialog.m_low);
    dialogkit::UseLanguageFont(dialog, DBaseColors::IDD);
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.highColor = DBaseColors::PureColour(dialog.m_high);
    settings.midColor = DBaseColors::PureColour(dialog.m_mid);
    settings.lowColor = DBaseColors::PureColour(dialog.m_low);
    m_key->RedrawBar();
}

void DColorObDiag::accept()
{
    // Stays false unless OnApply finishes and returns true, so a limit that cannot be read leaves
    // the dialog open for correction.
    bool applied = false;
    CallHandler(lcQorEventLoop, "Color Key: applying", [&] { applied = OnApply(); });
    if (applied)
        QDialog::accept();
}

// ---- DBaseColors ----

DBaseColors::DBaseColors(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DBaseColors"));
    setWindowTitle(QStringLiteral("Base Colors"));
    const struct
    {
        int id;
        const char* label;
    } rows[3] = { { IDC_HIGH, "High Color:" }, { IDC_MID, "Mid Color:" }, { IDC_LOW, "Low Color:" } };
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[i].label), this), i, 0);
        // The lists stay empty until the first show, when the caller has set m_high, m_mid and
        // m_low.
        m_lists[i] = WithId(new QComboBox(this), rows[i].id);
        m_lists[i]->setMinimumWidth(120);
        grid->addWidget(m_lists[i], i, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

// The components are tested in the order red, green, blue, and the first hit decides: (0.6, 0.9,
// 0) gives kRed although green is stronger. Exactly 0.5 does not count.
int DBaseColors::ChoiceOf(const Vector& colour, int fallback)
{
    if (colour.x > 0.5)
        return kRed;
    if (colour.y > 0.5)
        return kGreen;
    if (colour.z > 0.5)
        return kBlue;
    return fallback;
}

Vector DBaseColors::PureColour(int choice)
{
    switch (choice) {
    case kRed: return Vector(1, 0, 0);
    case kGreen: return Vector(0, 1, 0);
    case kBlue: return Vector(0, 0, 1);
    // A number outside the three choices gives black.
    default: return Vector(0, 0, 0);
    }
}

void DBaseColors::showEvent(QShowEvent* event)
{
    if (!m_filled) {
        m_filled = true;
        QorWidgetTranslation::Translate(this, 1);
        const int choices[3] = { m_high, m_mid, m_low };
        for (int i = 0; i < 3; ++i) {
            m_lists[i]->clear();
            // The order must match the Choice values, because the list index is used directly as
            // the choice in both directions.
            for (const char* name : { "Red", "Green", "Blue" })
                m_lists[i]->addItem(QorLang[QString::fromLatin1(name)]);
            m_lists[i]->setCurrentIndex(choices[i]);
        }
    }
    QDialog::showEvent(event);
}

void DBaseColors::accept()
{
    int* choices[3] = { &m_high, &m_mid, &m_low };
    // An index of -1 means nothing is selected, and the field then keeps its earlier value.
    for (int i = 0; i < 3; ++i)
        if (m_lists[i]->currentIndex() >= 0)
            *choices[i] = m_lists[i]->currentIndex();
    QDialog::accept();
}
