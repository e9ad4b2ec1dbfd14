/*
 * Lets a user edit a list of materials and their coefficients, which are stored per degree
 * Fahrenheit and converted only for showing and typing. DCTEFileEditor shows the list as sortable
 * rows whose item data is the material's index; adding and editing run DCTEMaterial and check the
 * name, and once a material is added, edited or removed the rows are refilled and the file is
 * saved. Each change is thus saved at once, not when the editor closes. PromptForUserDefinedCTE
 * holds the checks for a new material and can be used without the editor.
 */
#include "qorcore/ui/MaterialDialogs.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include "platform/Prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A coefficient per degree Celsius is 1.8 times the one per degree Fahrenheit, as the Celsius
// degree is the larger step: 0.0000065 per F is 0.0000117 per C.
constexpr double kFahrenheitPerCelsius = 1.8;
constexpr int kDecimals = 12;
constexpr unsigned kMaterialPlacement =
    PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::ShowState | PersistentWnd::CheckMonitors;

QString CoefficientText(double perFahrenheit, bool celsius)
{
    const double shown = celsius ? perFahrenheit * kFahrenheitPerCelsius : perFahrenheit;
    // Twelve decimals leave room for coefficients this small: 0.0000065 is shown as
    // 0.000006500000.
    return QorFormat(QStringLiteral("%.*f"), kDecimals, AdjustDoubleForRounding(shown));
}

} // namespace

DCTEMaterial::DCTEMaterial(CTEMaterial& material, bool celsius, QWidget* parent)
    : QDialog(parent), m_material(material), m_celsius(celsius), m_label(QStringLiteral("Coefficient: (1/deg F)"))
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DCTEMaterial"));
    setWindowTitle(QStringLiteral("Define CTE Material"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    auto* name = WithId(new QLineEdit(this), IDC_NAME);
    name->setMinimumWidth(260);
    grid->addWidget(name, 0, 1);
    grid->addWidget(WithId(new QLabel(m_label, this), IDC_CTE_LABEL), 1, 0);
    grid->addWidget(WithId(new QLineEdit(this), IDC_CTE), 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

// Runs both ways: the widgets are found by the ids given in the constructor, and the label takes
// part so that its text can follow the unit.
void DCTEMaterial::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_NAME, m_name);
    QorDDXFunctions::DDX_TextQor(dx, IDC_CTE, m_cte);
    QorDDXFunctions::DDX_TextQor(dx, IDC_CTE_LABEL, m_label);
}

bool DCTEMaterial::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void DCTEMaterial::showEvent(QShowEvent* event)
{
    // Qt sends a show event for each showing; the flag keeps a later one from overwriting what the
    // user has typed.
    if (!m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        // Set after Translate, and put on screen by UpdateData(false), so the unit in use replaces
        // the text the constructor gave the label.
        m_label =
            QorLang[m_celsius ? QStringLiteral("Coefficient: (1/deg C)") : QStringLiteral("Coefficient: (1/deg F)")];
        m_name = m_material.GetName();
        m_cte = m_celsius ? m_material.GetCTE() * kFahrenheitPerCelsius : m_material.GetCTE();
        UpdateData(false);
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DCTEMaterial"), *this,
                                      kMaterialPlacement);
    }
    QDialog::showEvent(event);
}

void DCTEMaterial::accept()
{
    if (!UpdateData(true))
        return;
    m_material.SetName(m_name);
    // The inverse of showEvent: 0.0000117 typed per degree C is stored as 0.0000065 per degree F.
    m_material.SetCTE(m_celsius ? m_cte / kFahrenheitPerCelsius : m_cte);
    QDialog::accept();
}

void DCTEMaterial::done(int result)
{
    // Accepting and rejecting both end in done, so the placement is saved either way.
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DCTEMaterial"), *this,
                               kMaterialPlacement);
    QDialog::done(result);
}

bool DCTEMaterial::Properties(CTEMaterial& material, bool celsius, QWidget* parent)
{
    CTEMaterial copy(material);
    DCTEMaterial dialog(copy, celsius, parent);
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    material = copy;
    return true;
}

