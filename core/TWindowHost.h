#pragma once
#include <QString>

// What a window of a lower folder (a card, a sale, the catalogue) asks of the
// main window above it. The main window implements it and hands it down; a
// window given no host does nothing for these requests.
class TWindowHost {
public:
  virtual ~TWindowHost() = default;
  // The busy window over the main window, with its text.
  virtual void ShowWait(bool show, const QString& text) = 0;
  // The clients page with the given client chosen in the list.
  virtual void GotoClient(qint64 clientId) = 0;
  // The help at the topic key of a help button.
  virtual void OpenHelpKey(const QString& key) = 0;
  // The help at its start page; false when it cannot be shown (the caller
  // tells the user).
  virtual bool ShowHelpStart() = 0;
  // The quick help window at a topic (when the user has it on); nothing when
  // it shows that topic already.
  virtual void ShowQuickHelp(int topic) = 0;
  // The catalogue page's product list read again (a product was added or changed).
  virtual void ReloadProductList() = 0;
};
