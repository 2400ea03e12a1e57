#pragma once

#include "core/DataFolder.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

// What a command reads of the settings store before it works on the
// mailboxes: the general options (told the data folder) and the accounts.
struct StoredSettings
{
    explicit StoredSettings(const DataFolder &folder) : store(folder.settingsFile())
    {
        options.setDataFolder(folder.path());
        options.ReadGeneralSettings(store);
        accounts.readServerSettings(store, options);
    }

    SettingsStore store;
    GeneralOptions options;
    MailboxAccounts accounts;
};
