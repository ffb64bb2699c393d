/*
 * Builds in two passes: first it creates every control widget so that their size hints can widen
 * the horizontal base unit, then it places each one, groups radio buttons, links the tab order and
 * fills the control map. Build records the units it used so that BaseUnits reports them later;
 * units given through SetBaseUnits skip the fitting.
 */
#include "ui/dialogs/DialogBuilder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ui/dialogs/GroupBox.h"
#include "ui/dialogs/ListBox.h"
#include "ui/drawing/UiText.h"

CDialogBuilder::CDialogBuilder(const DialogTemplate& dialog) : m_dialog(dialog) {
    // A template without a positive point size falls back to 8 points.
    m_font = QFont(UiText(dialog.fontName), dialog.pointSize > 0 ? dialog.pointSize : 8);
}

QWidget* CDialogBuilder::MakeControl(const ControlTemplate& c, QWidget* parent) const {
    // A factory registered for the id replaces the built-in widget whatever the control's kind; an
    // empty factory is ignored.
    if (const auto it = m_factories.find(c.id); it != m_factories.end() && it->second) return it->second(c, parent);
    const QString text = UiText(c.text);
    switch (c.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        // The low two style bits choose the alignment; any value other than SS_CENTER or SS_RIGHT
        // aligns left.
        const Qt::Alignment h = (c.style & 0x3) == SS_CENTER  ? Qt::AlignHCenter
                                : (c.style & 0x3) == SS_RIGHT ? Qt::AlignRight
                                                              : Qt::AlignLeft;
        label->setAlignment(h | Qt::AlignTop);
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        if (c.style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        edit->setReadOnly((c.style & ES_READONLY) != 0);
        return edit;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::OwnerDrawButton: {
        auto* button = new QPushButton(text, parent);
        // Auto-default is off, so only a DefPushButton is the default, and focus on another button
        // does not make that button the default.
        button->setAutoDefault(false);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::RadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::GroupBox: {
        auto* group = new CGroupBox(text, parent);
        // A group box only frames the controls around it; they stay on top and take the mouse.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case ControlKind::ListBox: {
        auto* list = new CListBox(parent);
        list->setSortingEnabled((c.style & LBS_SORT) != 0);
        list->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        return list;
    }
    case ControlKind::DropDownList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        return combo;
    }
    }
    // An unknown kind still gets a plain widget, so the control has a place in the map.
    return new QWidget(parent);
}

DialogBaseUnits CDialogBuilder::BaseUnits() const {
    if (m_units) return *m_units;
    return m_built ? *m_built : DialogBaseUnits::FromFont(m_font);
}

DialogBaseUnits CDialogBuilder::FitToTexts(DialogBaseUnits units,
                                           const std::vector<std::pair<const ControlTemplate*, QWidget*>>& made) const {
    // Texts of one line: a static one text line high, a check box or a radio button.
    constexpr int kOneLine = 16;
    constexpr int kSpare = 1;
    // The unit may at most double, which bounds the loop even for a text that can never fit.
    const int widest = 2 * std::max(units.x, 1);
    for (const auto& [c, widget] : made) {
        const bool fitted =
            c->kind == ControlKind::Static || c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton;
        // Skips empty texts, controls 16 or more units high (multi-line ones), and controls too
        // narrow to leave a spare unit. Example: a 40-unit-wide check box must fit its size hint
        // into 39 units, so units.x grows by one until it does or the limit is reached.
        if (!fitted || c->text == nullptr || c->text[0] == '\0' || c->rect.cy >= kOneLine || c->rect.cx <= kSpare) {
            continue;
        }
        const int needed = widget->sizeHint().width();
        while (units.x < widest && units.XToPixels(c->rect.cx - kSpare) < needed) ++units.x;
    }
    return units;
}

void CDialogBuilder::Build(QWidget& container, CControlMap& controls) {
    container.setFont(m_font);
    if (m_dialog.caption != nullptr) container.setWindowTitle(UiText(m_dialog.caption));
    std::vector<std::pair<const ControlTemplate*, QWidget*>> made;
    for (const ControlTemplate& c : m_dialog.controls) made.emplace_back(&c, MakeControl(c, &container));
    const DialogBaseUnits units = m_units ? *m_units : FitToTexts(DialogBaseUnits::FromFont(m_font), made);
    m_built = units;
    container.resize(units.XToPixels(m_dialog.cx), units.YToPixels(m_dialog.cy));

    QButtonGroup* radios = nullptr;
    QWidget* previous = nullptr;
    std::vector<QWidget*> groups;
    for (const auto& [control, widget] : made) {
        const ControlTemplate& c = *control;
        QRect r = units.ToPixels(c.rect);
        // A drop-down list's template height includes its open list; the closed box keeps its own height.
        if (c.kind == ControlKind::DropDownList) r.setHeight(widget->sizeHint().height());
        widget->setGeometry(r);
        widget->setProperty("controlId", c.id);
        if (c.style & WS_DISABLED) widget->setEnabled(false);
        widget->setVisible(!c.hidden);
        if (c.kind == ControlKind::RadioButton) {
            // A new exclusive group, parented to the container, starts at a radio button that
            // follows a non-radio control or that has WS_GROUP.
            if (radios == nullptr || (c.style & WS_GROUP)) {
                radios = new QButtonGroup(&container);
                radios->setExclusive(true);
            }
            radios->addButton(static_cast<QRadioButton*>(widget));
        } else {
            // Any other control ends the group, so radio buttons on either side of it never share
            // a group.
            radios = nullptr;
        }
        if (c.kind == ControlKind::GroupBox) groups.push_back(widget);
        // Labels and group boxes have no focus, so the tab chain links only the other controls, in
        // template order.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous != nullptr) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
        controls.Add(c.id, c.kind, c.style, widget);
    }
    // Group boxes are lowered only after all their siblings exist, so the controls they frame stay
    // above them.
    for (QWidget* group : groups) group->lower();
}
