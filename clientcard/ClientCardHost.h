#pragma once
#include <QString>
#include <functional>

class TclientEditorForm;
class TfmSaleEditor;
class TfmStageEditor;

// What a client card asks of the window that hosts it (the main window).
// The main window fills these once at start-up; an empty entry does nothing.
struct TClientCardHost {
  // The label over the list that names the open client (clientInfo).
  std::function<void(const QString&)> SetClientInfo;
  // The main window's save command for the card (ssaveChange): shown or hidden.
  std::function<void(bool)> ShowSaveChange;
  // The main window's commands that change a client (deleteClientButton,
  // ssaveChange): enabled or disabled with the card's editing state.
  std::function<void(bool)> EnableEditCommands;
  // The quick-view command (showFastEdit): hides or shows the card beside the list.
  std::function<void()> ToggleQuickView;
  // The busy window over the main window.
  std::function<void(bool, const QString&)> ShowWait;
  // The client list: with all clients; in its current mode (the folder shown,
  // or all clients); moved to a client.
  std::function<void()> ReloadClientList;
  std::function<void()> ReloadClientListCurrentMode;
  std::function<void(qint64)> ShowClientInList;
  // The main window's new-client command (newClientButton).
  std::function<void()> NewClient;
  // Opens the help at the topic key of a help button.
  std::function<void(const QString&)> ShowButtonHelp;
  // The program's sale editor and stage editor (owned above the card).
  std::function<TfmSaleEditor*()> SaleEditor;
  std::function<TfmStageEditor*()> StageEditor;
  // The quick help window at a topic.
  std::function<void(int)> ShowQuickHelp;
  // The card beside the client list (the tab settings are applied to it at once).
  std::function<TclientEditorForm*()> PermanentCard;
  // The window that filled the entries; it empties them when it goes.
  const void* Owner = nullptr;
};

// The one host of the program's cards.
TClientCardHost& ClientCardHost();
