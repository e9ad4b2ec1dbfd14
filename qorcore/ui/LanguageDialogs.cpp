/*
 * Lets the user choose the interface language, set the dialog font and edit the translation table,
 * through four Qt dialogs. The picker, the settings dialog and the editor each hold a reference to
 * one QorLanguageSupport table, which carries the language state; they change it directly and then
 * reread it to update their controls. The picker and the editor also run a timer: the picker polls
 * the table for changes, while the editor collects missing phrases that were queued under a lock.
 * The small entry dialog does not know the table; the editor fills its fields before running it
 * and reads the translation back after OK.
 */
#include "qorcore/ui/LanguageDialogs.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorLanguageDialogSet.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "qorcore/ui/WaitCursor.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Milliseconds between ticks, shared by the picker and the editor. It is the longest a queued
// phrase or an outside language change normally waits before it shows.
constexpr int kTimerPeriod = 500;

// Yields the name shown in lists and labels, so "C:\Lang\German.lan" gives "German". Backslashes
// are turned into slashes first because Qt treats them as separators only on Windows. The last
// suffix alone is dropped: "a.b.lan" gives "a.b".
QString BaseName(const QString& path)
{
    return QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
}

// Same separator handling as BaseName, but the suffix stays: "C:\Lang\Mine.lan" gives "Mine.lan".
// The replace works on a copy, so the caller's path is unchanged.
QString FileName(const QString& path)
{
    return QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

// Accepts either kind of separator at the end, so a folder that already has one is not given a
// second. An empty folder becomes "/", so a caller that cares about an unset folder must test for
// it beforehand.
QString WithTrailingSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

// Compares without regard to case or surrounding blanks, so " Open" and "open" are equal. The
// answer is reduced to -1, 0 or 1, which the sort operators can negate for descending order.
int CompareTexts(const QString& a, const QString& b)
{
    const int c = a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Makes a button with an arrow and no caption, so the tooltip carries its meaning. The tip is
// looked up in the translation table first and then cut to 79 characters, which means the limit
// applies to the translated text.
QPushButton* IconButton(QWidget* parent, int controlId, const QString& tip)
{
    QPushButton* button = dialogkit::Button(parent, controlId, QString());
    button->setIcon(parent->style()->standardIcon(QStyle::SP_ArrowForward));
    button->setToolTip(QorLang[tip].left(79));
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

DQorLanguageTranslationEntry::DQorLanguageTranslationEntry(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorLanguageTranslationEntry"));
    setWindowTitle(QStringLiteral("Translation Entry"));
    auto* english = WithId(new QLineEdit(this), IDC_ENGLISH);
    english->setReadOnly(true);
    english->setMinimumWidth(560);
    auto* translation = WithId(new QLineEdit(this), IDC_TRANSLATION);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("English:"), this), 0, 0);
    grid->addWidget(english, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Translation:"), this), 1, 0);
    grid->addWidget(translation, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

// The caller has to set m_english and m_translation before the dialog is shown, because this is
// where they reach the controls. The false passed to the exchange means from fields to controls;
// accept uses true for the way back.
void DQorLanguageTranslationEntry::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    QorDataExchange dx(*this, false);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ENGLISH, m_english);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TRANSLATION, m_translation);
    QDialog::showEvent(event);
}

// Reads back the translation alone, since the English field is read-only. Cancel does not come
// through here, so m_translation then keeps the value the caller put in.
void DQorLanguageTranslationEntry::accept()
{
    QorDataExchange dx(*this, true);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TRANSLATION, m_translation);
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------------------------

DQorLanguagePicker::DQorLanguagePicker(QorLanguageSupport& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorLanguagePicker"));
    setWindowTitle(QStringLiteral("Language Translation"));
    // The dialog deletes itself once a close is accepted, so it has to be created with new, and a
    // pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = WithId(new QListWidget(this), IDC_LIST);
    m_list->setMinimumSize(170, 130);
    m_customTitle = WithId(new QLabel(QStringLiteral("Custom Language File"), this), IDC_CUSTOM_TITLE);
    m_customTitle->setAlignment(Qt::AlignCenter);
    m_customFile = WithId(new QLabel(this), IDC_CUSTOM_FILE);
    m_customFile->setAlignment(Qt::AlignCenter);
    m_properties = dialogkit::Button(this, IDC_PROPERTIES, QStringLiteral("Properties"));
    m_close = dialogkit::Button(this, IDC_CLOSE, QStringLiteral("Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_customTitle);
    layout->addWidget(m_customFile);
    layout->addStretch(0);
    layout->addWidget(m_properties);
    layout->addWidget(m_close);
    connect(m_list, &QListWidget::currentRowChanged, this,
            GuardedSlot(this, &DQorLanguagePicker::OnSelectionChanged, "Language picker: OnSelectionChanged"));
    // Runs through CallHandler like the other handlers here, with the text naming the action. The
    // button is visible only while a custom language file is active, see Refresh.
    connect(m_properties, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Language picker: ChangeLanguage", [this] { m_table.ChangeLanguage(); });
    });
    // Goes through close() so that closeEvent can refuse while a load is running and can save the
    // position otherwise.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

// Show events can come more than once in the life of a window, so m_placed limits translation,
// placement and timer start to the first. Refresh runs before the position is restored, so the
// right set of controls is already visible by then.
void DQorLanguagePicker::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        m_placed = true;
        QorWidgetTranslation::Translate(this, 1);
        Refresh();
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguagePicker"), *this,
                                      PersistentWnd::Position | PersistentWnd::CheckMonitors);
        m_timer.start(kTimerPeriod, this);
    }
    QDialog::showEvent(event);
}

