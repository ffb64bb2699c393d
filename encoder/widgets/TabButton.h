// A file-card tab: an owner-drawn push button that asks its owner to select it when clicked or when the
// space bar is pressed on it. The active tab stands 2 pixels larger than its neighbour; an inactive tab
// joined to the active one leaves out the joining edge.
#pragma once

#include <QPushButton>

#include "plat/types.h"
#include "ui/drawing/Canvas.h"

class CTabButton;

// The window that decides which tab of a pair is active (the encoding view).
class CTabButtonOwner {
public:
    virtual void SelectModeButton(CTabButton* tab) = 0;

protected:
    ~CTabButtonOwner() = default;
};

class CTabButton : public QPushButton {
public:
    explicit CTabButton(QWidget* parent = nullptr);

    void SetOwner(CTabButtonOwner* owner) { m_owner = owner; }
    // Grows by 2 pixels to the left, the top and the right when it becomes active; shrinks back when not.
    void SetInactive(plat::BOOL inactive);
    void SetDisabled(plat::BOOL disabled);
    void SetJoins(plat::BOOL left, plat::BOOL right);

    plat::BOOL IsInactive() const { return m_inactive; }
    plat::BOOL IsDisabled() const { return m_disabled; }

    // Item state: nonzero for focus, selection or any other state bit.
    void DrawItem(CCanvas& canvas, unsigned itemState) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Select();

    CTabButtonOwner* m_owner = nullptr;
    plat::BOOL m_joinLeft = plat::FALSE;
    plat::BOOL m_joinRight = plat::FALSE;
    plat::BOOL m_inactive = plat::TRUE;
    plat::BOOL m_disabled = plat::FALSE;
};
