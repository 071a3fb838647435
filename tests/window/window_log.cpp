#include "window_log.h"

std::vector<LoggedMessage> WindowLog::messages;
bool WindowLog::ncCreatePassedOn = true;
LRESULT WindowLog::ncCreateResult = TRUE;
LRESULT WindowLog::createResult = 0;
CREATESTRUCTA WindowLog::create{};
bool WindowLog::sawMinMaxInfo = false;
