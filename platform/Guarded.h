#pragma once
#include <QString>

#include "Errors.h"
#include "TPrompter.h"

// Runs f for a window's action; an error meant for the user (TAppError) that
// it throws is shown as an error message, after prefix. Returns whether f ran
// to its end. Any other error is not caught here.
template <typename F>
bool Guarded(F&& f, const QString& prefix = {}) {
  try {
    f();
    return true;
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(prefix + e.Text());
    return false;
  }
}
