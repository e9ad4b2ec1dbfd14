/*
 * Helpers that keep no state of their own and work on the objects passed in. What must be
 * remembered about a window's transparency lives in dynamic properties on the window, which the
 * setters write and GetWindowTransparency reads back. The clipboard functions and DirectoryChooser
 * look at the kind of application object first, so they also return in a program without a user
 * interface.
 */
#include "qorcore/ui/WindowHelpers.h"

#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/math/Vector2D.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kColorKeyProperty = "qorColorKey";
constexpr const char* kLayeredProperty = "qorLayered";

QClipboard* Clipboard()
{
    // The cast fails for a missing application object and for a console one alike; Qt's clipboard
    // needs a QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

void ReportNoClipboard()
{
    QorError(QorLang[QStringLiteral("Cannot open the Clipboard!")]);
}

bool IsAlpha(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

void CopyToClipboard(const QString& text)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard) {
        ReportNoClipboard();
        return;
    }
    clipboard->setText(text);
}

void PasteFromClipboard(QString& text)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard) {
        ReportNoClipboard();
        return;
    }
    text = clipboard->text();
}

void SetControlFont(QWidget& control, int points, const QString& face)
{
    QFont font = control.font();
    font.setFamily(face);
    // Qt rejects a point size of zero or less, so such a value keeps the control's present size.
    if (points > 0)
        font.setPointSize(points);
    control.setFont(font);
    control.update();
}

namespace {

void UpdateMenu(QMenu& menu)
{
    // Emitted by hand, so the handlers run without the menu opening. The actions are read
    // afterwards, so submenus a handler adds are visited too.
    emit menu.aboutToShow();
    const auto actions = menu.actions();
    for (QAction* action : actions)
        if (QMenu* sub = action->menu())
            UpdateMenu(*sub);
}

} // namespace

void DoWindowOnUpdateProcessing(QWidget* window)
{
    if (!window)
        return;
    auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    const auto actions = bar->actions();
    for (QAction* action : actions)
        if (QMenu* menu = action->menu())
            UpdateMenu(*menu);
}

void EnableTransparency(QWidget* window)
{
    if (!window)
        return;
    window->setProperty(kLayeredProperty, true);
    window->setWindowOpacity(1.0);
}

void SetWindowAlphaTransparency(QWidget* window, int alpha)
{
    if (!window || !IsAlpha(alpha))
        return;
    window->setProperty(kLayeredProperty, true);
    window->setWindowOpacity(alpha / 255.0);
}

void SetWindowColorKeyTransparency(QWidget* window, QRgb key)
{
    if (!window)
        return;
    window->setProperty(kLayeredProperty, true);
    // QRgb is an unsigned int, so toUInt in GetWindowTransparency gives back the same value. The
    // property's mere presence means that a key is set, which lets a key of 0 count.
    window->setProperty(kColorKeyProperty, QVariant::fromValue<uint>(key));
    window->setWindowOpacity(1.0);
}

void SetWindowTransparency(QWidget* window, int transparency, QRgb key)
{
    if (!window || !IsAlpha(transparency))
        return;
    window->setProperty(kLayeredProperty, true);
    window->setProperty(kColorKeyProperty, QVariant::fromValue<uint>(key));
    // A transparency of 55 becomes alpha 200, and that is what GetWindowTransparency reports.
    window->setWindowOpacity((255 - transparency) / 255.0);
}

void GetWindowTransparency(const QWidget* window, int& alphaOn, int& alpha, int& colorKeyOn, QRgb& key)
{
    alphaOn = 0;
    alpha = 255;
    colorKeyOn = 0;
    key = 0;
    if (!window || !window->property(kLayeredProperty).toBool())
        return;
    alphaOn = 1;
    // Rounded, because alpha / 255.0 * 255.0 can land just below the whole number and truncation
    // would then report one less.
    alpha = int(std::lround(window->windowOpacity() * 255.0));
    const QVariant colorKey = window->property(kColorKeyProperty);
    if (colorKey.isValid()) {
        colorKeyOn = 1;
        key = colorKey.toUInt();
    }
}

bool PurifyNumberEditCtrl(QLineEdit& edit)
{
    // A leading number is enough: "12abc" stays as typed. An empty field makes sscanf return EOF,
    // not 1, and so becomes "0".
    const QByteArray text = edit.text().toLatin1();
    double value = 0.0;
    // "%lf" in the C locale is what every number field of the system reads.
    if (std::sscanf(text.constData(), "%lf", &value) == 1)
        return false;
    edit.setText(QStringLiteral("0"));
    return true;
}

unsigned ParseVirtualKeyCode(const QString& name)
{
    const QString key = name.trimmed().toUpper();
    if (key.size() < 2 || key.size() > 3 || key.at(0) != QLatin1Char('F'))
        return 0;
    bool ok = false;
    const int number = key.mid(1).toInt(&ok);
    // "F01" is not a key name.
    if (!ok || number < 1 || number > 24 || key.at(1) == QLatin1Char('0'))
        return 0;
    // " f5 " is trimmed and raised to "F5" and gives 111 + 5 = 116.
    return 111u + unsigned(number);
}

int DirectoryChooser(QWidget* parent, const QString& title, QString& folder, const QString& root,
                     const QString& initial)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        return 0; // nobody could answer: never block on a window that is not seen
    const QString start = !initial.isEmpty() ? initial : root;
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    // An empty result means the user cancelled; folder then keeps its old value.
    if (chosen.isEmpty())
        return 0;
    folder = chosen;
    return 1;
}

int GetColorBrightness(QRgb colour)
{
    // In thousandths the sum is exact, so white comes out as 255 and not as 254.99999.
    const long long r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    // The weights add up to 1000, so equal channels give back their own value.
    const long long sum = 241 * r * r + 691 * g * g + 68 * b * b;
    // The rounded root is only a first guess, corrected by exact integer comparison. Pure green
    // gives 44932275, whose root rounds to 212; 212 squared times 1000 is too large, so the answer
    // is 211.
    long long n = std::llround(std::sqrt(double(sum) / 1000.0));
    while (n > 0 && n * n * 1000 > sum)
        --n;
    while ((n + 1) * (n + 1) * 1000 <= sum)
        ++n;
    return int(n);
}

double GetAspectRatioPreservingScalingFactor(const Vector2D& size, const Vector2D& box)
{
    // The side that fills the box first decides. A size of 100 x 50 in a box of 300 x 100 compares
    // 2 with 3, so the height limits and the factor is 100 / 50 = 2. Both heights are divisors and
    // must not be zero.
    if (size.x / size.y >= box.x / box.y)
        return box.x / size.x;
    return box.y / size.y;
}
