// Message box service: a modal box with a text, a caption and one OK button.
#pragma once

// Owned by the program's window while one is open. Returns when the user has dismissed it; where
// no box can be shown, writes "<caption>: <text>" to standard error and returns at once.
void messageBoxShow(const char* text, const char* caption);
