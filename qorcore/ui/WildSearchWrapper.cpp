/*
 * Opens at most one modeless search box per wrapper: the tracker is asked first, and a new box is
 * made only when none is up.
 */
#include "qorcore/ui/WildSearchWrapper.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DWildSearchDialog.h"
#include "qorcore/ui/DlgFontCode.h"

void WildSearchWrapper::OpenWildSearchDialog(QWidget* parent)
{
    if (m_searchTracker.IsAlreadyPopped(true))
        return;
    auto* box = new DWildSearchDialog(m_searchTracker, *this, parent);
    DlgFontCode::PreModelessWithFont(*box, DWildSearchDialog::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
}
