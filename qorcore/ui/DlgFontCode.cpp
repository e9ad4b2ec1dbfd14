#include "qorcore/ui/DlgFontCode.h"

#include <QDialog>
#include <QFont>
#include <QVariant>

namespace {
constexpr const char* kTemplateProperty = "qorTemplateId";
}

bool DlgFontCode::PreModalWithFont(QDialog& dialog, unsigned templateId, int pointSize, const QString& faceName)
{
    if (faceName.trimmed().isEmpty() || pointSize <= 0)
        return false;
    QFont font = dialog.font();
    font.setFamily(faceName.trimmed());
    font.setPointSize(pointSize);
    dialog.setFont(font);
    dialog.setProperty(kTemplateProperty, QVariant::fromValue(templateId));
    return true;
}

bool DlgFontCode::PreModelessWithFont(QDialog& dialog, unsigned templateId, int pointSize, const QString& faceName)
{
    const bool prepared = PreModalWithFont(dialog, templateId, pointSize, faceName);
    dialog.setModal(false);
    dialog.show();
    return prepared;
}

unsigned DlgFontCode::TemplateId(const QWidget& dialog)
{
    return dialog.property(kTemplateProperty).toUInt();
}
