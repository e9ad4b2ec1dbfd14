/*
 * Shows the language in use and lets the user switch between English and the stock language files;
 * for a custom file it shows just the file name and a Properties button. Refresh carries the state
 * from the language table to the controls, on the first show and then at each timer tick.
 * OnSelectionChanged carries a choice the other way and loads the language. m_updating keeps the
 * two apart, so that a row set by Refresh is not taken for a user's choice.
 */
#include "qorcore/ui/DQorLanguagePicker.h"

#include "platform/HandlerCall.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/LanguageFileNames.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "qorcore/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// The picker asks the table at this interval, so a language changed elsewhere appears here without
// a notification.
constexpr int kRefreshPeriodMs = 500;

} // namespace

DQorLanguagePicker::DQorLanguagePicker(QorLanguageSupport& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorLanguagePicker"));
    setWindowTitle(QStringLiteral("Language Translation"));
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
    connect(m_properties, &QPushButton::clicked, this, [this] {
        // Nothing is refreshed here; the next timer tick shows what ChangeLanguage has changed.
        CallHandler(lcQorEventLoop, "Language picker: ChangeLanguage", [this] { m_table.ChangeLanguage(); });
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void DQorLanguagePicker::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        m_placed = true;
        QorWidgetTranslation::Translate(this, 1);
        // Filled before the timer starts, so the window does not open empty and wait for the first
        // tick.
        Refresh();
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguagePicker"), *this,
                                      PersistentWnd::Position | PersistentWnd::CheckMonitors);
        m_timer.start(kRefreshPeriodMs, this);
    }
    QDialog::showEvent(event);
}

// The enabled state of m_close doubles as the sign that OnSelectionChanged is busy loading.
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

void DQorLanguagePicker::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        Refresh();
    else
        QDialog::timerEvent(event);
}

void DQorLanguagePicker::Refresh()
{
    // Clearing, filling and selecting in the list emit currentRowChanged at once. Without this
    // flag, such a signal would make OnSelectionChanged load a language.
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
        if (m_customFile->text() != languagefiles::FileName(path))
            m_customFile->setText(languagefiles::FileName(path));
    } else {
        QStringList files;
        m_table.GetStockLangFiles(files);
        // English is always row 0 and has no file, so stock file i stands in row i + 1.
        QStringList wanted{ QStringLiteral("English") };
        for (const QString& file : files)
            wanted.append(languagefiles::BaseName(file));
        QStringList present;
        for (int i = 0; i < m_list->count(); ++i)
            present.append(m_list->item(i)->text());
        // The list is rebuilt only when the names differ; otherwise each tick would throw away the
        // user's scroll position.
        const bool refill = present != wanted;
        if (refill) {
            m_list->setUpdatesEnabled(false);
            m_list->clear();
            m_list->addItems(wanted);
            m_list->setUpdatesEnabled(true);
        }
        // With English, French and German listed, a current file German.lan gives 2. A file that
        // is not listed gives -1, which leaves no row selected.
        const int selection =
            kind == QorLanguageSupport::NoLanguage ? 0 : int(wanted.indexOf(languagefiles::BaseName(path)));
        // A refill has cleared the selection, so the row must be set again even if its number is
        // the same.
        if (selection != m_shownSelection || refill) {
            m_list->setCurrentRow(selection);
            m_shownSelection = selection;
        }
    }
    m_updating = false;
}

void DQorLanguagePicker::OnSelectionChanged()
{
    if (m_updating)
        return;
    const int entry = m_list->currentRow();
    if (entry < 0)
        return;
    // Disabled before the load, so that events handled meanwhile cannot start a second one; it
    // also makes closeEvent refuse to close.
    for (QWidget* control :
         { static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_properties), static_cast<QWidget*>(m_close) })
        control->setEnabled(false);
    {
        WaitCursor wait;
        if (entry == 0) {
            m_table.OnNewFile();
        } else {
            // Rebuilds the path from the row's text: "French" becomes French.lan in the stock
            // directory.
            m_table.LoadLanguage(languagefiles::WithTrailingSeparator(m_table.GetStockLangDir())
                                     + m_list->item(entry)->text() + QStringLiteral(".lan"),
                                 0);
        }
        m_table.WriteSettingsToRegistry();
    }
    // Tells Refresh that this row is already shown. If the table still reports another listed
    // language after the load, the numbers differ and the next Refresh moves the selection to that
    // one.
    m_shownSelection = entry;
    for (QWidget* control :
         { static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_properties), static_cast<QWidget*>(m_close) })
        control->setEnabled(true);
}
