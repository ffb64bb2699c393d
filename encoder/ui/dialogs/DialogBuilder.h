// Turns a dialog or form template into widgets: each control at its rectangle converted from dialog units
// with the dialog font's base units, in template order (which is the tab order), with its text and style.
// Radio buttons form one exclusive group from a WS_GROUP control to the next.
#pragma once

#include <QFont>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ui/dialogs/ControlMap.h"
#include "ui/dialogs/DialogTemplate.h"
#include "ui/dialogs/DialogUnits.h"

class CDialogBuilder {
public:
    // Makes the widget for a control the owner implements itself (such as an owner-drawn button).
    using Factory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

    explicit CDialogBuilder(const DialogTemplate& dialog);

    // The template's font unless replaced; base units from the font unless given.
    void SetFont(const QFont& font) { m_font = font; }
    void SetBaseUnits(const DialogBaseUnits& units) { m_units = units; }
    void Subclass(int id, Factory factory) { m_factories[id] = std::move(factory); }

    QFont Font() const { return m_font; }
    // The units given, else those the last Build used, else the font's.
    DialogBaseUnits BaseUnits() const;

    // Sizes the container to the template, gives it the font and caption, and fills the map. Without given
    // units, the font's horizontal unit grows until every one-line text of the template fits its control
    // with a dialog unit to spare, as the widgets measure it in the font they really get: a substitute
    // font may run wider, for the same average width, than the one the template was laid out in.
    void Build(QWidget& container, CControlMap& controls);

private:
    QWidget* MakeControl(const ControlTemplate& control, QWidget* parent) const;
    DialogBaseUnits FitToTexts(DialogBaseUnits units,
                               const std::vector<std::pair<const ControlTemplate*, QWidget*>>& made) const;

    const DialogTemplate& m_dialog;
    QFont m_font;
    std::optional<DialogBaseUnits> m_units;
    std::optional<DialogBaseUnits> m_built;
    std::map<int, Factory> m_factories;
};
