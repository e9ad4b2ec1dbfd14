/*
 * Lets the user choose, create or clear the translation file and set the dialog font, both held in
 * a QorLanguageSupport table. Controls and members trade values through DoDataExchange, and
 * UpdateData picks the direction: true reads the controls, false fills them. Clear, Browse and New
 * change the table and write its settings at once, so Cancel does not undo them, while typed font
 * values are stored by OK. New ends by opening the editor, and the dialog closes if that succeeds.
 */
#include "qorcore/ui/DQorLangSettings.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/LanguageFileNames.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "qorcore/ui/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

DQorLangSettings::DQorLangSettings(QorLanguageSupport& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    setObjectName(QStringLiteral("DQorLangSettings"));
    setWindowTitle(QStringLiteral("Language Settings"));

    // The parts are built in the order in which they appear, since Qt's default tab order follows
    // the creation of the widgets.
    QGroupBox* translation = createTranslationGroup();
    QGroupBox* fontGroup = createFontGroup();
    QHBoxLayout* buttons = createButtonRow();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(translation);
    layout->addWidget(fontGroup);
    layout->addLayout(buttons);
}

QGroupBox* DQorLangSettings::createTranslationGroup()
{
    auto* translation = new QGroupBox(QStringLiteral("Translation"), this);
    auto* clear = dialogkit::Button(translation, IDC_CLEAR, QStringLiteral("Clear (no translation active)"));
    auto* browse = dialogkit::Button(translation, IDC_BROWSE, QStringLiteral("Browse"));
    m_new = dialogkit::Button(translation, IDC_NEW, QStringLiteral("New"));
    // The text is a placeholder that Refresh replaces when the dialog is shown.
    auto* current = dialogkit::WithId(new QLabel(QStringLiteral("Static"), translation), IDC_CURRENT);
    current->setMinimumWidth(520);
    m_editFile = dialogkit::Button(translation, IDC_EDIT_FILE, QStringLiteral("Edit Translation File"));
    auto* top = new QHBoxLayout;
    top->addWidget(clear);
    top->addStretch(1);
    top->addWidget(browse);
    top->addWidget(m_new);
    auto* editRow = new QHBoxLayout;
    editRow->addStretch(1);
    editRow->addWidget(m_editFile);
    auto* translationLayout = new QVBoxLayout(translation);
    translationLayout->addLayout(top);
    translationLayout->addWidget(current);
    translationLayout->addLayout(editRow);

    connect(clear, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnClear, "Language settings: OnClear"));
    connect(browse, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnBrowse, "Language settings: OnBrowse"));
    connect(m_new, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnNew, "Language settings: OnNew"));
    connect(m_editFile, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnEditTranslationFile, "Language settings: OnEditTranslationFile"));
    return translation;
}

QGroupBox* DQorLangSettings::createFontGroup()
{
    using dialogkit::WithId;
    auto* fontGroup = new QGroupBox(QStringLiteral("Character Font"), this);
    auto* defaults = new QGroupBox(QStringLiteral("Default Settings"), fontGroup);
    auto* standard = dialogkit::Button(defaults, IDC_STANDARD, QStringLiteral("Standard"));
    auto* expanded =
        dialogkit::Button(defaults, IDC_EXPANDED, QStringLiteral("Expanded character set (Chinese, Japanese)"));
    auto* defaultsLayout = new QHBoxLayout(defaults);
    defaultsLayout->addWidget(standard);
    defaultsLayout->addWidget(expanded);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Name:"), fontGroup), 0, 0, Qt::AlignRight);
    fields->addWidget(WithId(new QLineEdit(fontGroup), IDC_FONT_NAME), 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Size:"), fontGroup), 1, 0, Qt::AlignRight);
    auto* size = WithId(new QLineEdit(fontGroup), IDC_FONT_SIZE);
    size->setMaximumWidth(100);
    fields->addWidget(size, 1, 1, Qt::AlignLeft);
    auto* fontLayout = new QVBoxLayout(fontGroup);
    fontLayout->addWidget(defaults);
    fontLayout->addLayout(fields);

    // SetFont needs a name and a size, so a lambda supplies them and goes through CallHandler
    // instead of GuardedSlot.
    connect(standard, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Language settings: SetFont",
                    [this] { SetFont(QStringLiteral("MS Sans Serif"), 8); });
    });
    connect(expanded, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Language settings: SetFont",
                    [this] { SetFont(QStringLiteral("Lucida Sans Unicode"), 8); });
    });
    return fontGroup;
}

