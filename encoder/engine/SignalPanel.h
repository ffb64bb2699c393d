// A signal and progress panel as the encoding run uses it: its labelled fields, its columns and position,
// and its redraw step. The panel window implements it; tests record the calls.
#pragma once

#include <cstdint>

#include "plat/types.h"
#include "sources/ProgressPanel.h"

// One labelled field of a panel's strip; owned by the panel.
class CProgressField;

class CSignalPanel : public CProgressPanel {
public:
    virtual CProgressField* AddField(const char* label, const char* value) = 0;
    // Nothing for null or a field of another panel.
    virtual void RemoveField(CProgressField* field) = 0;
    virtual void RemoveAllFields() = 0;
    // TRUE when the text changed; FALSE for null.
    virtual plat::BOOL SetFieldValue(CProgressField* field, const char* text) = 0;
    // Folds count samples into columns first to last (first -1 counts as 0).
    virtual void AddSamples(const std::int16_t* samples, unsigned count, int first, int last) = 0;
    // Clears the columns (and with clearFields the fields); the position becomes -1.
    virtual void Reset(plat::BOOL clearFields) = 0;
    // The position as a percentage of the columns.
    virtual int GetPercent() const = 0;
    virtual void UseEncodingRedrawStep() = 0;
    virtual void UseNormalRedrawStep() = 0;
    // Two signed bytes per column (minimum, maximum); null when the panel has none.
    virtual signed char* GetColumns() = 0;
    virtual int GetColumnCount() const = 0;

protected:
    ~CSignalPanel() = default;
};
