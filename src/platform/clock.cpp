// SPDX-License-Identifier: GPL-2.0-or-later
// The clock: date and time texts, or the moment SKAV_CLOCK fixes.
#include <cstdio>
#include <ctime>

#include "platform/host_calls.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

// Broken down in local time; localtime_r fills this function's own struct, not a shared static
// one.
std::tm Now() {
  std::time_t t = sys::time();
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

std::string DateText() {
  // The fixed text is returned as set, with no reformatting.
  if (host.settings.clockFixed) return host.settings.fixedDate;
  std::tm now = Now();
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900: 0, 5 and 95 give "01-05-1995".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.tm_mon + 1, now.tm_mday,
                now.tm_year + 1900);
  return text;
}

std::string TimeText() {
  if (host.settings.clockFixed) return host.settings.fixedTime;
  std::tm now = Now();
  char text[64];
  // Hours run 00 to 23, zero-padded.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

}  // namespace skav::platform
