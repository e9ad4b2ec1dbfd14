/*
 * Gathers the texts passed to QorError in one modeless list window. The installed handler finds
 * the open window through pQorError, creates and shows one when there is none, and appends the
 * text. The constructor sets that pointer and the destructor clears it, so once a closed window is
 * gone the next error gets a new one.
 */
#include "qorcore/ui/DQorError.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/TextFileChoice.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

QPointer<DQorError> pQorError;

DQorError::DQorError(QWidget* parent) : QDialog(parent)
{
    // Closing deletes the window, so it has to be allocated with new, as the handler does.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QorLang[QStringLiteral("Qor Error Log")]);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_close = new QPushButton(QorLang[QStringLiteral("Close")], this);
    m_save = new QPushButton(QorLang[QStringLiteral("Save to File")], this);
    m_close->setAutoDefault(false);
    m_save->setAutoDefault(false);
    QorDataExchange::SetControlId(*m_list, IDC_LIST);
    QorDataExchange::SetControlId(*m_close, IDC_CLOSE);
    QorDataExchange::SetControlId(*m_save, IDC_SAVE);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(540, 220);

    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_save, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorError::OnSaveToFile, "DQorError: OnSaveToFile"));
    DlgFontCode::PreModalWithFont(*this, IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    pQorError = this;
}

DQorError::~DQorError()
{
    // A window constructed later takes over pQorError; an older one must not clear it when it
    // goes.
    if (pQorError == this)
        pQorError = nullptr;
}

DQorError* DQorError::Current()
{
    return pQorError.data();
}

void DQorError::PostError(const QString& text)
{
    // The test comes before the append: the list can reach 2001 lines, and the next text then
    // leaves two, the notice and itself.
    if (m_list->count() > kMaxLines) {
        m_list->clear();
        m_list->addItem(QorLang[QStringLiteral("Prior Errors Cleared....")]);
    }
    m_list->addItem(text);
    m_list->setCurrentRow(m_list->count() - 1);
    m_list->scrollToBottom();
}

bool DQorError::WriteToFile(const QString& path) const
{
    // The old file stays whole until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (int row = 0; row < m_list->count(); ++row)
        out << m_list->item(row)->text() << '\n';
    // Flushing hands the buffered text to the file, so the status also covers errors in that last
    // write. Without commit the temporary file is dropped and the old one remains.
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

void DQorError::OnSaveToFile()
{
    QString path;
    if (!ChooseTextFileToSave(QorLang[QStringLiteral("Save to File")], QStringLiteral("*.txt"), path))
        return;
    // The outcome goes through QorError too: with the handler installed it becomes a line of this
    // list, added after the file was written and so not in it.
    if (WriteToFile(path))
        QorError(QorLang[QStringLiteral("Error log written to file.")]);
    else
        QorError(QorLang[QStringLiteral("Could not open file.")]);
}

void DQorError::InstallAsErrorHandler()
{
    SetQorErrorHandler([](const QString& text) {
        // QorError calls this on the application's thread; without a widget application there is nothing to show
        // a window on, and the text goes to the prompts as it would without a handler.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK | Prompt::MB_ICONERROR);
            return;
        }
        DQorError* window = DQorError::Current();
        if (!window) {
            // No pointer needs storing here, since the constructor registers the window in
            // pQorError.
            window = new DQorError;
            window->show();
        }
        window->PostError(text);
    });
}
