#pragma once
// One call for a program with a display: installs every window through which the foundation talks to the user
// (the question and notice dialogs, the language dialogs, the progress window, the error window and the job status
// dialog). A program without a widget application keeps the foundation's headless forms.
void InstallQorWindows();
