#pragma once
// Makes controls bold: one bold font per distinct font description, kept for the life of the process and shared
// by every control that uses it.
class QWidget;

class DialogHelper
{
public:
    // Nothing for a null window.
    static void MakeControlBold(QWidget* control);
    // Every group box below the window gets a bold title; the controls inside keep the font they had.
    static void MakeAllGroupBoxesBold(QWidget* window);
    // How many distinct bold fonts have been made so far.
    static int BoldFontCount();
};