// The enabled state of the Close button doubles as the busy flag: OnSelectionChanged disables it
// for the length of a load. An ignored event leaves the dialog open with its timer still running.
void DQorLanguagePicker::closeEvent(QCloseEvent* event)
{
    // A close while a language is being loaded waits until the picker is usable again.
    if (!m_close->isEnabled()) {
        event->ignore();
        return;
    }
    m_timer.stop();
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguagePicker"), *this,
                               PersistentWnd::Position | PersistentWnd::CheckMonitors);
    QDialog::closeEvent(event);
}

// Ticks from other timers of this object go to the base class, because overriding timerEvent would
// otherwise swallow them.
void DQorLanguagePicker::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        Refresh();
    else
        QDialog::timerEvent(event);
}

// Brings the controls in line with the table. It runs on every tick, so it compares before it
// writes and leaves the list alone when nothing changed; this avoids flicker and keeps the user's
// scroll position. A custom language shows its file name and the Properties button, any other
// state shows the stock list.
void DQorLanguagePicker::Refresh()
{
    // Clearing the list or setting its row emits currentRowChanged. While this flag is set,
    // OnSelectionChanged ignores that signal; without it, a refresh would load a language as if
    // the user had clicked.
    m_updating = true;
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString path;
    m_table.GetCurrentLanguageInfo(kind, path);
    const bool custom = kind == QorLanguageSupport::UserLanguage;
    m_customTitle->setVisible(custom);
    m_customFile->setVisible(custom);
    m_properties->setVisible(custom);
    m_list->setVisible(!custom);
    if (custom) {
        if (m_customFile->text() != FileName(path))
            m_customFile->setText(FileName(path));
    } else {
        QStringList files;
        m_table.GetStockLangFiles(files);
        // English is the built-in entry without a file and holds row 0. OnSelectionChanged relies
        // on that position, so nothing may be put in front of it.
        QStringList wanted{ QStringLiteral("English") };
        for (const QString& file : files)
            wanted.append(BaseName(file));
        QStringList present;
        for (int i = 0; i < m_list->count(); ++i)
            present.append(m_list->item(i)->text());
        // The list is rebuilt only if names or their order differ, for instance after a language
        // file was added to the stock folder.
        const bool refill = present != wanted;
        if (refill) {
            m_list->setUpdatesEnabled(false);
            m_list->clear();
            m_list->addItems(wanted);
            m_list->setUpdatesEnabled(true);
        }
        // With German.lan and French.lan in stock, the list reads English, German, French and an
        // active French.lan gives 2. A stock file that is not listed gives -1, which leaves no row
        // selected.
        const int selection = kind == QorLanguageSupport::NoLanguage ? 0 : int(wanted.indexOf(BaseName(path)));
        // The test is against the last row shown, not the current row. A refill always sets the
        // row again because clear() dropped the selection.
        if (selection != m_shownSelection || refill) {
            m_list->setCurrentRow(selection);
            m_shownSelection = selection;
        }
    }
    m_updating = false;
}

// Loads the language the user clicked and stores the choice at once; there is no OK step. Row 0
// goes back to English through OnNewFile, other rows build a path from the stock folder and the
// row text.
void DQorLanguagePicker::OnSelectionChanged()
{
    if (m_updating)
        return;
    const int entry = m_list->currentRow();
    // The current row is -1 when nothing is selected, for example in an emptied list.
    if (entry < 0)
        return;
    // Disabling the controls keeps a second choice from starting during a load, and the disabled
    // Close button makes closeEvent refuse.
    for (QWidget* control : { static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_properties),
                              static_cast<QWidget*>(m_close) })
        control->setEnabled(false);
    {
        WaitCursor wait;
        if (entry == 0) {
            m_table.OnNewFile();
        } else {
            // The row text lost its .lan suffix in BaseName, so it is put back here. "German"
            // becomes the stock folder plus "German.lan".
            m_table.LoadLanguage(WithTrailingSeparator(m_table.GetStockLangDir()) + m_list->item(entry)->text() +
                                     QStringLiteral(".lan"),
                                 0);
        }
        m_table.WriteSettingsToRegistry();
    }
    // Recording the row keeps the next Refresh from setting it again. If the load left the table
    // on another language, Refresh computes a different row on the next tick and moves the
    // selection there.
    m_shownSelection = entry;
    for (QWidget* control : { static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_properties),
                              static_cast<QWidget*>(m_close) })
        control->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------