// Asks until the name is neither blank nor taken, the user cancels, or declines to try again.
// material carries what was typed from one round to the next, so a clash needs only a new name. It
// may therefore hold the refused values when the result is false.
bool PromptForUserDefinedCTE(CTEMaterialList& list, bool celsius, CTEMaterial& material)
{
    for (;;) {
        if (!DCTEMaterial::Properties(material, celsius))
            return false;
        if (StringHelper::IsBlank(material.GetName())) {
            dialogkit::Message(QStringLiteral("Empty Material Names Not Allowed!"), Prompt::MB_OK);
            continue;
        }
        size_t index = 0;
        if (!list.FindMaterial(material.GetName(), index))
            return list.AddMaterial(material);
        if (dialogkit::Message(QStringLiteral("Material name must be unique.  Enter again?"),
                               Prompt::MB_YESNO | Prompt::MB_ICONQUESTION)
            != Prompt::IDYES)
            return false;
    }
}

// The result tells how the editor was closed, not whether anything changed: edits made before a
// cancel are already in list and have been saved.
bool PopMaterialEditor(CTEMaterialList& list, const QString& path, bool celsius)
{
    DCTEFileEditor editor(list, path, celsius);
    dialogkit::UseLanguageFont(editor, DCTEFileEditor::IDD);
    return editor.exec() == QDialog::Accepted;
}

// ---- DCTEFileEditor ----

DCTEFileEditor::MaterialFancyList::MaterialFancyList(DCTEFileEditor& editor) : m_editor(editor) {}

int DCTEFileEditor::MaterialFancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    const CTEMaterialList& materials = m_editor.m_materials;
    // The rows are item data, that is, indices into the materials; one that is out of range
    // compares as equal instead of reading past the list.
    if (row1 >= materials.GetSize() || row2 >= materials.GetSize())
        return 0;
    int result = 0;
    if (column == 0) {
        result = StringHelper::NumberedNameCompare(materials[row1].GetName(), materials[row2].GetName());
    } else if (column == 1) {
        // Compared as stored; the conversion factor is positive, so the order is the same in
        // either unit.
        const double a = materials[row1].GetCTE();
        const double b = materials[row2].GetCTE();
        result = a < b ? -1 : (a > b ? 1 : 0);
    }
    return ascending ? result : -result;
}

DCTEFileEditor::DCTEFileEditor(CTEMaterialList& list, const QString& path, bool celsius, QWidget* parent)
    : QDialog(parent), m_materials(list), m_path(path), m_celsius(celsius)
{
    setObjectName(QStringLiteral("DCTEFileEditor"));
    setWindowTitle(QStringLiteral("CTE Editor"));
    m_list = dialogkit::WithId(new MaterialFancyList(*this), IDC_LIST);
    m_list->setMinimumSize(460, 220);
    m_list->setRootIsDecorated(false);
    auto* add = dialogkit::Button(this, IDC_ADD, QStringLiteral("Add"));
    auto* edit = dialogkit::Button(this, IDC_EDIT, QStringLiteral("Edit"));
    auto* remove = dialogkit::Button(this, IDC_REMOVE, QStringLiteral("Remove"));
    auto* done = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("Done"));
    done->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(done);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, GuardedSlot(this, &DCTEFileEditor::OnAdd, "DCTEFileEditor: OnAdd"));
    connect(edit, &QPushButton::clicked, this, GuardedSlot(this, &DCTEFileEditor::OnEdit, "DCTEFileEditor: OnEdit"));
    connect(remove, &QPushButton::clicked, this,
            GuardedSlot(this, &DCTEFileEditor::OnRemove, "DCTEFileEditor: OnRemove"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { CallHandler(lcQorEventLoop, "Materials: edit", [this] { OnEdit(); }); });
}

