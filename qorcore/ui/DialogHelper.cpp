#include "qorcore/ui/DialogHelper.h"

#include "qorcore/graphics/FontHelpers.h"

#include <QFont>
#include <QGroupBox>
#include <QMap>
#include <QWidget>

namespace {

// Only used on the user-interface thread.
QMap<QString, QFont>& BoldFonts()
{
    static QMap<QString, QFont> fonts;
    return fonts;
}

} // namespace

void DialogHelper::MakeControlBold(QWidget* control)
{
    if (!control)
        return;
    LogFont description = LogFont::FromQFont(control->font());
    description.lfWeight = 700;
    const QString key = StringifyLogFont(description);
    auto found = BoldFonts().find(key);
    if (found == BoldFonts().end()) {
        QFont bold = control->font();
        bold.setWeight(QFont::Bold);
        found = BoldFonts().insert(key, bold);
    }
    control->setFont(*found);
    control->update();
}

void DialogHelper::MakeAllGroupBoxesBold(QWidget* window)
{
    if (!window)
        return;
    const auto boxes = window->findChildren<QGroupBox*>();
    // A widget's font passes to its children: pin theirs first (all of them, before any box changes), so that
    // only the boxes' titles turn bold.
    for (QGroupBox* box : boxes) {
        QFont before = box->font();
        before.setWeight(before.weight()); // marks the weight as the child's own, so the bold does not reach it
        const auto children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children)
            if (!child->testAttribute(Qt::WA_SetFont) && !qobject_cast<QGroupBox*>(child))
                child->setFont(before);
    }
    for (QGroupBox* box : boxes)
        MakeControlBold(box);
}

int DialogHelper::BoldFontCount()
{
    return int(BoldFonts().size());
}
