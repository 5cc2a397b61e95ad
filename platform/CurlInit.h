#pragma once
#include <curl/curl.h>

#include <atomic>
#include <mutex>

// libcurl's global set-up, once for the process, before the first handle
// (the mail sender and the lookup client share it).
inline void CurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A transfer's progress callback (CURLOPT_XFERINFOFUNCTION, called about once a
// second and as data moves): ends the transfer once the std::atomic<bool> given
// as its data (CURLOPT_XFERINFODATA) is set.
inline int CurlCheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* abort = static_cast<const std::atomic<bool>*>(user);
  return abort && abort->load() ? 1 : 0;
}
