/*
 * Builds a small modeless find box and passes its pattern to the search target whenever OnFindNext
 * runs. The target is held by reference, so it must outlive the box. The window's placement is
 * restored in the first showEvent and saved in the destructor, and m_placementRestored ties the
 * two together.
 */
#include "qorcore/ui/DWildSearchDialog.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/WildSearchWrapper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSearchKey = QStringLiteral("DWildSearchDialog");
constexpr unsigned kSearchPlacement = PersistentWnd::Position | PersistentWnd::CheckMonitors; // type 9

} // namespace

DWildSearchDialog::DWildSearchDialog(ModelessDialogTracker& tracker, WildSearchWrapper& target, QWidget* parent)
    : QDialog(parent), ModelessDialogHelper(tracker, this), m_target(target), m_pattern(new QLineEdit(this))
{
    setWindowTitle(QorLang[QStringLiteral("Search")]);
    m_pattern->setObjectName(QStringLiteral("pattern"));
    auto* findNext = new QPushButton(QorLang[QStringLiteral("Find Next")], this);
    findNext->setObjectName(QStringLiteral("findNext"));
    // As the default button, Find Next takes an Enter typed in the pattern field. Done gives up
    // auto-default below so that it cannot take over that role when it gets the focus.
    findNext->setDefault(true);
    findNext->setAutoDefault(true);
    auto* done = new QPushButton(QorLang[QStringLiteral("Done")], this);
    done->setObjectName(QStringLiteral("done"));
    done->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pattern, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QorLang[QStringLiteral("(wildcards: *  ?)")], this), 0, 2);
    layout->addWidget(findNext, 1, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(done, 1, 2);

    connect(findNext, &QPushButton::clicked, this,
            GuardedSlot(this, &DWildSearchDialog::OnFindNext, "DWildSearchDialog: OnFindNext"));
    // Done and Escape both end the box; it deletes itself once finished.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
}

DWildSearchDialog::~DWildSearchDialog()
{
    // A box that was never shown has only its initial geometry, and saving that would overwrite
    // the stored place.
    if (m_placementRestored)
        PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), kSearchKey, *this, kSearchPlacement);
}

QString DWildSearchDialog::GetPattern() const
{
    return m_pattern->text();
}

void DWildSearchDialog::SetPattern(const QString& pattern)
{
    m_pattern->setText(pattern);
}

void DWildSearchDialog::OnFindNext()
{
    m_target.OnWildSearchRequested(m_pattern->text());
}

void DWildSearchDialog::showEvent(QShowEvent* event)
{
    // Later shows skip this, so a box that was hidden and shown again stays where the user left
    // it.
    if (!m_placementRestored)
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), kSearchKey, *this, kSearchPlacement);
    m_placementRestored = true;
    QDialog::showEvent(event);
}
