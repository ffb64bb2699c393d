#pragma once

// Makes the next IsDbcsSystem ask again (tests change the locale between cases).
void ForgetDbcsAnswer();
