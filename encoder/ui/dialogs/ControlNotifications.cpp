/*
 * Connects one change signal of each mapped widget, picked by testing its type in order, to a
 * lambda that packs the control id and notification code into a wParam and passes it to the sink.
 */
#include "ui/dialogs/ControlNotifications.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "ui/commands/CommandIds.h"

void ConnectNotifications(const CControlMap& controls, CommandSink sink) {
    for (const CControlMap::Entry& entry : controls.Entries()) {
        // Controls with id -1 send no notifications, since the receiver could not tell them apart.
        if (entry.id == -1) continue;
        const auto id = static_cast<CommandId>(entry.id);
        auto send = [sink, id](plat::WORD code) { sink(MakeCommandParam(id, code)); };
        QWidget* w = entry.widget;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Each widget is its connection's context, so the connection ends when the widget is
            // destroyed; widgets of other types get no connection.
            QObject::connect(button, &QAbstractButton::clicked, button, [send] { send(BN_CLICKED); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QObject::connect(edit, &QLineEdit::textChanged, edit, [send] { send(EN_CHANGE); });
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // currentRowChanged also fires for changes made by code, which is why DDX_LBIndex
            // blocks the list's signals while it loads an index.
            QObject::connect(list, &QListWidget::currentRowChanged, list, [send] { send(LBN_SELCHANGE); });
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Only a choice the user makes, as with the platform's list boxes.
            QObject::connect(combo, &QComboBox::activated, combo, [send] { send(CBN_SELCHANGE); });
        }
    }
}
