#pragma once
#include <curl/curl.h>

#include <mutex>

// libcurl's global set-up, once for the process, before the first handle
// (the mail sender and the lookup client share it).
inline void CurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
