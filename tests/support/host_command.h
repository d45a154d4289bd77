// Unix commands run from a Windows test program under Wine (drive Z: is
// the host's root): a kill from Linux, a look at the X display.
#ifndef TOLVEK_TEST_HOST_COMMAND_H
#define TOLVEK_TEST_HOST_COMMAND_H

#include <windows.h>
#include <string>

// Runs sCommand with /bin/sh on the host, its output into sOutput when
// given; its exit status, or -1 when it could not be run or outlived
// nTimeoutMs.
int RunHostCommand(const std::string& sCommand, DWORD nTimeoutMs,
                   std::string* pOutput = nullptr);

#endif
