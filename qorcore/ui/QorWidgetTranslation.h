#pragma once
// Puts a window's texts through the translation table: the caption (when asked) and every button, check box,
// radio button, group box and label of a dialog, the pages of a tabbed sheet, the items of a menu and its
// submenus. Edit fields, lists and combo boxes keep their texts, which are the user's data.
#include "qorcore/foundation/QorLanguageSupport.h"

class QMenu;
class QTabWidget;
class QWidget;

class QorWidgetTranslation
{
public:
    static void Translate(QorLanguageSupport& table, QWidget* dialog, int captionToo);
    static void Translate(QorLanguageSupport& table, QTabWidget& sheet);
    static void TranslateMenu(QorLanguageSupport& table, QMenu* menu);

    // The same through the process's table.
    static void Translate(QWidget* dialog, int captionToo) { Translate(QorLang, dialog, captionToo); }
    static void TranslateMenu(QMenu* menu) { TranslateMenu(QorLang, menu); }
};
