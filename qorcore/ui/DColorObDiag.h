#pragma once
// The "Color Key" dialog, where the user edits a colour map's ranging method, its four limits and its three base
// colours ("Base Colors", DBaseColors) while the key beside them shows the result. Settings go to the colour map
// on every apply (the Apply button, each method button, OK); Cancel closes without applying the edits again.
#include "qorcore/math/Vector.h"

#include <QComboBox>
#include <QDialog>

class ColorKeyControl;
class ColorOb;
class ColorObOpt;
class QGroupBox;
class QVBoxLayout;
class QorDataExchange;

class DColorObDiag : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21011,
        IDC_SAT_HIGH = 8026,
        IDC_TOL_HIGH = 8027,
        IDC_TOL_LOW = 8030,
        IDC_SAT_LOW = 8029,
        IDC_SAT_HIGH_GROUP = 8155,
        IDC_TOL_HIGH_GROUP = 8156,
        IDC_TOL_LOW_GROUP = 8157,
        IDC_SAT_LOW_GROUP = 8158,
        IDC_METHOD_OBJECT = 8031,
        IDC_METHOD_GO_NO_GO = 8034,
        IDC_METHOD_TOL_GRADED = 8036,
        IDC_METHOD_SPECIFIC = 8035,
        IDC_METHOD_ENTIRE = 8037,
        IDC_CHANGE_BASE_COLORS = 8023,
        IDC_AUTO_RANGE = 8021,
        IDC_APPLY = 8020,
        IDC_COLOR_BAR = 8024
    };
    // The method buttons, in the order of the ranging methods.
    static constexpr int kMethodButtons[5] = { IDC_METHOD_OBJECT, IDC_METHOD_GO_NO_GO, IDC_METHOD_TOL_GRADED,
                                               IDC_METHOD_SPECIFIC, IDC_METHOD_ENTIRE };

    explicit DColorObDiag(ColorOb* colorOb, QWidget* parent = nullptr);

    // The limits as typed and the chosen method; filled from the colour map when the dialog opens.
    double m_satHigh = 0.0;
    double m_tolHigh = 0.0;
    double m_tolLow = 0.0;
    double m_satLow = 0.0;
    int m_method = 2;

    // Puts the typed limits into the settings, corrected so the tolerances are ordered and lie inside the
    // saturation limits.
    static void RangeCheck(double satHigh, double tolHigh, double tolLow, double satLow, ColorObOpt& into);
    // Which limit controls a method shows: the tolerances for go/no-go, all four (and "Auto-Range Limits") for
    // the toleranced scale, the saturation limits (and "Auto-Range Limits") for the specific range.
    struct Visible
    {
        bool saturation;
        bool tolerance;
        bool autoRange;
    };
    static Visible VisibleFor(int method);

    // What the buttons do; public so a program can drive the dialog as the user would.
    bool OnApply();
    void OnAutoRange();
    void OnChangeBaseColors();
    ColorKeyControl* KeyControl() const { return m_key; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The constructor's parts: the ranging methods, the command buttons, the limit edits and the colour bar.
    QGroupBox* createMethodGroup();
    QVBoxLayout* createCommandButtons();
    QVBoxLayout* createLimitGroups();
    void createColorKey();
    void OnInitDialog();
    void DoDataExchange(QorDataExchange& dx);
    bool UpdateData(bool save);
    // Reads the edits into the colour map through the range check; false when a text is not a number.
    bool CopyEditsToObject();
    void ApplyVisibility();
    void ShowLimitsOf(const ColorObOpt& settings);

    ColorOb* m_colorOb;
    ColorKeyControl* m_key = nullptr;
    bool m_initialised = false;
};

// The "Base Colors" dialog: red, green or blue for each of the high, mid and low colours of the scale.
class DBaseColors : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21010, IDC_HIGH = 8008, IDC_MID = 8018, IDC_LOW = 8017 };
    enum Choice { kRed = 0, kGreen = 1, kBlue = 2 };

    explicit DBaseColors(QWidget* parent = nullptr);

    // The choices; they start as the colour map's own default colours, so a base colour that is none of red,
    // green or blue goes back to its default rather than to an arbitrary one.
    int m_high = kBlue;
    int m_mid = kGreen;
    int m_low = kRed;

    // The choice a colour stands for (the first of red, green, blue above one half), else the fallback.
    static int ChoiceOf(const Vector& colour, int fallback);
    static Vector PureColour(int choice);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_lists[3] = {};
    bool m_filled = false;
};
