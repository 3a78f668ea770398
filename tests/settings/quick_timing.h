#pragma once
#include "settings/message_store_exchange.h"

// Short pauses, and waits that a prompt tracker's answers still meet on a
// loaded machine, so tests run the exchange quickly.
inline settings::SettingsTiming QuickTiming() {
  settings::SettingsTiming t;
  t.identityWait = 500;
  t.openingPause = 0;
  t.answerWait = 3000;
  t.afterDelete = 20;
  t.beforeText = 20;
  t.beforeEnd = 20;
  t.afterWrite = 20;
  t.afterRead = 20;
  return t;
}
