#pragma once
// Visits every control inside a window: its children, their children and so on (windows of their own, such as a
// child dialog, are not part of it). The language support walks dialogs with it to translate their texts.
#include <QtGlobal>

class QWidget;

class WindowWalkerCallback
{
public:
    virtual ~WindowWalkerCallback() = default;
    virtual void walk(QWidget* window, quint32 value) = 0;
};

class WindowWalker
{
public:
    // 0 when there is no window or no callback; otherwise calls the callback once for each descendant (parents
    // before their children, in creation order) and returns 1.
    static int walk(QWidget* window, quint32 value, WindowWalkerCallback* callback);
};
