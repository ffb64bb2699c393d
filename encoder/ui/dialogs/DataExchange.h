// Dialog data exchange: moves values between the members of a dialog and its controls, in the order the
// owner's exchange function names them. Loading writes members into controls; saving reads and checks
// them. The first failed check shows the class library's message through the message-box path, puts the
// focus on the control and ends the exchange: the member keeps its old value and later items are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plat/types.h"
#include "ui/dialogs/ControlMap.h"

class CDataExchange {
public:
    CDataExchange(const CControlMap& controls, bool saveAndValidate, plat::HWND owner = nullptr)
            : m_controls(controls), m_saveAndValidate(saveAndValidate), m_owner(owner) {}

    bool IsSaving() const { return m_saveAndValidate; }
    bool Failed() const { return m_failed; }
    // Still exchanging: nothing has failed yet.
    bool Active() const { return !m_failed; }
    const CControlMap& Controls() const { return m_controls; }

    // Shows message messageId (with %1 replaced by argument), focuses control id and ends the exchange.
    void Fail(int id, std::uint32_t messageId, const std::string& argument = {});
    // Asked before a failed check of control id is shown; false: it fails without message or focus change.
    void SetReportFilter(std::function<bool(int id)> filter) { m_reportFilter = std::move(filter); }
    // The control whose check failed, -1 when none did.
    int FailedId() const { return m_failedId; }

private:
    const CControlMap& m_controls;
    bool m_saveAndValidate;
    plat::HWND m_owner;
    bool m_failed = false;
    int m_failedId = -1;
    std::function<bool(int)> m_reportFilter;
};

// Text of an edit, static, combo box or button; maxChars >= 0 limits a saved text to that many bytes of its
// narrow (UTF-8) form, as the member stores it (message 61716).
void DDX_Text(CDataExchange& dx, int id, std::string& value, int maxChars = -1);
// An unsigned decimal number, blanks around it allowed (message 61719 otherwise).
void DDX_Text(CDataExchange& dx, int id, plat::UINT& value);
void DDX_Check(CDataExchange& dx, int id, plat::BOOL& value);
// The radio group starting at firstId: index of the checked button, -1 for none.
void DDX_Radio(CDataExchange& dx, int firstId, int& value);
// The selected entry of a list box or drop-down list, -1 for none.
void DDX_LBIndex(CDataExchange& dx, int id, int& index);
void DDX_CBIndex(CDataExchange& dx, int id, int& index);

// Binds a member control pointer to the control (any direction).
template <class T>
void DDX_Control(CDataExchange& dx, int id, T*& control) {
    if (dx.Active() && control == nullptr) control = dx.Controls().template Get<T>(id);
}

// Replaces "%1" in a class library message.
std::string FormatString1(const char* format, const std::string& argument);
