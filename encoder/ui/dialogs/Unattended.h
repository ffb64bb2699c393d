// Whether anybody answers the program's questions. Set when the program runs without a display, and once it
// has been told to end: every message box, file dialog and template dialog is then one line on standard
// error and takes the answer that needs nobody, so that nothing waits for a person.
#pragma once

#include <string>

void SetUnattended(bool unattended);
bool IsUnattended();
// Starts a template dialog's line (the program's name and ": "); empty unless set.
void SetUnattendedLinePrefix(std::string prefix);
const std::string& UnattendedLinePrefix();