DQorLangSettings::DQorLangSettings(QorLanguageSupport& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorLangSettings"));
    setWindowTitle(QStringLiteral("Language Settings"));

    auto* translation = new QGroupBox(QStringLiteral("Translation"), this);
    auto* clear = dialogkit::Button(translation, IDC_CLEAR, QStringLiteral("Clear (no translation active)"));
    auto* browse = dialogkit::Button(translation, IDC_BROWSE, QStringLiteral("Browse"));
    m_new = dialogkit::Button(translation, IDC_NEW, QStringLiteral("New"));
    // The placeholder text is replaced by m_currentLanguage when the dialog is shown.
    auto* current = WithId(new QLabel(QStringLiteral("Static"), translation), IDC_CURRENT);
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

    auto* fontGroup = new QGroupBox(QStringLiteral("Character Font"), this);
    auto* defaults = new QGroupBox(QStringLiteral("Default Settings"), fontGroup);
    auto* standard = dialogkit::Button(defaults, IDC_STANDARD, QStringLiteral("Standard"));
    auto* expanded = dialogkit::Button(defaults, IDC_EXPANDED, QStringLiteral("Expanded character set (Chinese, Japanese)"));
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

    auto* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(translation);
    layout->addWidget(fontGroup);
    layout->addLayout(buttons);

    connect(clear, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnClear, "Language settings: OnClear"));
    connect(browse, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnBrowse, "Language settings: OnBrowse"));
    connect(m_new, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnNew, "Language settings: OnNew"));
    connect(m_editFile, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLangSettings::OnEditTranslationFile, "Language settings: OnEditTranslationFile"));
    // Both presets just fill the name and size fields. The table gets the values when the user
    // confirms with OK.
    connect(standard, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Language settings: SetFont",
                    [this] { SetFont(QStringLiteral("MS Sans Serif"), 8); });
    });
    connect(expanded, &QPushButton::clicked, this, [this] {
        CallHandler(lcQorEventLoop, "Language settings: SetFont",
                    [this] { SetFont(QStringLiteral("Lucida Sans Unicode"), 8); });
    });
    connect(ok, &QPushButton::clicked, this, GuardedSlot(this, &DQorLangSettings::accept, "Language settings: accept"));
    // Cancel drops the edited font fields, but it does not undo Clear, Browse or New, because
    // those handlers have already changed the table and written the settings.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs in both directions, depending on how the exchange object was made. The current-language
// label takes part as well, so a read followed by a write leaves its text in place.
void DQorLangSettings::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_CURRENT, m_currentLanguage);
    QorDDXFunctions::DDX_TextQor(dx, IDC_FONT_NAME, m_fontName);
    QorDDXFunctions::DDX_TextQor(dx, IDC_FONT_SIZE, m_fontSize);
}

// True moves the controls into the fields, false the other way. The result is false when the
// exchange reported a failure; accept is the caller that acts on it.
bool DQorLangSettings::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

// The fields must be written to the controls before Refresh is called. Refresh starts by reading
// the controls and would otherwise overwrite the font taken from the table with what the edit
// boxes held before.
void DQorLangSettings::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    m_fontName = m_table.dlgFontName;
    m_fontSize = m_table.dlgFontSize;
    UpdateData(false);
    Refresh();
    QDialog::showEvent(event);
}

// Updates the language label and the edit button after a change of language. Font text the user
// typed but did not yet confirm is read in first, because the write at the end covers all three
// fields and would erase it.
void DQorLangSettings::Refresh()
{
    UpdateData(true);
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString path;
    m_table.GetCurrentLanguageInfo(kind, path);
    // Just custom files can be edited from here; for a stock language or none the button is grey.
    m_editFile->setEnabled(kind == QorLanguageSupport::UserLanguage);
    if (kind == QorLanguageSupport::UserLanguage)
        m_currentLanguage = QorFormat(QorLang[QStringLiteral("Custom Language File: %s")], path);
    else if (kind == QorLanguageSupport::StockLanguage)
        m_currentLanguage = BaseName(path);
    else
        m_currentLanguage.clear();
    UpdateData(false);
}

// Reads the controls before changing the two font fields and writes everything back, so the
// exchange works on current values.
void DQorLangSettings::SetFont(const QString& name, int size)
{
    UpdateData(true);
    m_fontName = name;
    m_fontSize = size;
    UpdateData(false);
}

// OnNewFile without a path switches the translation off. The change is stored immediately.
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
    // A cancelled prompt, or one that returns no file, leaves table and settings untouched.
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    WaitCursor wait;
    m_table.dlgFontName = m_fontName;
    m_table.dlgFontSize = m_fontSize;
    m_table.LoadLanguage(chosen.first(), 0);
    m_table.WriteSettingsToRegistry();
    Refresh();
}

// PopEditor decides whether this dialog closes: on false it stays open. The base class accept is
// called on purpose, since the override would read the font fields and write them to the table.
void DQorLangSettings::OnEditTranslationFile()
{
    // The editor takes over; the font fields of this dialog are left as they were stored.
    if (m_table.PopEditor())
        QDialog::accept();
}

// Asks where a new language file should go and fills path on success alone. OnNew and
// OnNewLanguageCommand share it.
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
    // A name typed without a suffix gets .lan, so "Dutch" becomes "Dutch.lan". An existing suffix
    // is kept, so "Dutch.txt" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".lan");
    return true;
}

