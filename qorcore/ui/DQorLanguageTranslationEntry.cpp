/*
 * Shows an English phrase read-only beside an editable translation: each show copies the two
 * member strings into the fields, and accepting copies the translation back, so the caller sets
 * the members first and reads m_translation afterwards.
 */
#include "qorcore/ui/DQorLanguageTranslationEntry.h"

#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

DQorLanguageTranslationEntry::DQorLanguageTranslationEntry(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorLanguageTranslationEntry"));
    setWindowTitle(QStringLiteral("Translation Entry"));
    auto* english = WithId(new QLineEdit(this), IDC_ENGLISH);
    // The phrase can be selected and copied but not edited, which is why accept() has nothing to
    // read back from it.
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

void DQorLanguageTranslationEntry::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    // With false the exchange runs from the members to the fields, so showing the dialog again
    // discards text that was typed but not accepted.
    QorDataExchange dx(*this, false);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ENGLISH, m_english);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TRANSLATION, m_translation);
    QDialog::showEvent(event);
}

void DQorLanguageTranslationEntry::accept()
{
    // With true the exchange runs the other way. It must precede QDialog::accept(), which ends the
    // dialog and lets the caller read m_translation.
    QorDataExchange dx(*this, true);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TRANSLATION, m_translation);
    QDialog::accept();
}
