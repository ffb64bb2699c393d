/*
 * Paints a tab on the button face with its caption and a bevelled outline, and turns a left click
 * or a space press into a request to its owner to make the tab active. SetInactive moves and
 * resizes the widget itself, and the join flags decide which edges are drawn.
 */
#include "widgets/TabButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/drawing/SystemColors.h"

CTabButton::CTabButton(QWidget* parent) : QPushButton(parent) {
    // Strong focus lets both Tab and a click give it focus; with auto-default off it never becomes
    // a dialog's default button.
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void CTabButton::SetInactive(plat::BOOL inactive) {
    if (inactive == m_inactive) return;
    m_inactive = inactive;
    // The bottom edge stays put: an active tab at (10,20), 60x24, becomes (12,22), 56x22, when
    // made inactive, and going active reverses this. An unchanged state returns early, so repeated
    // calls never resize it twice.
    const int by = inactive ? -2 : 2;
    const QRect r = geometry();
    setGeometry(r.left() - by, r.top() - by, r.width() + 2 * by, r.height() + by);
    update();
}

void CTabButton::SetDisabled(plat::BOOL disabled) {
    if (disabled == m_disabled) return;
    m_disabled = disabled;
    setEnabled(!disabled);
    update();
}

void CTabButton::SetJoins(plat::BOOL left, plat::BOOL right) {
    if (left == m_joinLeft && right == m_joinRight) return;
    m_joinLeft = left;
    m_joinRight = right;
    update();
}

void CTabButton::DrawItem(CCanvas& canvas, unsigned itemState) const {
    const int w = width();
    const int h = height();
    canvas.FillRect({0, 0, w, h}, GetSysColor(SysColor::ButtonFace));

    canvas.SelectFont(font());
    canvas.SetBkOpaque(false);
    canvas.SetTextAlign(TA_CENTER | TA_BOTTOM);
    canvas.SetTextColor(GetSysColor(m_disabled ? SysColor::ButtonShadow : SysColor::ButtonText));
    QString caption = text();
    caption.remove(QLatin1Char('&'));
    // The caption sits one pixel right when inactive and one pixel left when active. A baseline at
    // (h + char height)/2 centres it: 19 for h 24 and 14-pixel characters.
    canvas.TextOut(m_inactive ? w / 2 + 1 : w / 2 - 1, (h + canvas.CharHeight()) / 2, caption);

    const Pen highlight = Pen::SolidPen(GetSysColor(SysColor::ButtonHighlight));
    const Pen old = canvas.SelectPen(highlight);
    // Only an inactive tab draws its bottom line; the active tab stays open at the bottom.
    if (m_inactive) {
        canvas.MoveTo(0, h - 1);
        canvas.LineTo(w, h - 1);
    }
    const bool joinedLeft = m_inactive && m_joinLeft;
    const bool joinedRight = m_inactive && m_joinRight;
    // A left edge joined to the active tab is only a corner step from (0,1); otherwise the edge
    // rises to y 2 and bevels to (2,0).
    canvas.MoveTo(0, !m_inactive ? h : joinedLeft ? 1 : h - 3);
    if (joinedLeft) {
        canvas.LineTo(1, 0);
    } else {
        canvas.LineTo(0, 2);
        canvas.LineTo(2, 0);
    }
    canvas.LineTo(joinedRight ? w - 1 : w - 2, 0);
    if (!joinedRight) {
        const int y1 = m_inactive ? h - 2 : h;
        canvas.SelectPen(Pen::SolidPen(GetSysColor(SysColor::ButtonShadow)));
        canvas.MoveTo(w - 2, 0);
        canvas.LineTo(w - 2, y1);
        canvas.SelectPen(Pen::SolidPen(GetSysColor(SysColor::WindowFrame)));
        canvas.MoveTo(w - 1, 2);
        canvas.LineTo(w - 1, y1);
    }
    canvas.SelectPen(old);

    // The focus rectangle is drawn 3 pixels in, and never on a disabled tab.
    if (itemState != 0 && !m_disabled) canvas.DrawFocusRect(RECT{0, 0, w, h}.Deflated(3));
}

void CTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CCanvas canvas(painter);
    DrawItem(canvas, hasFocus() || isDown() ? 1u : 0u);
}

void CTabButton::Select() {
    // Clicking the active tab or a disabled one asks nothing.
    if (m_inactive && !m_disabled && m_owner != nullptr) m_owner->SelectModeButton(this);
}

void CTabButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // The owner may open a modal box: the mouse is let go before it runs, and the button never stays
    // pressed (no pressed state, so no click follows the release).
    if (QWidget::mouseGrabber() == this) releaseMouse();
    setDown(false);
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
    event->accept();
    Select();
}

void CTabButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        QPushButton::keyPressEvent(event);
        return;
    }
    if (QWidget::mouseGrabber() == this) releaseMouse();
    setDown(false);
    event->accept();
    // A held space bar selects only once, because repeats are ignored.
    if (!event->isAutoRepeat()) Select();
}