// Without a stock folder there is nothing to base a new file on, so the menu is skipped and an
// empty file is started directly. Otherwise the menu supplies the command and OnNewLanguageCommand
// does the work.
void DQorLangSettings::OnNew()
{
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
    // The menu opens at the lower left corner of the New button; exec blocks until the user
    // chooses or dismisses it.
    QAction* chosen = menu->exec(m_new->mapToGlobal(QPoint(0, m_new->height())));
    // A dismissed menu returns null, which is mapped to 0 for no command. Command numbers
    // therefore have to be nonzero. The number is read before the menu is deleted, because its
    // actions go with it.
    const int command = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (command)
        OnNewLanguageCommand(command);
}

// Each stock entry carries ID_FIRST_STOCK_LANGUAGE plus its index in the file list, so the third
// file gets the base plus 2. OnNewLanguageCommand subtracts the base to find the file again. The
// caller deletes the menu.
QMenu* DQorLangSettings::BuildNewMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Empty Language File"))->setData(int(ID_EMPTY_LANGUAGE));
    QMenu* based = menu->addMenu(QStringLiteral("Language File based on"));
    QStringList files;
    m_table.GetStockLangFiles(files);
    for (qsizetype i = 0; i < files.size(); ++i)
        based->addAction(BaseName(files[i]))->setData(int(ID_FIRST_STOCK_LANGUAGE + i));
    // An empty submenu would give no explanation, so a disabled line stands in; it has no command
    // number and cannot be chosen.
    if (files.isEmpty())
        based->addAction(QStringLiteral("No Stock Languages Available"))->setEnabled(false);
    QorWidgetTranslation::TranslateMenu(m_table, menu);
    return menu;
}

// Creates the new file, either empty or as a copy of a stock language, makes it the active one and
// opens the editor on it. Each early return leaves the active language as it was.
void DQorLangSettings::OnNewLanguageCommand(int command)
{
    QString path;
    if (!AskNewFilePath(path))
        return;
    const QString stockDir = WithTrailingSeparator(m_table.GetStockLangDir());
    const QString chosenDir = WithTrailingSeparator(QFileInfo(path).absolutePath());
    // Cleaning both paths removes trailing and doubled separators, and case is ignored, so
    // "C:/Lang/Stock/" equals "c:/lang/stock". This check also keeps the removal below from
    // hitting the very stock file that is to be copied.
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
        const qsizetype stock = command - ID_FIRST_STOCK_LANGUAGE;
        // The file list is fetched anew and may have become shorter since the menu was built. A
        // number outside it ends here, before a file is removed.
        if (stock < 0 || stock >= files.size())
            return;
        // QFile::copy does not overwrite, so a file the user chose to replace has to go first.
        QFile::remove(path);
        if (!QFile::copy(files[stock], path)) {
            dialogkit::Message(QStringLiteral("Unable to create the new language file."), Prompt::MB_OK);
            return;
        }
        // The copy takes over the permissions of its source. A read-only stock file would give a
        // language file that cannot be saved, so write access for the owner is added.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        m_table.LoadLanguage(path, 0);
    }
    m_table.WriteSettingsToRegistry();
    Refresh();
    OnEditTranslationFile();
}

void DQorLangSettings::accept()
{
    // A failed exchange keeps the dialog open so the user can correct the entry; nothing has
    // reached the table yet.
    if (!UpdateData(true))
        return;
    m_table.dlgFontName = m_fontName;
    m_table.dlgFontSize = m_fontSize;
    m_table.WriteSettingsToRegistry();
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------------------------

DQorLanguageEditor::MissingFancyList::MissingFancyList(DQorLanguageEditor& editor) : m_editor(editor)
{
}

// Row numbers are indexes into m_missing. Column 0 is compared as a number, so 9 comes before 10,
// which text order would reverse. value() returns an empty string for an index past the end.
// Descending order negates the result, and equal rows stay 0 both ways.
int DQorLanguageEditor::MissingFancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    int result = 0;
    if (column == 0)
        result = row1 < row2 ? -1 : (row1 > row2 ? 1 : 0);
    else if (column == 1)
        result = CompareTexts(m_editor.m_missing.value(row1), m_editor.m_missing.value(row2));
    return ascending ? result : -result;
}

DQorLanguageEditor::TransFancyList::TransFancyList(DQorLanguageEditor& editor) : m_editor(editor)
{
}

// Rebuilds the rows from the table, in the key order of the map. A row number is an index into
// both m_english and m_translation and holds until the next Fill, so callers must take the texts
// they need before refilling.
void DQorLanguageEditor::TransFancyList::Fill(const QMap<QString, QString>& table)
{
    setUpdatesEnabled(false);
    DeleteAllItems();
    m_english.clear();
    m_translation.clear();
    DWORD number = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it, ++number) {
        // The full key is kept beside the trimmed text in the list. Editing, deleting and
        // searching need the exact key, and surrounding blanks are part of it.
        m_english.append(it.key());
        m_translation.append(it.value());
        const int item = InsertItem(GetItemCount(), QString::number(number), number);
        SetItemText(item, 1, it.key().trimmed());
        SetItemText(item, 2, it.value());
    }
    setUpdatesEnabled(true);
}

