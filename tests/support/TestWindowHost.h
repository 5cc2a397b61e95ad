#pragma once
#include <QStringList>
#include <functional>

#include "TWindowHost.h"

// The main window's services as a lower window under test sees them: what the
// window asks for is recorded.
struct TTestWindowHost : TWindowHost {
  QStringList HelpKeys;        // OpenHelpKey, in order
  int HelpStarts = 0;          // ShowHelpStart calls
  std::function<void(int)> QuickHelp;

  void ShowWait(bool, const QString&) override {}
  void GotoClient(qint64) override {}
  void OpenHelpKey(const QString& key) override { HelpKeys << key; }
  bool ShowHelpStart() override {
    ++HelpStarts;
    return true;
  }
  void ShowQuickHelp(int topic) override {
    if (QuickHelp) QuickHelp(topic);
  }
  void ReloadProductList() override {}
};
