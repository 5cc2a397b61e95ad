#pragma once
#include <QString>
#include <functional>
#include <memory>

class TclientEditorForm;
class TfmSaleEditor;
class TfmStageEditor;

// What a client card asks of the window that hosts it (the main window).
// The main window owns one, fills it once at start-up and hands it to every
// card and card window it opens; an empty entry does nothing. Cards share the
// object, so the main window empties it when it goes and a card that outlives
// it finds empty entries.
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
  // Shows the help at its start page; false when it cannot be shown.
  std::function<bool()> ShowHelpStart;
  // The program's sale editor and stage editor (owned above the card).
  std::function<TfmSaleEditor*()> SaleEditor;
  std::function<TfmStageEditor*()> StageEditor;
  // The quick help window at a topic; nothing when it shows that topic already.
  std::function<void(int)> ShowQuickHelp;
  // The card beside the client list (the tab settings are applied to it at once).
  std::function<TclientEditorForm*()> PermanentCard;
};

// What the cards and card windows hold: the host they were handed, or an
// empty one of their own.
using TClientCardHostPtr = std::shared_ptr<TClientCardHost>;

// A card or card window: the host it was handed (SetHost, right after it is
// made), or else an empty one of its own.
class TClientCardHostHolder {
public:
  void SetHost(TClientCardHostPtr host) { m_host = host ? std::move(host) : std::make_shared<TClientCardHost>(); }
  const TClientCardHostPtr& HostPtr() const { return m_host; }
  TClientCardHost& Host() const { return *m_host; }

private:
  TClientCardHostPtr m_host = std::make_shared<TClientCardHost>();
};