QHBoxLayout* DQorLangSettings::createButtonRow()
{
    auto* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    connect(ok, &QPushButton::clicked, this, GuardedSlot(this, &DQorLangSettings::accept, "Language settings: accept"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

// One list of fields serves both directions, so a field added here is both read and written.
void DQorLangSettings::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_CURRENT, m_currentLanguage);
    QorDDXFunctions::DDX_TextQor(dx, IDC_FONT_NAME, m_fontName);
    QorDDXFunctions::DDX_TextQor(dx, IDC_FONT_SIZE, m_fontSize);
}

// Returns false when the exchange failed; accept relies on this to keep the dialog open.
bool DQorLangSettings::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

// Each show takes the font from the table anew, so edits dropped with Cancel do not reappear.
void DQorLangSettings::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    m_fontName = m_table.dlgFontName;
    m_fontSize = m_table.dlgFontSize;
    // Must come before Refresh, which starts by reading the controls and would otherwise replace
    // the font members with what the fields held before.
    UpdateData(false);
    Refresh();
    QDialog::showEvent(event);
}

void DQorLangSettings::Refresh()
{
    // The label and the font fields share one exchange. Without this read, the write at the end
    // would put older member values over a font name the user has just typed.
    UpdateData(true);
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString path;
    m_table.GetCurrentLanguageInfo(kind, path);
    m_editFile->setEnabled(kind == QorLanguageSupport::UserLanguage);
    // A custom file is shown with its path, a stock language by its base name, and no language as
    // an empty label.
    if (kind == QorLanguageSupport::UserLanguage)
        m_currentLanguage = QorFormat(QorLang[QStringLiteral("Custom Language File: %s")], path);
    else if (kind == QorLanguageSupport::StockLanguage)
        m_currentLanguage = languagefiles::BaseName(path);
    else
        m_currentLanguage.clear();
    UpdateData(false);
}

// Fills the font fields with a preset and leaves the table alone; the values reach it through
// accept or OnBrowse.
void DQorLangSettings::SetFont(const QString& name, int size)
{
    UpdateData(true);
    m_fontName = name;
    m_fontSize = size;
    UpdateData(false);
}

// Takes effect at once and is written to the settings, so a later Cancel does not bring the old
// language back.
void DQorLangSettings::OnClear()
{
    m_table.OnNewFile();
    m_table.WriteSettingsToRegistry();
    Refresh();
}

void DQorLangSettings::OnBrowse()
{
    FileChoice choice;
    choice.open = true;
    choice.filter = QStringLiteral("Language File (*.lan);;All Files (*)");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    // Declared after the file prompt has closed, so the prompt itself runs with the normal cursor.
    WaitCursor wait;
    m_table.dlgFontName = m_fontName;
    m_table.dlgFontSize = m_fontSize;
    m_table.LoadLanguage(chosen.first(), 0);
    m_table.WriteSettingsToRegistry();
    Refresh();
}

// Calls the base class's accept, because this class's own would read the font fields and store
// them. When PopEditor returns false the dialog stays open.
void DQorLangSettings::OnEditTranslationFile()
{
    // The editor takes over; the font fields of this dialog are left as they were stored.
    if (m_table.PopEditor())
        QDialog::accept();
}

// Returns false, with path unchanged, when the user backs out. No file is created here; that is
// left to the caller.
bool DQorLangSettings::AskNewFilePath(QString& path)
{
    FileChoice choice;
    choice.open = false;
    choice.title = QorLang[QStringLiteral("Path for new translation file...")];
    choice.filter = QStringLiteral("Language File (*.lan);;All Files (*)");
    choice.initialPath = QStringLiteral("*.lan");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return false;
    path = chosen.first();
    // A name without an extension gets one: french becomes french.lan, while french.txt stays as
    // it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".lan");
    return true;
}

