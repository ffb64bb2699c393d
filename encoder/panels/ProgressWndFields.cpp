/*
 * Keeps the strip's fields, owned through unique_ptr, and hands out raw pointers that callers pass
 * back; HasField checks such a pointer against the list before it is used. Each change invalidates
 * only the part of the strip it can affect. It finds that part from valueX and endX, which
 * SettleLayout assigns at paint time, and a value of 0 means the field is not laid out yet.
 */
#include <algorithm>

#include "panels/ProgressWnd.h"

bool CProgressWnd::HasField(const CProgressField* field) const {
    return field != nullptr &&
           std::any_of(m_fields.begin(), m_fields.end(), [field](const auto& f) { return f.get() == field; });
}

CProgressField* CProgressWnd::AddField(const char* label, const char* value) {
    const CProgressField* previous = m_fields.empty() ? nullptr : m_fields.back().get();
    // A null label or value becomes an empty string. A field with an empty label is skipped by
    // layout and by paint.
    m_fields.push_back(std::make_unique<CProgressField>(label ? label : "", value ? value : ""));
    if (m_created) {
        // The repaint starts where the previous field ends, or at the strip's start when that
        // field has not been placed yet.
        const int left = previous != nullptr && previous->endX != 0 ? previous->endX : m_stripRect.left + 2;
        update(RECT{left, m_stripRect.top, m_stripRect.right - 2, m_stripRect.bottom}.ToQRect());
    }
    return m_fields.back().get();
}

plat::BOOL CProgressWnd::SetFieldValue(CProgressField* field, const char* text) {
    if (!HasField(field)) return plat::FALSE;
    const std::string value = text ? text : "";
    // An unchanged value returns FALSE and queues no repaint.
    if (field->value == value) return plat::FALSE;
    field->value = value;
    if (m_created) {
        const RECT inner = m_stripRect.Deflated(2);
        // Places that are still 0 or outside the strip fall back to the inner edges, so a field
        // not yet laid out repaints the whole inner strip.
        auto inside = [&inner](int x) { return x > inner.left && x < inner.right; };
        const int left = inside(field->valueX) ? field->valueX : inner.left;
        const int right = inside(field->endX) ? field->endX : inner.right;
        update(RECT{left, inner.top, right, inner.bottom}.ToQRect());
    }
    return plat::TRUE;
}

void CProgressWnd::RemoveField(CProgressField* field) {
    const auto it = std::find_if(m_fields.begin(), m_fields.end(), [field](const auto& f) { return f.get() == field; });
    if (field == nullptr || it == m_fields.end()) return;
    // The previous field's endX may still be 0. The max below then keeps the repaint inside the
    // strip.
    const int left = it == m_fields.begin() ? m_stripRect.left : (*(it - 1))->endX;
    // The fields after it are laid out again at the next paint.
    for (auto later = it + 1; later != m_fields.end(); ++later) {
        (*later)->valueX = 0;
        (*later)->endX = 0;
    }
    m_fields.erase(it);
    if (m_created) {
        RECT area = m_stripRect.Deflated(2);
        area.left = std::max(area.left, left);
        update(area.ToQRect());
    }
}

void CProgressWnd::RemoveAllFields() {
    m_fields.clear();
    if (m_created) update(m_stripRect.Deflated(2).ToQRect());
}
