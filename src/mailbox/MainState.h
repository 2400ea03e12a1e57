#pragma once

// The state the main window's commands share, in one place for the window,
// the workflows and the automatic check.
struct MainState
{
    int currentMailbox = 1;  // the mailbox whose account the client holds, 1 to 12
    int minutesLeft = 10;    // until the next automatic check
    bool unattended = false; // an automatic tick's work runs
    bool checkInProgress = false;
    bool deleting = false;         // the delete command runs
    bool treatAsAutomatic = false; // the command line deletes as the automatic deletion does
};