void DQorLangSettings::OnNew()
{
    // Without a stock directory there is nothing to base a file on, so the menu is skipped and an
    // empty file is started directly.
    if (m_table.GetStockLangDir().isEmpty()) {
        QString path;
        if (!AskNewFilePath(path))
            return;
        m_table.OnNewFile(path);
        m_table.WriteSettingsToRegistry();
        Refresh();
        OnEditTranslationFile();
        return;
    }
    QMenu* menu = BuildNewMenu(this);
    QAction* chosen = menu->exec(m_new->mapToGlobal(QPoint(0, m_new->height())));
    // The number is read before the menu is deleted, as the chosen action goes with it. A
    // dismissed menu gives a null action and so 0, which means no command; no entry may therefore
    // use 0.
    const int command = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (command)
        OnNewLanguageCommand(command);
}

// The caller deletes the menu. Each choice carries its command number as the action's data: a
// stock file has ID_FIRST_STOCK_LANGUAGE plus its index in the list, so the third file has
// ID_FIRST_STOCK_LANGUAGE + 2.
QMenu* DQorLangSettings::BuildNewMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Empty Language File"))->setData(int(ID_EMPTY_LANGUAGE));
    QMenu* based = menu->addMenu(QStringLiteral("Language File based on"));
    QStringList files;
    m_table.GetStockLangFiles(files);
    for (qsizetype i = 0; i < files.size(); ++i)
        based->addAction(languagefiles::BaseName(files[i]))->setData(int(ID_FIRST_STOCK_LANGUAGE + i));
    // The placeholder carries no number; being disabled, it cannot be chosen.
    if (files.isEmpty())
        based->addAction(QStringLiteral("No Stock Languages Available"))->setEnabled(false);
    // Comes last, since entries added after it would miss the translation.
    QorWidgetTranslation::TranslateMenu(m_table, menu);
    return menu;
}

void DQorLangSettings::OnNewLanguageCommand(int command)
{
    QString path;
    if (!AskNewFilePath(path))
        return;
    // Both directories are brought to the same form and compared without regard to case, so
    // C:/Lang and c:/lang/ count as one place.
    const QString stockDir = languagefiles::WithTrailingSeparator(m_table.GetStockLangDir());
    const QString chosenDir = languagefiles::WithTrailingSeparator(QFileInfo(path).absolutePath());
    if (QDir::cleanPath(chosenDir).compare(QDir::cleanPath(stockDir), Qt::CaseInsensitive) == 0) {
        dialogkit::Message(QStringLiteral("New Languages can not be created in the Stock Languages directory.  Pick "
                                          "another location."),
                           Prompt::MB_OK);
        return;
    }
    if (command == ID_EMPTY_LANGUAGE) {
        m_table.OnNewFile(path);
    } else {
        QStringList files;
        m_table.GetStockLangFiles(files);
        // Reverses the numbering of BuildNewMenu. The list has been fetched again since the menu
        // was built and may be shorter now, hence the range check.
        const qsizetype stock = command - ID_FIRST_STOCK_LANGUAGE;
        if (stock < 0 || stock >= files.size())
            return;
        // QFile::copy does not overwrite, so a file already at that path has to go first. That
        // remove fails when there is none does not matter.
        QFile::remove(path);
        if (!QFile::copy(files[stock], path)) {
            dialogkit::Message(QStringLiteral("Unable to create the new language file."), Prompt::MB_OK);
            return;
        }
        // The copy takes over the permissions of its source; from a read-only stock file it would
        // be one the user could not save edits to.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        // Loads the copy and not the stock file, so that later edits go to the user's own file.
        m_table.LoadLanguage(path, 0);
    }
    // Written before the editor opens, because a successful PopEditor ends the dialog through the
    // base accept, which stores nothing.
    m_table.WriteSettingsToRegistry();
    Refresh();
    OnEditTranslationFile();
}

void DQorLangSettings::accept()
{
    // A failed exchange leaves the dialog open and the table untouched.
    if (!UpdateData(true))
        return;
    // Only the font is copied here; the language was already changed in the table by the button
    // that chose it.
    m_table.dlgFontName = m_fontName;
    m_table.dlgFontSize = m_fontSize;
    m_table.WriteSettingsToRegistry();
    QDialog::accept();
}