// Works like the missing list's operator, but takes the texts from the arrays that Fill built. The
// translation is a third sortable column.
int DQorLanguageEditor::TransFancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    int result = 0;
    if (column == 0)
        result = row1 < row2 ? -1 : (row1 > row2 ? 1 : 0);
    else if (column == 1)
        result = CompareTexts(English(row1), English(row2));
    else if (column == 2)
        result = CompareTexts(Translation(row1), Translation(row2));
    return ascending ? result : -result;
}

DQorLanguageEditor::DQorLanguageEditor(QorLanguageSupport& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorLanguageEditor"));
    setWindowTitle(QStringLiteral("Qor Language Translation Interface"));
    // Deletes itself on close, like the picker, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    auto* fileGroup = WithId(new QGroupBox(QStringLiteral("Language File"), this), IDC_FILE_GROUP);
    auto* path = WithId(new QLabel(QStringLiteral("Static"), fileGroup), IDC_PATH);
    m_name = WithId(new QLineEdit(fileGroup), IDC_NAME);
    m_name->setMinimumWidth(220);
    auto* apply = dialogkit::Button(fileGroup, IDC_APPLY, QStringLiteral("Apply"));
    auto* exportButton = dialogkit::Button(fileGroup, IDC_EXPORT, QStringLiteral("Export"));
    auto* importButton = dialogkit::Button(fileGroup, IDC_IMPORT, QStringLiteral("Import"));
    auto* save = dialogkit::Button(fileGroup, IDC_SAVE, QStringLiteral("Save"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(save);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(WithId(new QLabel(QStringLiteral("Language Name:"), fileGroup), IDC_NAME_LABEL));
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(apply);
    nameRow->addStretch(1);
    nameRow->addWidget(exportButton);
    nameRow->addWidget(importButton);
    auto* fileLayout = new QVBoxLayout(fileGroup);
    fileLayout->addLayout(pathRow);
    fileLayout->addLayout(nameRow);

    m_missingSearch = WithId(new QLineEdit(this), IDC_MISSING_SEARCH);
    auto* nextMissing = IconButton(this, IDC_NEXT_MISSING, QStringLiteral("Next Missing Phrase"));
    auto* missingRow = new QHBoxLayout;
    missingRow->addWidget(new QLabel(QStringLiteral("Search:"), this));
    missingRow->addWidget(m_missingSearch);
    missingRow->addWidget(nextMissing);
    missingRow->addWidget(new QLabel(QStringLiteral("(wildcards: *  ?)"), this));
    missingRow->addStretch(1);
    missingRow->addWidget(WithId(new QLabel(QStringLiteral("Untranslated Phrases:"), this), IDC_MISSING_COUNT));

    // Both lists get a reference to the editor in their constructors. The missing list reads
    // m_missing through it when sorting, because the phrases belong to the editor and not to the
    // list.
    m_missingList = WithId(new MissingFancyList(*this), IDC_MISSING_LIST);
    m_missingList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_missingList->InsertColumn(0, QorLang[QStringLiteral("#")], 50);
    m_missingList->InsertColumn(1, QorLang[QStringLiteral("Phrase")], 500);
    m_missingList->headerItem()->setTextAlignment(0, Qt::AlignRight);
    auto* clear = dialogkit::Button(this, IDC_CLEAR, QStringLiteral("Clear"));
    auto* missingArea = new QHBoxLayout;
    missingArea->addWidget(m_missingList, 1);
    auto* missingButtons = new QVBoxLayout;
    missingButtons->addWidget(clear);
    missingButtons->addStretch(1);
    missingArea->addLayout(missingButtons);

    m_englishSearch = WithId(new QLineEdit(this), IDC_ENGLISH_SEARCH);
    m_foreignSearch = WithId(new QLineEdit(this), IDC_FOREIGN_SEARCH);
    auto* transRow = new QHBoxLayout;
    transRow->addWidget(new QLabel(QStringLiteral("Search:"), this));
    transRow->addWidget(m_englishSearch);
    auto* nextEnglish = IconButton(this, IDC_NEXT_ENGLISH, QStringLiteral("Next English Phrase"));
    auto* nextForeign = IconButton(this, IDC_NEXT_FOREIGN, QStringLiteral("Next Foreign Phrase"));
    transRow->addWidget(nextEnglish);
    transRow->addWidget(m_foreignSearch);
    transRow->addWidget(nextForeign);
    transRow->addStretch(1);
    transRow->addWidget(WithId(new QLabel(QStringLiteral("Translation Table:"), this), IDC_TRANS_COUNT));

    m_transList = WithId(new TransFancyList(*this), IDC_TRANS_LIST);
    m_transList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_transList->InsertColumn(0, QorLang[QStringLiteral("#")], 50);
    m_transList->InsertColumn(1, QorLang[QStringLiteral("Phrase")], 250);
    m_transList->InsertColumn(2, QorLang[QStringLiteral("Translation")], 250);
    auto* add = dialogkit::Button(this, IDC_ADD, QStringLiteral("Add"));
    auto* edit = dialogkit::Button(this, IDC_EDIT, QStringLiteral("Edit"));
    edit->setDefault(true);
    auto* remove = dialogkit::Button(this, IDC_DELETE, QStringLiteral("Delete"));
    auto* done = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Done"));
    auto* transButtons = new QVBoxLayout;
    transButtons->addWidget(add);
    transButtons->addWidget(edit);
    transButtons->addWidget(remove);
    transButtons->addStretch(1);
    transButtons->addWidget(done);
    auto* transArea = new QHBoxLayout;
    transArea->addWidget(m_transList, 1);
    transArea->addLayout(transButtons);

    // The layout keeps the lists growing with the window and the buttons at their edges.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addLayout(missingRow);
    layout->addLayout(missingArea, 1);
    layout->addLayout(transRow);
    layout->addLayout(transArea, 1);

    connect(apply, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnApply, "Language editor: OnApply"));
    connect(exportButton, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnExport, "Language editor: OnExport"));
    connect(importButton, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnImport, "Language editor: OnImport"));
    connect(save, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnSave, "Language editor: OnSave"));
    connect(clear, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnClearMissing, "Language editor: OnClearMissing"));
    connect(add, &QPushButton::clicked, this, GuardedSlot(this, &DQorLanguageEditor::OnAdd, "Language editor: OnAdd"));
    connect(edit, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnEdit, "Language editor: OnEdit"));
    connect(remove, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnDelete, "Language editor: OnDelete"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    connect(nextMissing, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextMissing, "Language editor: OnNextMissing"));
    // This search runs again with each typed character. The two searches below merely go back to
    // their start on a change and wait for Enter or the arrow button.
    connect(m_missingSearch, &QLineEdit::textChanged, this,
            GuardedSlot(this, &DQorLanguageEditor::OnMissingSearchChanged, "Language editor: OnMissingSearchChanged"));
    connect(m_englishSearch, &QLineEdit::textChanged, this, [this] { m_englishResume = 0; });
    connect(m_foreignSearch, &QLineEdit::textChanged, this, [this] { m_foreignResume = 0; });
    connect(nextEnglish, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextEnglish, "Language editor: OnNextEnglish"));
    connect(nextForeign, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextForeign, "Language editor: OnNextForeign"));
    connect(m_englishSearch, &QLineEdit::returnPressed, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextEnglish, "Language editor: OnNextEnglish"));
    connect(m_foreignSearch, &QLineEdit::returnPressed, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextForeign, "Language editor: OnNextForeign"));
    // A double click does the same as the button beside the list: Add for a missing phrase, Edit
    // for a translation. The click selects the row first, and the handlers work on that selection.
    connect(m_missingList, &QTreeWidget::itemDoubleClicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnAdd, "Language editor: OnAdd"));
    connect(m_transList, &QTreeWidget::itemDoubleClicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnEdit, "Language editor: OnEdit"));
}

