#pragma once
#include <memory>
#include <vector>

#include "TSession.h"

class QWidget;
class TApplication;
class TDocSH;
class THelpForm;
class THistoryJournal;
class TMainForm;
class TSysParamForm;
class TUserParamForm;
class TUsersForm;
class Tdata;
class TenterForm;
class TfrmOtherSpr;

// The program: owns the data module, the main window and the windows the
// start-up makes, and hands each window what it needs. The windows live until
// the program ends; the main window goes last.
class TOrvanta {
public:
  TOrvanta();
  ~TOrvanta();
  int Run(TApplication& app);

private:
  template <typename T>
  T* keep(T* window) {
    m_owned.emplace_back(window);
    return window;
  }
  void makeWindows();
  void wireSettings();

  // The run's session: the login fills it, and every window is handed it.
  TSession m_session;
  std::unique_ptr<Tdata> m_data;
  std::unique_ptr<TMainForm> m_main;
  std::vector<std::unique_ptr<QWidget>> m_owned;
  THistoryJournal* m_journal = nullptr;
  TfrmOtherSpr* m_lists = nullptr;
  THelpForm* m_quickHelp = nullptr;
  TSysParamForm* m_sysParams = nullptr;
  TUserParamForm* m_userParams = nullptr;
  TenterForm* m_login = nullptr;
  TUsersForm* m_users = nullptr;
  TDocSH* m_templates = nullptr;
};