void DCTEFileEditor::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        // Columns come before FillRows, which writes to column 1, and the widths are fitted after
        // it, when there is text to measure.
        m_list->InsertColumn(0, QorLang[QStringLiteral("Material Name")]);
        m_list->InsertColumn(
            1,
            QorLang[m_celsius ? QStringLiteral("Coefficient: (1/deg C)") : QStringLiteral("Coefficient: (1/deg F)")]);
        m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
        FillRows();
        m_list->header()->resizeSections(QHeaderView::ResizeToContents);
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DCTEFileEditor"), *this,
                                      kMaterialPlacement);
    }
    QDialog::showEvent(event);
}

void DCTEFileEditor::done(int result)
{
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DCTEFileEditor"), *this,
                               kMaterialPlacement);
    QDialog::done(result);
}

void DCTEFileEditor::FillRows()
{
    // The selection is remembered by material index, not by place on screen. After removing index
    // 2 of 5 materials, 2 is still below 4, so whatever now has that index is selected; after
    // removing index 4, nothing is.
    DWORD remembered = 0;
    const bool hadSelection = m_list->GetSingleSelection(remembered);
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_materials.GetSize(); ++i) {
        // The index is kept as the item's data, which lets the handlers find the material after
        // sorting.
        const int item = m_list->InsertItem(int(i), m_materials[i].GetName(), DWORD(i));
        m_list->SetItemText(item, 1, CoefficientText(m_materials[i].GetCTE(), m_celsius));
        m_list->topLevelItem(item)->setTextAlignment(1, Qt::AlignCenter);
    }
    if (hadSelection && remembered < m_materials.GetSize())
        m_list->SetSingleSelection(remembered);
    // Sorting waits until the rows are complete, since item is a position and would no longer fit
    // once rows move.
    m_list->Sort();
    m_list->setUpdatesEnabled(true);
    if (hadSelection)
        m_list->EnsureRowVisible(remembered);
}

void DCTEFileEditor::OnAdd()
{
    CTEMaterial material;
    if (PromptForUserDefinedCTE(m_materials, m_celsius, material)) {
        FillRows();
        m_materials.SaveMaterialsToFile(m_path);
    }
}

void DCTEFileEditor::OnEdit()
{
    DWORD row = 0;
    if (!m_list->GetSingleSelection(row) || row >= m_materials.GetSize())
        return;
    CTEMaterial copy(m_materials[row]);
    if (!DCTEMaterial::Properties(copy, m_celsius, this))
        return;
    // Unlike adding, a blank name ends the edit here; the row keeps its old values.
    if (StringHelper::IsBlank(copy.GetName())) {
        dialogkit::Message(QStringLiteral("Empty Material Names Not Allowed!"), Prompt::MB_OK);
        return;
    }
    size_t existing = 0;
    // Keeping the name is allowed, or a change of the coefficient alone would be refused, as
    // FindMaterial would meet the material itself. With a different name, a match means another
    // entry has it.
    if (StringHelper::NameCompare(copy.GetName(), m_materials[row].GetName()) == 0
        || !m_materials.FindMaterial(copy.GetName(), existing)) {
        m_materials[row] = copy;
        FillRows();
        m_materials.SaveMaterialsToFile(m_path);
        return;
    }
    dialogkit::MessageText(QorFormat(QStringLiteral("%s, %s, %s"), QorLang[QStringLiteral("Name")],
                                     m_materials[row].GetName(),
                                     QorLang[QStringLiteral("Already Exists!  Name must be unique.")]),
                           Prompt::MB_OK);
}

void DCTEFileEditor::OnRemove()
{
    DWORD row = 0;
    if (!m_list->GetSingleSelection(row) || row >= m_materials.GetSize())
        return;
    const QString question = QorFormat(
        QStringLiteral("%s %s (%.*f). %s"), QorLang[QStringLiteral("Delete")], m_materials[row].GetName(), kDecimals,
        AdjustDoubleForRounding(m_materials[row].GetCTE()), QorLang[QStringLiteral("Are you sure?")]);
    if (dialogkit::MessageText(question, Prompt::MB_YESNO | Prompt::MB_ICONERROR) != Prompt::IDYES)
        return;
    m_materials.RemoveMaterial(row);
    // Removal shifts the indices behind row, so the item data must be rebuilt before another
    // handler uses it.
    FillRows();
    m_materials.SaveMaterialsToFile(m_path);
}