DQorLanguageEditor::~DQorLanguageEditor() = default;

void DQorLanguageEditor::showEvent(QShowEvent* event)
{
    // Later show events must not repeat this setup: it would replace a language name the user is
    // still typing and rebuild both lists.
    if (!m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        FillMissing();
        FillTranslations();
        m_table.ClearTag();
        m_name->setText(m_table.GetLanguageName());
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguageEditor"), *this,
                                      PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::CheckMonitors);
        // The window never gets smaller than it opened.
        setMinimumSize(sizeHint());
        m_timer.start(kTimerPeriod, this);
    }
    QDialog::showEvent(event);
}

// The timer stops first, so no tick adds rows to a window that is going away.
void DQorLanguageEditor::closeEvent(QCloseEvent* event)
{
    m_timer.stop();
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguageEditor"), *this,
                               PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::ShowState |
                                   PersistentWnd::CheckMonitors);
    QDialog::closeEvent(event);
}

void DQorLanguageEditor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        TakePendingEntries();
    else
        QDialog::timerEvent(event);
}

// Queues a phrase without touching a widget, because Qt widgets may be used from the GUI thread
// alone and the lock allows calls from other threads. The index is the phrase's place in the table
// of missing phrases. The timer moves the queue into the list.
void DQorLanguageEditor::AddPendingMissingEntry(const QString& english, qsizetype index)
{
    std::lock_guard<std::mutex> guard(m_pendingLock);
    m_pending.push_back({ english, index });
}

// Moves the queued phrases into m_missing and the visible list. It is called from the timer, so
// the widget work happens in the GUI thread.
void DQorLanguageEditor::TakePendingEntries()
{
    // Letting waiting events run below may bring the timer back; it must not list the same phrases twice.
    if (m_takingPending)
        return;
    std::vector<PendingMissingMapEntry> pending;
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        // The swap empties the queue in one short step. The lock is gone before rows are built, so
        // callers of AddPendingMissingEntry do not wait for the list, and a call made from this
        // thread during that work cannot block on a mutex it already holds.
        pending.swap(m_pending);
    }
    if (pending.empty())
        return;
    m_takingPending = true;
    m_missingList->setUpdatesEnabled(false);
    for (const PendingMissingMapEntry& entry : pending) {
        // Keeps row number and index equal even if entries arrive out of order. With three phrases
        // known and index 5 arriving, the array grows to six and places 3 and 4 stay empty until
        // their entries come.
        if (entry.index >= m_missing.size())
            m_missing.resize(entry.index + 1);
        m_missing[entry.index] = entry.english;
        // New phrases go to the top of the list, where they are noticed. Their row number is still
        // the table index, so position in the list and row number differ from here on.
        const int item = m_missingList->InsertItem(0, QString::number(entry.index), DWORD(entry.index));
        m_missingList->SetItemText(item, 1, entry.english);
    }
    m_missingList->setUpdatesEnabled(true);
    ShowCounts();
    // Keeps the window responsive after a large batch. The flag is still set, so a tick delivered
    // in this call returns at once; phrases queued meanwhile wait for the next one.
    QCoreApplication::processEvents();
    m_takingPending = false;
}

