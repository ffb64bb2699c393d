/*
 * Each exchange helper returns at once when the control is absent or an earlier item failed.
 * Loading writes the member into the widget; saving reads the widget, checks the value and only
 * then assigns the member. Fail records the first failing control, may show a formatted message
 * box, and focuses that control.
 */
#include "ui/dialogs/DataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <cctype>
#include <limits>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "ui/drawing/UiText.h"

// Replaces every %1 in turn; the search resumes after the inserted argument, so a %1 inside the
// argument is not expanded again. Example: "at most %1" with "8" gives "at most 8"; a null format
// gives an empty text.
std::string FormatString1(const char* format, const std::string& argument) {
    std::string text = format ? format : "";
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + argument.size())) {
        text.replace(at, 2, argument);
    }
    return text;
}

void CDataExchange::Fail(int id, std::uint32_t messageId, const std::string& argument) {
    m_failed = true;
    m_failedId = id;
    // The failure is recorded before the filter is asked, so a filtered-out check still ends the
    // exchange and sets FailedId.
    if (m_reportFilter && !m_reportFilter(id)) return;
    const std::string text = FormatString1(LoadString(messageId), argument);
    plat::MessageBox(m_owner, text.c_str(), LoadString(IDS_APP_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    if (QWidget* widget = m_controls.GetDlgItem(id)) {
        widget->setFocus(Qt::OtherFocusReason);
        // Selecting an edit's whole text lets the user type over the rejected value.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    }
}

namespace {

QString ControlText(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    // Widgets of any other type fall back to the window title, the same fallback SetControlText
    // uses.
    return w->windowTitle();
}

// Writes only a text that differs: rewriting an edit's own text would drop its selection and undo history.
void SetControlText(QWidget* w, const QString& text) {
    if (ControlText(w) == text) return;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else {
        w->setWindowTitle(text);
    }
}

// Accepts one run of digits with optional whitespace around it, and no sign or inner blanks.
// Example: " 42 " gives 42, while "4 2" and "-1" fail; a number fails as soon as its running value
// passes the UINT maximum.
bool ParseUnsigned(const std::string& text, plat::UINT& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::uint64_t number = 0;
    const std::size_t digits = i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
        if (number > std::numeric_limits<plat::UINT>::max()) return false;
    }
    // No digits at all, as in an empty or blank text, fails.
    if (i == digits) return false;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i != text.size()) return false;
    value = static_cast<plat::UINT>(number);
    return true;
}

} // namespace

void DDX_Text(CDataExchange& dx, int id, std::string& value, int maxChars) {
    QWidget* w = dx.Controls().GetDlgItem(id);
    if (!dx.Active() || w == nullptr) return;
    // Loading converts the member's narrow text for display and never checks it against maxChars.
    if (!dx.IsSaving()) {
        SetControlText(w, UiText(value));
        return;
    }
    // The limit is that of the member's narrow text, in bytes: a character may take several.
    std::string text = NarrowText(ControlText(w));
    // Example: with maxChars 3, "héé" takes 5 bytes in UTF-8 and fails, although it shows only
    // three characters.
    if (maxChars >= 0 && text.size() > static_cast<std::size_t>(maxChars)) {
        dx.Fail(id, IDS_TEXT_TOO_LONG, std::to_string(maxChars));
        return;
    }
    value = std::move(text);
}

void DDX_Text(CDataExchange& dx, int id, plat::UINT& value) {
    QWidget* w = dx.Controls().GetDlgItem(id);
    if (!dx.Active() || w == nullptr) return;
    if (!dx.IsSaving()) {
        SetControlText(w, QString::number(value));
        return;
    }
    plat::UINT parsed = 0;
    if (!ParseUnsigned(NarrowText(ControlText(w)), parsed)) {
        dx.Fail(id, IDS_NOT_POSITIVE_INTEGER);
        return;
    }
    value = parsed;
}

void DDX_Check(CDataExchange& dx, int id, plat::BOOL& value) {
    auto* button = dx.Controls().Get<QAbstractButton>(id);
    if (!dx.Active() || button == nullptr) return;
    if (dx.IsSaving()) {
        value = button->isChecked() ? plat::TRUE : plat::FALSE;
    } else {
        // Any nonzero member value checks the box.
        button->setChecked(value != plat::FALSE);
    }
}

void DDX_Radio(CDataExchange& dx, int firstId, int& value) {
    const auto group = dx.Controls().RadioGroup(firstId);
    if (!dx.Active() || group.empty()) return;
    if (dx.IsSaving()) {
        // The casts rely on RadioButton entries holding button widgets; if several buttons are
        // checked the last one wins, and with none checked -1 stays.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (static_cast<QAbstractButton*>(group[i]->widget)->isChecked()) value = static_cast<int>(i);
        }
        return;
    }
    // An exclusive group keeps one button checked; none checked needs it open for a moment.
    auto* first = static_cast<QAbstractButton*>(group.front()->widget);
    QButtonGroup* buttons = first->group();
    // Exclusivity is restored afterwards, so an index outside the group, such as -1, leaves every
    // button unchecked.
    if (buttons) buttons->setExclusive(false);
    for (std::size_t i = 0; i < group.size(); ++i) {
        static_cast<QAbstractButton*>(group[i]->widget)->setChecked(static_cast<int>(i) == value);
    }
    if (buttons) buttons->setExclusive(true);
}

void DDX_LBIndex(CDataExchange& dx, int id, int& index) {
    auto* list = dx.Controls().Get<QListWidget>(id);
    if (!dx.Active() || list == nullptr) return;
    if (dx.IsSaving()) {
        // A current row that is not selected, as left by clearSelection, counts as none.
        index = list->currentItem() != nullptr && list->currentItem()->isSelected() ? list->currentRow() : -1;
        return;
    }
    // Blocking signals keeps loading from sending LBN_SELCHANGE through the connected
    // notifications.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(index);
    // For a negative index the selection is cleared too, so saving reads it back as -1.
    if (index < 0) list->clearSelection();
}

void DDX_CBIndex(CDataExchange& dx, int id, int& index) {
    auto* combo = dx.Controls().Get<QComboBox>(id);
    if (!dx.Active() || combo == nullptr) return;
    if (dx.IsSaving()) {
        // currentIndex is -1 for an empty combo box; loading sends no CBN_SELCHANGE, because only
        // the activated signal is connected.
        index = combo->currentIndex();
    } else {
        combo->setCurrentIndex(index);
    }
}
