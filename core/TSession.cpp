/*
 * Gives all callers the same session object.
 */
#include "TSession.h"

TSession& TSession::Current() {
  // Built at first call, logged out.
  static TSession session;
  return session;
}
