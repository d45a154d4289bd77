// The right to shut Windows down, which an interactive user holds disabled
// and a shutdown request needs enabled; shared by the guard and its service.
#ifndef TOLVEK_SHUTDOWN_PRIVILEGE_H
#define TOLVEK_SHUTDOWN_PRIVILEGE_H

// Enables the shutdown privilege in the process's token. Failures are
// ignored: the request that follows simply fails then.
void EnableShutdownPrivilege(void);

#endif
