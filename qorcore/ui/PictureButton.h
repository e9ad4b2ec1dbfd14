#pragma once
// A push button that shows an icon or a bitmap by resource number (LoadBitmapResource), keeps the bitmaps it
// loaded, and reports left and right presses and releases through virtual hooks. Either button can be set to be
// ignored.
#include <QPixmap>
#include <QPushButton>
#include <map>

class PictureButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    // Number 0 only clears the stored number.
    void SetIcon(unsigned id);
    void SetIcon16x16(unsigned id);
    // 1 when shown (at once when it is the one shown); 0 when the bitmap cannot be loaded, the image unchanged.
    int SetBitmap(unsigned id);
    unsigned GetIconId() const { return m_iconId; }
    unsigned GetBitmapId() const { return m_bitmapId; }
    void IgnoreLeftPresses(bool ignore) { m_ignoreLeft = ignore; }
    void IgnoreRightPresses(bool ignore) { m_ignoreRight = ignore; }
    void SetToolTipText(const QString& text) { setToolTip(text); }

protected:
    virtual void HandleRButton() {}
    virtual void HandleLButton() {}
    virtual void HandleRButtonUp() {}
    virtual void HandleLButtonUp() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowIcon(unsigned id, const QSize& size);

    unsigned m_iconId = 0;
    bool m_ignoreLeft = false;
    bool m_ignoreRight = false;
    unsigned m_bitmapId = 0;
    std::map<unsigned, QPixmap> m_bitmaps;
};
