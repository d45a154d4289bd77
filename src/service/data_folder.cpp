// The service's data folder under the all-users data folder: where it is,
// the rights it must carry, and the service's log beside the configuration.
#include "service/service.h"
#include <shlobj.h>
#include <sddl.h>
#include <aclapi.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "profile/profile.h"

#define LOG_LINE_SIZE 512
#define LOG_MAX_BYTES (1024 * 1024)  // then the log starts again, the old one kept
#define LOG_OLD_SUFFIX ".old"
// Full control for the system and the administrators, inherited by what the
// folder holds; nothing for anyone else, nothing inherited from above.
#define DATA_FOLDER_SDDL L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"

static int JoinPath(char* szPath, const char* szDir, const char* szName) {
  int nLen = snprintf(szPath, CFG_PATH_SIZE, "%s\\%s", szDir, szName);
  if (nLen < 0 || nLen >= CFG_PATH_SIZE) {
    szPath[0] = '\0';
    return 0;
  }
  return 1;
}

int FindDataFolder(ServiceGuard* pService) {
  char szBase[MAX_PATH] = "";
  if (SHGetFolderPathA(NULL, CSIDL_COMMON_APPDATA, NULL, SHGFP_TYPE_CURRENT,
                       szBase) != S_OK &&
      GetEnvironmentVariableA("ProgramData", szBase, sizeof szBase) == 0)
    return 0;
  if (!JoinPath(pService->szDataDir, szBase, SERVICE_DATA_FOLDER) ||
      !JoinPath(pService->szIniPath, pService->szDataDir, CFG_FILE_NAME) ||
      !JoinPath(pService->szLogPath, pService->szDataDir, SERVICE_LOG_NAME))
    return 0;
  CreateDirectoryA(pService->szDataDir, NULL);
  return 1;
}

// Where the log would grow past its size, it starts again.
static void KeepLogSmall(const char* szLogPath) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(szLogPath, GetFileExInfoStandard, &data)) return;
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow < LOG_MAX_BYTES) return;
  char szOld[CFG_PATH_SIZE + sizeof LOG_OLD_SUFFIX];
  snprintf(szOld, sizeof szOld, "%s%s", szLogPath, LOG_OLD_SUFFIX);
  MoveFileExA(szLogPath, szOld, MOVEFILE_REPLACE_EXISTING);
}

// Never a password: the callers pass names, codes and numbers only.
void ServiceLog(const ServiceGuard* pService, const char* szFormat, ...) {
  char szText[LOG_LINE_SIZE];
  va_list args;
  va_start(args, szFormat);
  vsnprintf(szText, sizeof szText, szFormat, args);
  va_end(args);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char szLine[LOG_LINE_SIZE + 32];
  snprintf(szLine, sizeof szLine, "%04u-%02u-%02u %02u:%02u:%02u.%03u %s\r\n",
           now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
           now.wSecond, now.wMilliseconds, szText);
  if (pService->bConsole) fputs(szLine, stderr);
  if (pService->szLogPath[0] == '\0') return;
  KeepLogSmall(pService->szLogPath);
  FILE* pFile = fopen(pService->szLogPath, "ab");
  if (pFile == NULL) return;
  fputs(szLine, pFile);
  fclose(pFile);
}

static int IsGuardianSid(PSID pSid, PSID pSystem, PSID pAdmins) {
  return EqualSid(pSid, pSystem) || EqualSid(pSid, pAdmins);
}

int DataFolderDaclIsOurs(PSECURITY_DESCRIPTOR pSd, PACL pDacl) {
  SECURITY_DESCRIPTOR_CONTROL wControl = 0;
  DWORD nRevision = 0;
  if (pDacl == NULL || !GetSecurityDescriptorControl(pSd, &wControl, &nRevision))
    return 0;
  if (!(wControl & SE_DACL_PROTECTED) || pDacl->AceCount == 0) return 0;
  BYTE aSystem[SECURITY_MAX_SID_SIZE], aAdmins[SECURITY_MAX_SID_SIZE];
  DWORD nSystem = sizeof aSystem, nAdmins = sizeof aAdmins;
  if (!CreateWellKnownSid(WinLocalSystemSid, NULL, aSystem, &nSystem) ||
      !CreateWellKnownSid(WinBuiltinAdministratorsSid, NULL, aAdmins, &nAdmins))
    return 0;
  for (DWORD i = 0; i < pDacl->AceCount; i++) {
    ACCESS_ALLOWED_ACE* pAce = NULL;
    if (!GetAce(pDacl, i, (LPVOID*)&pAce)) return 0;
    if (pAce->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return 0;
    if (!IsGuardianSid(&pAce->SidStart, aSystem, aAdmins)) return 0;
  }
  return 1;
}

static DWORD SetOurDacl(WCHAR* wszDir) {
  PSECURITY_DESCRIPTOR pSd = NULL;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          DATA_FOLDER_SDDL, SDDL_REVISION_1, &pSd, NULL))
    return GetLastError();
  BOOL bPresent = FALSE, bDefaulted = FALSE;
  PACL pDacl = NULL;
  DWORD nResult = ERROR_INVALID_SECURITY_DESCR;
  if (GetSecurityDescriptorDacl(pSd, &bPresent, &pDacl, &bDefaulted) && bPresent)
    nResult = SetNamedSecurityInfoW(
        wszDir, SE_FILE_OBJECT,
        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, NULL,
        NULL, pDacl, NULL);
  LocalFree(pSd);
  return nResult;
}

// The children's own computer must not let them change their minutes: the
// folder holding the file is the system's and the administrators' alone.
// Wine maps these rights onto Unix modes, enforces none of them and reads
// back other ones: there the rights are set again at every start.
void SecureDataFolder(ServiceGuard* pService) {
  WCHAR wszDir[CFG_PATH_SIZE];
  if (MultiByteToWideChar(CP_ACP, 0, pService->szDataDir, -1, wszDir,
                          CFG_PATH_SIZE) == 0)
    return;
  PSECURITY_DESCRIPTOR pSd = NULL;
  PACL pDacl = NULL;
  DWORD nRead = GetNamedSecurityInfoW(wszDir, SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, NULL, NULL,
                                      &pDacl, NULL, &pSd);
  int bOurs = nRead == ERROR_SUCCESS && DataFolderDaclIsOurs(pSd, pDacl);
  if (pSd != NULL) LocalFree(pSd);
  if (bOurs) {
    ServiceLog(pService, "droits du dossier %s : conformes", pService->szDataDir);
    return;
  }
  DWORD nSet = SetOurDacl(wszDir);
  if (nSet == ERROR_SUCCESS)
    ServiceLog(pService, "droits du dossier %s : remis (SYSTEM et Administrateurs seuls)",
               pService->szDataDir);
  else
    ServiceLog(pService, "droits du dossier %s : échec %lu", pService->szDataDir,
               (unsigned long)nSet);
}