// Takes the missing phrases from the table again and numbers the rows from 0, so that row i,
// m_missing[i] and entry i of the table mean the same phrase. OnAdd depends on this match when it
// removes by number.
void DQorLanguageEditor::FillMissing()
{
    m_missing = m_table.GetMissingPhrases();
    m_missingList->setUpdatesEnabled(false);
    m_missingList->DeleteAllItems();
    for (qsizetype i = 0; i < m_missing.size(); ++i) {
        const int item = m_missingList->InsertItem(int(i), QString::number(i), DWORD(i));
        // Trimmed for display; m_missing keeps the full phrase, which is the key OnAdd passes on.
        m_missingList->SetItemText(item, 1, m_missing[i].trimmed());
    }
    m_missingList->setUpdatesEnabled(true);
    ShowCounts();
}

void DQorLanguageEditor::FillTranslations()
{
    m_transList->Fill(m_table.GetTranslations());
    ShowCounts();
}

// Called after each change to either list. The labels are found by control ID and cast without a
// check, so these three IDs must belong to labels of this dialog.
void DQorLanguageEditor::ShowCounts()
{
    QLabel* missing = static_cast<QLabel*>(QorDataExchange::FindControl(*this, IDC_MISSING_COUNT));
    QLabel* trans = static_cast<QLabel*>(QorDataExchange::FindControl(*this, IDC_TRANS_COUNT));
    QLabel* path = static_cast<QLabel*>(QorDataExchange::FindControl(*this, IDC_PATH));
    // The format text is translated before the number goes in. The translation table thus needs
    // one entry for the phrase and not one for each count.
    missing->setText(QorFormat(QorLang[QStringLiteral("Untranslated Phrases:  %d")], m_missingList->GetItemCount()));
    trans->setText(QorFormat(QorLang[QStringLiteral("Translations:  %d")], m_transList->GetItemCount()));
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString file;
    m_table.GetCurrentLanguageInfo(kind, file);
    path->setText(QorFormat(QorLang[QStringLiteral("Path:  %s")], file));
}

// Runs the entry dialog modally for one phrase. OnAdd passes an empty translation, OnEdit the
// present one. The caller's text changes on OK alone, and a false result means the table should
// stay as it is.
bool DQorLanguageEditor::RunEntry(const QString& english, QString& translation)
{
    DQorLanguageTranslationEntry entry(this);
    entry.m_english = english;
    entry.m_translation = translation;
    dialogkit::UseLanguageFont(entry, DQorLanguageTranslationEntry::IDD);
    if (entry.exec() != QDialog::Accepted)
        return false;
    translation = entry.m_translation;
    return true;
}

// Turns the selected missing phrase into a translation. The table, m_missing and the visible list
// each lose the phrase, and the remaining row numbers are then shifted so that the three agree
// again.
void DQorLanguageEditor::OnAdd()
{
    DWORD row = 0;
    // The selection gives a row number, not a position, so it stays right however the list is
    // sorted. The range test protects the access to m_missing below.
    if (!m_missingList->GetSingleSelection(row) || row >= DWORD(m_missing.size())) {
        dialogkit::Message(QStringLiteral("Please select an untranslated phrase first."), Prompt::MB_OK);
        return;
    }
    // A copy is needed because the phrase is removed from m_missing further down.
    const QString english = m_missing[row];
    QString translation;
    if (!RunEntry(english, translation))
        return;
    m_table.AddMap(english, translation);
    m_table.RemoveMissingAt(qsizetype(row));
    m_missing.removeAt(row);
    // The row has to be deleted before the renumbering. Afterwards the next phrase carries the
    // same number, and the lookup by number would be ambiguous.
    m_missingList->DeleteItem(m_missingList->GetItemFromRow(row));
    // The later phrases moved up by one in the table; their rows follow.
    const int count = m_missingList->GetItemCount();
    // Changes are gathered first and applied afterwards. If row 3 was removed, rows 4 and 5 become
    // 3 and 4, while 0 to 2 keep their numbers. The items can stand in any order, so each one is
    // examined.
    std::vector<std::pair<int, DWORD>> moved;
    for (int item = 0; item < count; ++item) {
        const DWORD itemRow = m_missingList->GetItemData(item);
        if (itemRow > row)
            moved.emplace_back(item, itemRow - 1);
    }
    // The row number of an item is stored in the user role of column 0. The number shown as text
    // in that column is not changed here.
    for (const auto& [item, newRow] : moved)
        m_missingList->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(newRow));
    FillTranslations();
}

