#pragma once
// The program's one state object and one API client. Each is built on first use, the state object before the
// API client that works on it, and both live until the program's exit.

#include "service/DataManager.h"
#include "service/NetManager.h"

CDataManager& TheDataManager();
NetManager& TheNetManager();
