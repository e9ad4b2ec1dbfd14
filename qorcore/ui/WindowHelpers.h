#pragma once
// Small helpers for windows and controls that the toolkit's dialogs and the programs share: the clipboard, control
// fonts, window transparency, the function-key names of hot keys, choosing a folder, and a little colour and size
// arithmetic.
#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;
class Vector2D;

// Puts the text on the clipboard as plain text. Without a clipboard (no display) it reports "Cannot open the
// Clipboard!" through QorError.
void CopyToClipboard(const QString& text);
// Reads the clipboard's text (empty when it holds none); the same report when there is no clipboard.
void PasteFromClipboard(QString& text);

// Gives the control that face at that point size and repaints it. Qt keeps the font with the control.
void SetControlFont(QWidget& control, int points, const QString& face);

// Lets a window's menus bring their items' enabled and checked states up to date as a frame window's do before
// they open: every menu of the window's menu bar, depth first through the submenus, announces that it is about to
// show. Nothing for a null window or one without a menu bar.
void DoWindowOnUpdateProcessing(QWidget* window);

// Window transparency. Alpha runs from 0 (invisible) to 255 (opaque); values outside are ignored. The colour key
// is kept with the window for GetWindowTransparency: the window systems Qt runs on have no colour-key windows.
void EnableTransparency(QWidget* window);
void SetWindowAlphaTransparency(QWidget* window, int alpha);
void SetWindowColorKeyTransparency(QWidget* window, QRgb key);
// Here 0 is opaque and 255 invisible, the reverse of SetWindowAlphaTransparency.
void SetWindowTransparency(QWidget* window, int transparency, QRgb key);
// Defaults 0, 255, 0, 0 for a window without transparency.
void GetWindowTransparency(const QWidget* window, int& alphaOn, int& alpha, int& colorKeyOn, QRgb& key);

// Puts "0" into an edit field whose text does not begin with a number, and says so.
bool PurifyNumberEditCtrl(QLineEdit& edit);

// The key code of a function key named "F1" to "F24" (case ignored): 112 for F1 up to 135 for F24; 0 otherwise.
unsigned ParseVirtualKeyCode(const QString& name);

// Lets the user choose a folder, starting at initial (when given) below root (when given). 1 when a folder was
// chosen and written to folder; 0 when cancelled or when there is no display to ask on.
int DirectoryChooser(QWidget* parent, const QString& title, QString& folder, const QString& root = {},
                     const QString& initial = {});

// Perceived brightness 0..255: the integer part of sqrt(0.241 R^2 + 0.691 G^2 + 0.068 B^2).
int GetColorBrightness(QRgb colour);
// The factor that scales size to fit into box without distortion.
double GetAspectRatioPreservingScalingFactor(const Vector2D& size, const Vector2D& box);