// Changes the translation of the selected row; without a selection nothing happens. Phrase and
// translation are taken before the refill, which gives the rows new numbers.
void DQorLanguageEditor::OnEdit()
{
    DWORD row = 0;
    if (!m_transList->GetSingleSelection(row))
        return;
    const QString english = m_transList->English(row);
    QString translation = m_transList->Translation(row);
    if (!RunEntry(english, translation))
        return;
    m_table.AddMap(english, translation);
    FillTranslations();
}

// Deleting a translation does not lose the phrase: it returns to the missing ones and can be
// translated again with Add. Both lists are reread because both changed.
void DQorLanguageEditor::OnDelete()
{
    DWORD row = 0;
    if (!m_transList->GetSingleSelection(row))
        return;
    const QString english = m_transList->English(row);
    m_table.RemoveMap(english);
    m_table.AddMissingMap(english);
    FillMissing();
    FillTranslations();
}

// Clears the table first and then reads it back, so the list and its count come from the same
// source as elsewhere.
void DQorLanguageEditor::OnClearMissing()
{
    m_table.ClearMissing();
    FillMissing();
}

// Saves to the path of the active language without asking for a name. This is the same path that
// ShowCounts displays.
void DQorLanguageEditor::OnSave()
{
    WaitCursor wait;
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString file;
    m_table.GetCurrentLanguageInfo(kind, file);
    m_table.SaveLanguage(file);
}

void DQorLanguageEditor::OnApply()
{
    m_table.SetLanguageName(m_name->text());
}

void DQorLanguageEditor::OnExport()
{
    FileChoice choice;
    choice.open = false;
    choice.initialPath = QStringLiteral("Language File.csv");
    choice.filter = QStringLiteral("Comma delimited text file (*.csv);;All Files (*)");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    // After a successful export the file opens in the program the desktop assigns to it.
    // fromLocalFile turns the path into a proper URL even with blanks in it, as in the suggested
    // name.
    if (m_table.ExportLanguageData(chosen.first()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(chosen.first()));
}

void DQorLanguageEditor::OnImport()
{
    FileChoice choice;
    choice.open = true;
    // The prompt's title tells the user the expected column order of the text file.
    choice.title = QStringLiteral("Format:  <English> , <Translation>");
    choice.filter = QStringLiteral("Language File (*.csv);;Language File (*.lan)");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    // Stays 0, meaning replace, unless translations exist and the user answers Yes, which makes it
    // 1. With an empty table there is nothing to merge with, so the question is left out.
    int merge = 0;
    if (!m_table.GetTranslations().isEmpty())
        merge = dialogkit::Message(QStringLiteral("Merge imported data into existing language?  (Responding No will "
                                                  "replace the current data)"),
                                   Prompt::MB_YESNO | Prompt::MB_ICONQUESTION) == Prompt::IDYES;
    m_table.ImportLanguageData(chosen.first(), merge);
    FillTranslations();
}

// A changed pattern makes the old position meaningless, so the search starts at the first phrase
// again and shows its match at once.
void DQorLanguageEditor::OnMissingSearchChanged()
{
    m_missingResume = 0;
    OnNextMissing();
}

// Selects the next missing phrase that matches. The index found by the table serves directly as
// the row number, because both count the same array.
void DQorLanguageEditor::OnNextMissing()
{
    quint64 found = 0;
    if (m_table.SearchMissing(m_missingSearch->text(), found, m_missingResume)) {
        // The next search begins behind this match: a hit at 4 continues at 5.
        m_missingResume = found + 1;
        m_missingList->SetSingleSelection(DWORD(found));
        m_missingList->EnsureRowVisible(DWORD(found));
    } else {
        // No further match clears the selection, which tells the user the end was reached. With
        // the position back at 0, the next press starts over from the top.
        m_missingList->SetAllSelections(0);
        m_missingResume = 0;
    }
}

void DQorLanguageEditor::OnNextEnglish()
{
    SearchTranslations(true);
}

void DQorLanguageEditor::OnNextForeign()
{
    SearchTranslations(false);
}

// Shared by the English and the foreign search, which differ in the column searched and in the
// position they continue from. A miss clears the selection and starts over, as in OnNextMissing.
void DQorLanguageEditor::SearchTranslations(bool english)
{
    // A reference, so the updates below reach the right member. The two positions are independent,
    // and one search does not disturb the other.
    quint64& resume = english ? m_englishResume : m_foreignResume;
    const QString pattern = english ? m_englishSearch->text() : m_foreignSearch->text();
    QString foundEnglish;
    QString foundTranslation;
    // Goes in as the place to start and comes back as the place of the match. It is separate from
    // resume, which changes only once the outcome is known.
    quint64 match = resume;
    if (!m_table.SearchTranslation(pattern, english, foundEnglish, foundTranslation, &match)) {
        m_transList->SetAllSelections(0);
        resume = 0;
        return;
    }
    resume = match + 1;
    // The match is located in the list by its English phrase. Phrases are the keys of the map, so
    // no two rows share one and the first equal row is the right one, however the list is sorted.
    // Both search directions can use it, since the table returns the English text in either case.
    for (int item = 0; item < m_transList->GetItemCount(); ++item) {
        const DWORD row = m_transList->GetItemData(item);
        if (m_transList->English(row) == foundEnglish) {
            m_transList->SetSingleSelection(row);
            m_transList->EnsureRowVisible(row);
            return;
        }
    }
}
