#pragma once
// The toggle button of a dialog that docks it into the host frame and undocks it again: a drawn bitmap, sunk
// while docked. Its size follows the bitmap (plus 6 pixels each way) once it has been drawn.
#include <QPointer>
#include <QPushButton>
#include <QRect>

class CDockManagerClient;

// Where the button's bitmap goes, worked out from the item rectangle, the bitmap's size and the border size.
struct DockBitmapPlacement
{
    QRect target;  // where the picture is drawn (stretched into it, or copied at its size)
    QPoint source; // the bitmap's first pixel copied (for a bitmap larger than the face)
};

class CDockingBtnCtrl : public QPushButton
{
    Q_OBJECT
public:
    static constexpr unsigned kDefaultBitmap = 21000;

    explicit CDockingBtnCtrl(QWidget* parent = nullptr);
    CDockingBtnCtrl(unsigned normal, unsigned pushed, unsigned disabled, bool stretch, QWidget* parent = nullptr);

    // Resource numbers; 0 for the pushed one means the normal one, 0 for the disabled one the normal one dithered.
    void LoadBitmaps(unsigned normal, unsigned pushed = 0, unsigned disabled = 0);
    void GetBitmaps(unsigned& normal, unsigned& pushed, unsigned& disabled) const;
    void SetDockManagerClient(QWidget* frame, CDockManagerClient* client);
    // The host frame of another process, by its native window.
    void SetForeignDockTarget(qint32 frame, CDockManagerClient* client);
    // Where the bitmap's edges go: left, right or centred; top, bottom or centred.
    void SetBitmapAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // Queues a click of the button; 0 when it has no parent window to be clicked in.
    int ForceDockBtnClick();
    int IsDocked() const;
    QRect GetUndockedRect() const;
    void SetUndockedRect(const QRect& rect);
    bool DockedState() const { return m_dockedState; }

    static DockBitmapPlacement PlaceBitmap(const QRect& item, const QSize& bitmap, int bx, int by, bool stretch,
                                           Qt::Alignment alignment, bool pressed);
    // The window's size once a bitmap of that size is drawn: a window more than 6 pixels larger either way
    // becomes the bitmap plus 6.
    static QSize FittedSize(const QSize& window, const QSize& bitmap);
    // Every other pixel, in a checker pattern, set to the colour.
    static QImage Dithered(const QImage& image, const QColor& face);
    // The picture the button draws now.
    QPixmap CurrentBitmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnClicked();

    bool m_stretchBitmap = false;
    unsigned m_normalBitmap = kDefaultBitmap;
    unsigned m_pushedBitmap = 0;
    unsigned m_disabledBitmap = 0;
    bool m_dockedState = false;
    CDockManagerClient* m_dockClient = nullptr;
    QPointer<QWidget> m_dockTarget;
    qint32 m_foreignTarget = 0;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
