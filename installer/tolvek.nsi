; The guard's installer. tolvek.exe goes under Program Files, where the
; children (standard users) cannot replace it; tolvek.ini goes into the
; all-users data folder. Two modes:
; - protected (the default from Vista on): the service tolvek-service.exe
;   guards every session and alone writes tolvek.ini, in a folder that only
;   SYSTEM and the administrators may open;
; - simple (the only one on XP): the Users group may modify the folder,
;   since the guard rewrites the file through a temporary file beside it,
;   and a Startup shortcut of all users starts the guard in that folder at
;   every logon.
;
; Given by the build (makensis -D...): TOLVEK_VERSION, TOLVEK_VERSION_QUAD,
; TOLVEK_PUBLISHER, TOLVEK_OUTFILE, TOLVEK_GUARD_EXE, TOLVEK_SERVICE_EXE,
; TOLVEK_GUIDE, TOLVEK_EXAMPLE, TOLVEK_NEW_INI, TOLVEK_NEW_WARNING (the
; "TimeWarning" of the new file), TOLVEK_ICON, TOLVEK_CHECKER_EXE.

Unicode true
!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TOLVEK"
!define MUTEX_NAME "TOLVEK_MUTEX"
!define SERVICE_NAME "TOLVEK"
!define MODE_PROTECTED "protege"
!define MODE_SIMPLE "simple"
; Exit codes besides NSIS's own (1 cancelled, 2 aborted).
!define EXIT_GUARD_RUNS 3
!define EXIT_BAD_OPTIONS 4
!define EXIT_NOT_ADMIN 5
!define EXIT_SERVICE_FAILED 6
; The service manager's numbers.
!define SC_MANAGER_CONNECT 0x0001
!define SERVICE_QUERY_STATUS 0x0004
!define SERVICE_START 0x0010
!define SERVICE_STOP 0x0020
!define /math SERVICE_STOP_QUERY ${SERVICE_STOP} | ${SERVICE_QUERY_STATUS}
!define SERVICE_CONTROL_STOP 1
!define SERVICE_STOPPED 1
!define SERVICE_STOP_WAIT_POLLS 200   ; of 100 ms
; A shortcut's LinkFlags byte that holds SLDF_RUNAS_USER (0x2000 of the
; little-endian DWORD at 0x14): "run as administrator".
!define LNK_RUNAS_BYTE 21
!define LNK_RUNAS_BIT 0x20
!define MAX_TEXT 64
!define MAX_MINUTES 1440

Name "TOLVEK ${TOLVEK_VERSION}"
OutFile "${TOLVEK_OUTFILE}"
InstallDir "$PROGRAMFILES\TOLVEK"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText "TOLVEK ${TOLVEK_VERSION}"

Var DataDir        ; the all-users data folder of tolvek.ini
Var FirstInstall   ; 1 when there is no tolvek.ini yet
Var Universal
Var Universal2
Var AccountName
Var AccountPw
Var AccountPw2
Var Minutes
Var Mode           ; ${MODE_PROTECTED} or ${MODE_SIMPLE}
Var InstalledMode  ; the mode of the installation this one upgrades, or empty
Var StopService    ; 1 when the running service is to be stopped first
Var FinishText
Var hField1
Var hField2
Var hField3
Var hField4

!define MUI_ABORTWARNING
!define MUI_ICON "${TOLVEK_ICON}"
!define MUI_UNICON "${TOLVEK_ICON}"
!define MUI_WELCOMEPAGE_TEXT "Cet assistant installe le gardien TOLVEK ${TOLVEK_VERSION} pour tous les comptes de cet ordinateur : à chaque ouverture de session, le gardien demande un nom et un mot de passe et limite la durée d'utilisation.$\r$\n$\r$\nFermez le gardien s'il est en cours d'exécution avant de continuer."
!insertmacro MUI_PAGE_WELCOME
Page custom ModePageShow ModePageLeave
Page custom UniversalPageShow UniversalPageLeave
Page custom AccountPageShow AccountPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$FinishText"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "${TOLVEK_VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "TOLVEK"
VIAddVersionKey /LANG=${LANG_FRENCH} "CompanyName" "${TOLVEK_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de TOLVEK"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${TOLVEK_VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${TOLVEK_VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" "Copyright © 2026 ${TOLVEK_PUBLISHER}"

; ---- Shared by the installer and the uninstaller ----

!macro SHARED_FUNCTIONS un
; The data folder of all users: ProgramData\TOLVEK on Vista and later,
; All Users\Application Data\TOLVEK on XP.
Function ${un}FindDataDir
  SetShellVarContext all
  StrCpy $DataDir "$APPDATA\TOLVEK"
FunctionEnd

; Writes $R9 and a line end on the standard error stream, or on the
; console of the program that started us, when there is one.
Function ${un}WriteStdErr
  Push $0
  System::Call 'kernel32::GetStdHandle(i -12) p .r0'
  ${If} $0 = 0
  ${OrIf} $0 = -1
    System::Call 'kernel32::AttachConsole(i -1) i .r0'
    ${If} $0 <> 0
      System::Call 'kernel32::GetStdHandle(i -12) p .r0'
    ${EndIf}
  ${EndIf}
  ${If} $0 <> 0
  ${AndIf} $0 <> -1
    FileWrite $0 "$R9$\r$\n"
  ${EndIf}
  Pop $0
FunctionEnd

; Says $R9 (in a box, or on the error stream when silent) and ends with
; the exit code $R8, having changed nothing.
Function ${un}Refuse
  ${If} ${Silent}
    Call ${un}WriteStdErr
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$R9"
  ${EndIf}
  SetErrorLevel $R8
  Quit
FunctionEnd

; $R0 = the state of the service TOLVEK (SERVICE_STOPPED, a running or
; pending state), 0 when there is none.
Function ${un}ServiceState
  Push $0
  Push $1
  Push $2
  StrCpy $R0 0
  System::Call 'advapi32::OpenSCManagerW(p 0, p 0, i ${SC_MANAGER_CONNECT}) p .r0'
  ${If} $0 <> 0
    System::Call 'advapi32::OpenServiceW(p r0, w "${SERVICE_NAME}", i ${SERVICE_QUERY_STATUS}) p .r1'
    ${If} $1 <> 0
      System::Call '*(i, i, i, i, i, i, i) p .r2'
      System::Call 'advapi32::QueryServiceStatus(p r1, p r2) i .R0'
      ${If} $R0 <> 0
        System::Call '*$2(i, i .R0)'
      ${Else}
        StrCpy $R0 ${SERVICE_STOPPED}
      ${EndIf}
      System::Free $2
      System::Call 'advapi32::CloseServiceHandle(p r1)'
    ${EndIf}
    System::Call 'advapi32::CloseServiceHandle(p r0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Asks the service to stop and waits until it has (it ends its windows
; first); $R0 = 1 when it is stopped.
Function ${un}StopTolvekService
  Push $0
  Push $1
  Push $2
  Push $3
  System::Call 'advapi32::OpenSCManagerW(p 0, p 0, i ${SC_MANAGER_CONNECT}) p .r0'
  System::Call 'advapi32::OpenServiceW(p r0, w "${SERVICE_NAME}", i ${SERVICE_STOP_QUERY}) p .r1'
  ${If} $1 <> 0
    System::Call '*(i, i, i, i, i, i, i) p .r2'
    System::Call 'advapi32::ControlService(p r1, i ${SERVICE_CONTROL_STOP}, p r2)'
    System::Free $2
    System::Call 'advapi32::CloseServiceHandle(p r1)'
  ${EndIf}
  System::Call 'advapi32::CloseServiceHandle(p r0)'
  StrCpy $3 0
  ${Do}
    Call ${un}ServiceState
    ${If} $R0 = 0
    ${OrIf} $R0 = ${SERVICE_STOPPED}
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $3 $3 + 1
  ${LoopUntil} $3 >= ${SERVICE_STOP_WAIT_POLLS}
  ${If} $R0 = 0
  ${OrIf} $R0 = ${SERVICE_STOPPED}
    StrCpy $R0 1
    DetailPrint "Service TOLVEK arrêté."
  ${Else}
    StrCpy $R0 0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Starts the stopped service again, as it was before a refusal.
Function ${un}StartTolvekService
  Push $0
  Push $1
  System::Call 'advapi32::OpenSCManagerW(p 0, p 0, i ${SC_MANAGER_CONNECT}) p .r0'
  System::Call 'advapi32::OpenServiceW(p r0, w "${SERVICE_NAME}", i ${SERVICE_START}) p .r1'
  ${If} $1 <> 0
    System::Call 'advapi32::StartServiceW(p r1, i 0, p 0)'
    System::Call 'advapi32::CloseServiceHandle(p r1)'
  ${EndIf}
  System::Call 'advapi32::CloseServiceHandle(p r0)'
  Pop $1
  Pop $0
FunctionEnd

; The mode recorded by the installation in place: empty when there is
; none; a version before the modes installed the simple one.
Function ${un}FindInstalledMode
  StrCpy $InstalledMode ""
  ClearErrors
  ReadRegStr $0 HKLM "${UNINST_KEY}" "DisplayName"
  ${IfNot} ${Errors}
    ReadRegStr $InstalledMode HKLM "${UNINST_KEY}" "Mode"
    ${If} $InstalledMode != ${MODE_PROTECTED}
      StrCpy $InstalledMode ${MODE_SIMPLE}
    ${EndIf}
  ${EndIf}
FunctionEnd

; A running guard holds its mutex; its files must not change under it.
; The service's windows hold none: the running service is stopped by the
; caller first, then the mutex is asked after.
Function ${un}RefuseWhileGuardRuns
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${MUTEX_NAME}") p .r0 ?e'
  Pop $1
  ${If} $0 <> 0
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  ; Access denied: the mutex exists, created by another account.
  ${If} $0 <> 0
  ${OrIf} $1 = 5
    ${If} $StopService = 1
      Call ${un}StartTolvekService
    ${EndIf}
    StrCpy $R9 "Le gardien TOLVEK est en cours d'exécution : arrêtez-le (libérez-le avec le mot de passe universel depuis son icône) puis relancez ce programme. Rien n'a été modifié."
    StrCpy $R8 ${EXIT_GUARD_RUNS}
    Call ${un}Refuse
  ${EndIf}
FunctionEnd

; Stops the running service before files change; refuses when it does
; not stop, having changed nothing.
Function ${un}StopServiceFirst
  Call ${un}StopTolvekService
  ${If} $R0 <> 1
    Call ${un}StartTolvekService
    StrCpy $R9 "Le service TOLVEK ne s'arrête pas : redémarrez l'ordinateur puis relancez ce programme. Rien n'a été modifié."
    StrCpy $R8 ${EXIT_SERVICE_FAILED}
    Call ${un}Refuse
  ${EndIf}
  Call ${un}RefuseWhileGuardRuns
FunctionEnd

Function ${un}RefuseWithoutAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    StrCpy $R9 "Installer ou désinstaller TOLVEK demande un compte administrateur. Rien n'a été modifié."
    StrCpy $R8 ${EXIT_NOT_ADMIN}
    Call ${un}Refuse
  ${EndIf}
FunctionEnd
!macroend
!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

; ---- The values a parent gives, checked before anything is written ----

; $R1 = 1 when the text $R0 holds one of the characters of $R2.
Function HasCharOf
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $R1 0
  StrCpy $3 0
  ${Do}
    StrCpy $4 $R0 1 $3
    ${If} $4 == ""
      ${Break}
    ${EndIf}
    StrCpy $5 0
    ${Do}
      StrCpy $6 $R2 1 $5
      ${If} $6 == ""
        ${Break}
      ${EndIf}
      ${If} $4 S== $6
        StrCpy $R1 1
      ${EndIf}
      IntOp $5 $5 + 1
    ${Loop}
    IntOp $3 $3 + 1
  ${LoopUntil} $R1 = 1
  Pop $6
  Pop $5
  Pop $4
  Pop $3
FunctionEnd

; $R1 = 1 when the text $R0 can be written in Windows-1252, the
; encoding of tolvek.ini.
Function FitsCp1252
  System::Call 'kernel32::WideCharToMultiByte(i 1252, i 0x400, w R0, i -1, p 0, i 0, p 0, *i .r3) i .r4'
  ${If} $3 = 0
  ${AndIf} $4 <> 0
    StrCpy $R1 1
  ${Else}
    StrCpy $R1 0
  ${EndIf}
FunctionEnd

; Checks the text $R0 named $R3 for what every value of the file must
; respect; $R9 = the complaint, or empty.
Function CheckText
  StrCpy $R9 ""
  StrLen $0 $R0
  ${If} $0 > ${MAX_TEXT}
    StrCpy $R9 "$R3 : ${MAX_TEXT} caractères au plus."
    Return
  ${EndIf}
  StrCpy $R2 "$\r$\n$\t"
  Call HasCharOf
  ${If} $R1 = 1
    StrCpy $R9 "$R3 : ni tabulation ni retour à la ligne."
    Return
  ${EndIf}
  Call FitsCp1252
  ${If} $R1 = 0
    StrCpy $R9 "$R3 : un caractère ne s'écrit pas dans le fichier tolvek.ini (Windows-1252) ; choisissez-en un autre."
  ${EndIf}
FunctionEnd

; The guard keeps only the first word of the universal password.
Function CheckUniversal
  StrCpy $R0 $Universal
  StrCpy $R3 "Mot de passe universel"
  ${If} $R0 == ""
    StrCpy $R9 "Le mot de passe universel ne peut pas être vide."
    Return
  ${EndIf}
  Call CheckText
  ${If} $R9 != ""
    Return
  ${EndIf}
  StrCpy $R2 " ,"
  Call HasCharOf
  ${If} $R1 = 1
    StrCpy $R9 "Le mot de passe universel est un seul mot : ni espace ni virgule (le gardien ne lirait que le début)."
    Return
  ${EndIf}
  ${IfNot} $Universal S== $Universal2
    StrCpy $R9 "Les deux mots de passe universels tapés diffèrent."
  ${EndIf}
FunctionEnd

Function CheckAccount
  ; The name is the name of the account's section: the guard splits the
  ; list of sections at blanks, tabs and commas.
  StrCpy $R0 $AccountName
  StrCpy $R3 "Nom du compte"
  ${If} $R0 == ""
    StrCpy $R9 "Indiquez le nom du premier compte."
    Return
  ${EndIf}
  Call CheckText
  ${If} $R9 != ""
    Return
  ${EndIf}
  StrCpy $R2 " ,[]="
  Call HasCharOf
  ${If} $R1 = 1
    StrCpy $R9 "Le nom du compte est un seul mot, sans espace, virgule, crochet ni signe =."
    Return
  ${EndIf}
  StrCpy $R2 ";"
  StrCpy $R0 $AccountName 1
  Call HasCharOf
  ${If} $R1 = 1
    StrCpy $R9 "Le nom du compte ne commence pas par un point-virgule."
    Return
  ${EndIf}
  ${If} $AccountName S== "Comment"
  ${OrIf} $AccountName S== "Security"
  ${OrIf} $AccountName S== "Users"
    StrCpy $R9 "Les noms Comment, Security et Users sont ceux des sections du fichier : choisissez un autre nom de compte."
    Return
  ${EndIf}
  ; The password is read whole, but blanks at its ends are dropped.
  StrCpy $R0 $AccountPw
  StrCpy $R3 "Mot de passe du compte"
  Call CheckText
  ${If} $R9 != ""
    Return
  ${EndIf}
  StrCpy $0 $AccountPw 1
  StrCpy $1 $AccountPw 1 -1
  ${If} $0 == " "
  ${OrIf} $1 == " "
    StrCpy $R9 "Le mot de passe du compte ne commence ni ne finit par une espace (le gardien l'enlèverait)."
    Return
  ${EndIf}
  ${IfNot} $AccountPw S== $AccountPw2
    StrCpy $R9 "Les deux mots de passe du compte tapés diffèrent."
    Return
  ${EndIf}
  ; The guard takes the universal password for the parents' wherever it is
  ; typed: an account with it could never log on.
  ${If} $AccountPw S== $Universal
    StrCpy $R9 "Le mot de passe du compte doit différer du mot de passe universel : le gardien le prendrait pour celui des parents et le compte ne pourrait jamais se connecter."
    Return
  ${EndIf}
  ; Minutes in decimal without a leading 0 (which the guard reads as octal).
  StrCpy $R0 $Minutes
  StrCpy $R2 "0123456789"
  StrCpy $0 $Minutes 1
  StrLen $1 $Minutes
  ${If} $Minutes == ""
  ${OrIf} $0 == "0"
  ${OrIf} $1 > 4
    StrCpy $R9 "Minutes par jour : un nombre entier de 1 à ${MAX_MINUTES}."
    Return
  ${EndIf}
  StrCpy $2 0
  ${Do}
    StrCpy $R0 $Minutes 1 $2
    ${If} $R0 == ""
      ${Break}
    ${EndIf}
    Call HasCharOf
    ${If} $R1 = 0
      StrCpy $R9 "Minutes par jour : un nombre entier de 1 à ${MAX_MINUTES}."
      Return
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ${If} $Minutes > ${MAX_MINUTES}
    StrCpy $R9 "Minutes par jour : un nombre entier de 1 à ${MAX_MINUTES}."
    Return
  ${EndIf}
  ; The warning comes TimeWarning minutes before the end: with no more
  ; minutes than that it would come at the logon.
  ${If} $Minutes <= ${TOLVEK_NEW_WARNING}
    StrCpy $R9 "Minutes par jour : plus de ${TOLVEK_NEW_WARNING}, car l'avertissement vient ${TOLVEK_NEW_WARNING} minutes avant la fin (il viendrait dès la connexion)."
  ${EndIf}
FunctionEnd

; ---- Options of a silent installation ----

; $R0 = the value of the option $R1 (such as "/UNIVERSEL="), with the error
; flag set when it is absent. Arguments are split at blanks, except inside
; double quotes: "/MOTDEPASSE=chat noir".
Function GetOption
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  ${GetParameters} $0
  StrLen $3 $R1
  StrCpy $R0 ""
  ClearErrors
  StrCpy $4 0   ; found
  ${Do}
    ; skip blanks
    ${Do}
      StrCpy $1 $0 1
      ${If} $1 != " "
        ${Break}
      ${EndIf}
      StrCpy $0 $0 "" 1
    ${Loop}
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    ; one argument into $2
    StrCpy $2 ""
    StrCpy $1 $0 1
    ${If} $1 == '"'
      StrCpy $0 $0 "" 1
      ${Do}
        StrCpy $1 $0 1
        StrCpy $0 $0 "" 1
        ${If} $1 == '"'
        ${OrIf} $1 == ""
          ${Break}
        ${EndIf}
        StrCpy $2 "$2$1"
      ${Loop}
    ${Else}
      ${Do}
        StrCpy $1 $0 1
        ${If} $1 == " "
        ${OrIf} $1 == ""
          ${Break}
        ${EndIf}
        StrCpy $2 "$2$1"
        StrCpy $0 $0 "" 1
      ${Loop}
    ${EndIf}
    StrCpy $1 $2 $3
    ${If} $1 == $R1
      StrCpy $R0 $2 "" $3
      StrCpy $4 1
    ${EndIf}
  ${Loop}
  ${If} $4 = 0
    SetErrors
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ReadSilentOptions
  StrCpy $R9 ""
  StrCpy $R1 "/UNIVERSEL="
  Call GetOption
  ${If} ${Errors}
    StrCpy $R9 "La première installation silencieuse demande le mot de passe universel (/UNIVERSEL=...) et le premier compte (/COMPTE=..., /MOTDEPASSE=..., /MINUTES=...)."
    Return
  ${EndIf}
  StrCpy $Universal $R0
  StrCpy $Universal2 $R0
  StrCpy $R1 "/COMPTE="
  Call GetOption
  ${If} ${Errors}
    StrCpy $R9 "Installation silencieuse : indiquez le premier compte (/COMPTE=..., /MOTDEPASSE=..., /MINUTES=...)."
    Return
  ${EndIf}
  StrCpy $AccountName $R0
  StrCpy $R1 "/MOTDEPASSE="
  Call GetOption
  ${If} ${Errors}
    StrCpy $R9 "Installation silencieuse : indiquez le mot de passe du premier compte (/MOTDEPASSE=..., vide permis)."
    Return
  ${EndIf}
  StrCpy $AccountPw $R0
  StrCpy $AccountPw2 $R0
  StrCpy $R1 "/MINUTES="
  Call GetOption
  ${If} ${Errors}
    StrCpy $R0 30
  ${EndIf}
  StrCpy $Minutes $R0
FunctionEnd

; The mode: an upgrade keeps the installed one; else /MODE=protege or
; /MODE=simple, or by default the protected mode from Vista on (the page
; offers both) and the simple one on XP. A /MODE of another value, or the
; protected mode on XP, installs nothing.
Function ChooseMode
  StrCpy $R1 "/MODE="
  Call GetOption
  ${If} ${Errors}
    StrCpy $R0 ""
  ${ElseIf} $R0 S!= ${MODE_PROTECTED}
  ${AndIf} $R0 S!= ${MODE_SIMPLE}
    StrCpy $R9 "Option /MODE : /MODE=${MODE_PROTECTED} ou /MODE=${MODE_SIMPLE}. Rien n'a été installé."
    StrCpy $R8 ${EXIT_BAD_OPTIONS}
    Call Refuse
  ${EndIf}
  ${If} $InstalledMode != ""
    StrCpy $Mode $InstalledMode
  ${ElseIf} $R0 != ""
    StrCpy $Mode $R0
  ${ElseIf} ${AtLeastWinVista}
    StrCpy $Mode ${MODE_PROTECTED}
  ${Else}
    StrCpy $Mode ${MODE_SIMPLE}
  ${EndIf}
  ${If} $Mode == ${MODE_PROTECTED}
  ${AndIfNot} ${AtLeastWinVista}
    StrCpy $R9 "Le mode protégé demande Windows Vista ou plus récent ; sur Windows XP, installez avec /MODE=${MODE_SIMPLE}. Rien n'a été installé."
    StrCpy $R8 ${EXIT_BAD_OPTIONS}
    Call Refuse
  ${EndIf}
FunctionEnd

; The running service belongs to the protected installation that this one
; upgrades: it is stopped at the start of the installation. Any other
; running service refuses the installation.
Function RefuseWhileServiceRuns
  StrCpy $StopService 0
  Call ServiceState
  ${If} $R0 = 0
  ${OrIf} $R0 = ${SERVICE_STOPPED}
    Return
  ${EndIf}
  ${If} $InstalledMode == ${MODE_PROTECTED}
    StrCpy $StopService 1
    Return
  ${EndIf}
  StrCpy $R9 "Le service TOLVEK est en cours d'exécution sans installation de TOLVEK en mode protégé : arrêtez-le (tolvek-service.exe /uninstall, en administrateur) puis relancez ce programme. Rien n'a été modifié."
  StrCpy $R8 ${EXIT_GUARD_RUNS}
  Call Refuse
FunctionEnd

Function .onInit
  Call FindDataDir
  Call FindInstalledMode
  Call RefuseWhileServiceRuns
  ${If} $StopService = 0
    Call RefuseWhileGuardRuns
  ${EndIf}
  Call RefuseWithoutAdmin
  Call ChooseMode
  StrCpy $FirstInstall 1
  ${If} ${FileExists} "$DataDir\tolvek.ini"
    StrCpy $FirstInstall 0
  ${EndIf}
  ${If} ${Silent}
  ${AndIf} $FirstInstall = 1
    Call ReadSilentOptions
    ${If} $R9 == ""
      Call CheckUniversal
    ${EndIf}
    ${If} $R9 == ""
      Call CheckAccount
    ${EndIf}
    ${If} $R9 != ""
      StrCpy $R9 "$R9 Rien n'a été installé."
      StrCpy $R8 ${EXIT_BAD_OPTIONS}
      Call Refuse
    ${EndIf}
  ${EndIf}
FunctionEnd

; ---- The pages of a first installation ----

Var hProtected
Var hSimple

; Skipped on an upgrade (the installed mode stays) and on XP (simple only).
Function ModePageShow
  ${If} $InstalledMode != ""
  ${OrIfNot} ${AtLeastWinVista}
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Mode d'installation" "Comment le gardien protège cet ordinateur."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 0 100% 12u "Mode protégé (recommandé)"
  Pop $hProtected
  ${NSD_CreateLabel} 12u 14u -12u 40u "Un service de Windows garde chaque session. Un enfant ne peut ni arrêter le gardien ni lire ou modifier tolvek.ini : seuls les administrateurs le modifient, par le menu Démarrer (« Modifier la configuration »)."
  Pop $0
  ${NSD_CreateRadioButton} 0 62u 100% 12u "Mode simple"
  Pop $hSimple
  ${NSD_CreateLabel} 12u 76u -12u 40u "Le gardien démarre à l'ouverture de session par un raccourci du dossier Démarrage. Les comptes de l'ordinateur peuvent modifier tolvek.ini, et un enfant habile peut arrêter le gardien."
  Pop $0
  ${If} $Mode == ${MODE_SIMPLE}
    ${NSD_Check} $hSimple
  ${Else}
    ${NSD_Check} $hProtected
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $hSimple $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $Mode ${MODE_SIMPLE}
  ${Else}
    StrCpy $Mode ${MODE_PROTECTED}
  ${EndIf}
FunctionEnd


Function UniversalPageShow
  ${If} $FirstInstall = 0
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Mot de passe universel" "Le mot de passe des parents, qui libère le gardien."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u "Ce mot de passe libère le gardien depuis son icône sans éteindre l'ordinateur. Gardez-le pour vous. C'est un seul mot : ni espace ni virgule."
  Pop $0
  ${NSD_CreateLabel} 0 48u 45% 12u "Mot de passe universel :"
  Pop $0
  ${NSD_CreatePassword} 47% 46u 53% 12u $Universal
  Pop $hField1
  ${NSD_CreateLabel} 0 66u 45% 12u "Tapez-le une seconde fois :"
  Pop $0
  ${NSD_CreatePassword} 47% 64u 53% 12u $Universal2
  Pop $hField2
  ${NSD_SetFocus} $hField1
  nsDialogs::Show
FunctionEnd

Function UniversalPageLeave
  ${NSD_GetText} $hField1 $Universal
  ${NSD_GetText} $hField2 $Universal2
  Call CheckUniversal
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
    Abort
  ${EndIf}
FunctionEnd

Function AccountPageShow
  ${If} $FirstInstall = 0
    Abort
  ${EndIf}
  ${If} $Minutes == ""
    StrCpy $Minutes 60
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Premier compte" "Un compte pour un enfant ; les autres s'ajoutent dans tolvek.ini."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Le nom et le mot de passe que l'enfant tapera dans la fenêtre du gardien, et ses minutes par jour."
  Pop $0
  ${NSD_CreateLabel} 0 30u 45% 12u "Nom (un seul mot) :"
  Pop $0
  ${NSD_CreateText} 47% 28u 53% 12u $AccountName
  Pop $hField1
  ${NSD_CreateLabel} 0 48u 45% 12u "Mot de passe :"
  Pop $0
  ${NSD_CreatePassword} 47% 46u 53% 12u $AccountPw
  Pop $hField2
  ${NSD_CreateLabel} 0 66u 45% 12u "Tapez-le une seconde fois :"
  Pop $0
  ${NSD_CreatePassword} 47% 64u 53% 12u $AccountPw2
  Pop $hField3
  ${NSD_CreateLabel} 0 84u 45% 12u "Minutes par jour :"
  Pop $0
  ${NSD_CreateNumber} 47% 82u 20% 12u $Minutes
  Pop $hField4
  ${NSD_SetFocus} $hField1
  nsDialogs::Show
FunctionEnd

Function AccountPageLeave
  ${NSD_GetText} $hField1 $AccountName
  ${NSD_GetText} $hField2 $AccountPw
  ${NSD_GetText} $hField3 $AccountPw2
  ${NSD_GetText} $hField4 $Minutes
  Call CheckAccount
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
    Abort
  ${EndIf}
FunctionEnd

; ---- Installing ----

; Modify rights for the Users group, given by its SID: its name differs
; with the language of Windows ("Utilisateurs" on a French one).
Function GrantUsers
  ${If} ${AtLeastWinVista}
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$DataDir" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $0
  ${Else}
    ; XP has no icacls; cacls wants the group's name, looked up from the SID.
    System::Call 'advapi32::ConvertStringSidToSidW(w "S-1-5-32-545", *p .r1) i .r0'
    StrCpy $2 ""
    ${If} $0 <> 0
      System::Call 'advapi32::LookupAccountSidW(p 0, p r1, w .r2, *i ${NSIS_MAX_STRLEN}, w .r3, *i ${NSIS_MAX_STRLEN}, *i .r4) i .r0'
      System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
    StrCpy $0 1
    ${If} $2 != ""
      nsExec::ExecToLog '"$SYSDIR\cacls.exe" "$DataDir" /E /G "$2":C'
      Pop $0
    ${EndIf}
  ${EndIf}
  ${If} $0 != 0
    StrCpy $R9 "Attention : les droits de modification du groupe Utilisateurs sur $DataDir n'ont pas pu être donnés. Sans eux, le gardien ne peut pas enregistrer les minutes : donnez-les à la main (Propriétés du dossier, Sécurité)."
    DetailPrint "$R9"
    ${If} ${Silent}
      Call WriteStdErr
    ${Else}
      MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
    ${EndIf}
  ${EndIf}
FunctionEnd

; Protected mode: the folder is SYSTEM's and the administrators' alone
; (by their SIDs), nothing inherited from above and no grant left to the
; Users group by a former installation. The service sets the same rights
; again at each of its starts.
Function ProtectDataDir
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$DataDir" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F'
  Pop $0
  ${If} $0 == 0
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$DataDir" /remove:g *S-1-5-32-545'
    Pop $0
  ${EndIf}
  ${If} $0 != 0
    StrCpy $R9 "Attention : les droits de $DataDir n'ont pas pu être réservés à SYSTEM et aux Administrateurs ; le service TOLVEK les remettra à son démarrage."
    DetailPrint "$R9"
    ${If} ${Silent}
      Call WriteStdErr
    ${EndIf}
  ${EndIf}
FunctionEnd

; Sets "run as administrator" in the shortcut $R9: NSIS has no option for
; it; the flag is one bit of the file's header.
Function MarkRunAsAdmin
  ClearErrors
  FileOpen $0 "$R9" a
  ${If} ${Errors}
    DetailPrint "Impossible de marquer $R9 pour l'administrateur."
    Return
  ${EndIf}
  FileSeek $0 ${LNK_RUNAS_BYTE} SET
  FileReadByte $0 $1
  IntOp $1 $1 | ${LNK_RUNAS_BIT}
  FileSeek $0 ${LNK_RUNAS_BYTE} SET
  FileWriteByte $0 $1
  FileClose $0
FunctionEnd

; Installs (or, on an upgrade, updates) and starts the service; a failure
; is said and ends the installation with its own exit code.
Function InstallTolvekService
  nsExec::ExecToLog '"$INSTDIR\tolvek-service.exe" /install'
  Pop $0
  ${If} $0 != 0
    StrCpy $R9 "Le service TOLVEK n'a pas pu être installé ou démarré (code $0) : le gardien ne protège pas encore cet ordinateur. Relancez l'installation ; si l'erreur revient, installez en mode simple (/MODE=${MODE_SIMPLE})."
    DetailPrint "$R9"
    StrCpy $R8 ${EXIT_SERVICE_FAILED}
    Call Refuse
  ${EndIf}
FunctionEnd

; Writes tolvek.ini from the model: its comments and settings, today's
; date, the universal password, the day's time turned on (the model shows
; it commented out), in protected mode the forced end after a minute
; (a child's unsaved document must not hold the computer on), then the
; first account. Through a temporary name, so
; that a failure leaves no half-written file.
Function WriteNewIni
  ${If} ${FileExists} "$DataDir\tolvek.ini"
    Return
  ${EndIf}
  InitPluginsDir
  File "/oname=$PLUGINSDIR\nouveau.ini" "${TOLVEK_NEW_INI}"
  ${GetTime} "" "L" $R0 $R1 $R2 $R3 $R4 $R5 $R6
  ClearErrors
  FileOpen $0 "$PLUGINSDIR\nouveau.ini" r
  FileOpen $1 "$DataDir\tolvek.ini.nouveau" w
  ${If} ${Errors}
    Abort "Impossible d'écrire $DataDir\tolvek.ini."
  ${EndIf}
  ${Do}
    ClearErrors
    FileRead $0 $2
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    StrCpy $3 $2 10
    StrCpy $4 $2 5
    ${If} $3 S== "Universal="
      FileWrite $1 "Universal=$Universal$\r$\n"
    ${ElseIf} $4 S== "Date="
      FileWrite $1 "Date=$R0/$R1/$R2$\r$\n"
    ${ElseIf} $2 S== ";PerDay=1$\r$\n"
      FileWrite $1 "PerDay=1$\r$\n"
    ${ElseIf} $2 S== ";ForceTime=60$\r$\n"
    ${AndIf} $Mode == ${MODE_PROTECTED}
      FileWrite $1 "ForceTime=60$\r$\n"
    ${Else}
      FileWrite $1 $2
    ${EndIf}
  ${Loop}
  FileWrite $1 "$\r$\n[$AccountName]$\r$\nPassword=$AccountPw$\r$\nTimeAllowed=$Minutes$\r$\nTimeUsed=0$\r$\nLogDate=$\r$\n"
  FileClose $0
  FileClose $1
  Rename "$DataDir\tolvek.ini.nouveau" "$DataDir\tolvek.ini"
  DetailPrint "Configuration écrite : $DataDir\tolvek.ini"
FunctionEnd

Section "TOLVEK"
  ; An upgrade stops its running service: its exe is about to change.
  ${If} $StopService = 1
    Call StopServiceFirst
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=tolvek.exe" "${TOLVEK_GUARD_EXE}"
  File "/oname=guide.txt" "${TOLVEK_GUIDE}"
  File "/oname=tolvek-verif.exe" "${TOLVEK_CHECKER_EXE}"
  ${If} $Mode == ${MODE_PROTECTED}
    File "/oname=tolvek-service.exe" "${TOLVEK_SERVICE_EXE}"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$DataDir"
  ${If} $Mode == ${MODE_PROTECTED}
    Call ProtectDataDir
  ${Else}
    Call GrantUsers
  ${EndIf}
  SetOutPath "$DataDir"
  File "/oname=tolvek.ini.exemple" "${TOLVEK_EXAMPLE}"
  ${If} $FirstInstall = 1
    Call WriteNewIni
  ${Else}
    DetailPrint "Configuration existante conservée : $DataDir\tolvek.ini"
  ${EndIf}

  ; The output folder is the shortcuts' "Start in": the guard reads
  ; tolvek.ini from its current folder.
  SetOutPath "$DataDir"
  CreateDirectory "$SMPROGRAMS\TOLVEK"
  CreateShortCut "$SMPROGRAMS\TOLVEK\Guide de TOLVEK.lnk" "$INSTDIR\guide.txt"
  CreateShortCut "$SMPROGRAMS\TOLVEK\Vérifier la configuration.lnk" "$INSTDIR\tolvek-verif.exe" '"$DataDir\tolvek.ini"'
  CreateShortCut "$SMPROGRAMS\TOLVEK\Désinstaller TOLVEK.lnk" "$INSTDIR\uninstall.exe"
  ${If} $Mode == ${MODE_PROTECTED}
    ; Only an administrator can open the file: both ask for elevation.
    CreateShortCut "$SMPROGRAMS\TOLVEK\Modifier la configuration.lnk" "$WINDIR\notepad.exe" '"$DataDir\tolvek.ini"'
    StrCpy $R9 "$SMPROGRAMS\TOLVEK\Modifier la configuration.lnk"
    Call MarkRunAsAdmin
    StrCpy $R9 "$SMPROGRAMS\TOLVEK\Vérifier la configuration.lnk"
    Call MarkRunAsAdmin
    StrCpy $FinishText "TOLVEK est installé en mode protégé : le service TOLVEK garde dès maintenant chaque session de cet ordinateur.$\r$\n$\r$\nLe fichier de configuration est $DataDir\tolvek.ini ; seul un administrateur l'ouvre, par « Modifier la configuration » dans le menu Démarrer (dossier TOLVEK)."
  ${Else}
    CreateShortCut "$SMSTARTUP\TOLVEK.lnk" "$INSTDIR\tolvek.exe"
    StrCpy $FinishText "TOLVEK est installé. Le gardien démarrera à la prochaine ouverture de session de chaque compte.$\r$\n$\r$\nLe fichier de configuration est $DataDir\tolvek.ini ; le guide, dans le menu Démarrer (dossier TOLVEK), explique comment le modifier."
  ${EndIf}

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "TOLVEK"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${TOLVEK_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${TOLVEK_PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tolvek.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "Mode" "$Mode"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1

  ${If} $Mode == ${MODE_PROTECTED}
    Call InstallTolvekService
  ${EndIf}
SectionEnd

; ---- Uninstalling ----

; The uninstaller stops the running service itself, at its start: the
; mutex, which the service's windows do not hold, is asked after.
Function un.onInit
  Call un.FindDataDir
  Call un.FindInstalledMode
  StrCpy $StopService 0
  Call un.ServiceState
  ${If} $R0 <> 0
  ${AndIf} $R0 <> ${SERVICE_STOPPED}
    StrCpy $StopService 1
  ${Else}
    Call un.RefuseWhileGuardRuns
  ${EndIf}
  Call un.RefuseWithoutAdmin
FunctionEnd

; Removes the service (stopped already when it ran); a service that stays
; is said, and the files stay for it.
Function un.RemoveTolvekService
  Call un.ServiceState
  ${If} $R0 = 0
    Return
  ${EndIf}
  nsExec::ExecToLog '"$INSTDIR\tolvek-service.exe" /uninstall'
  Pop $0
  ${If} $0 != 0
    StrCpy $R9 "Le service TOLVEK n'a pas pu être supprimé (code $0). Les fichiers de TOLVEK sont conservés ; redémarrez l'ordinateur puis relancez la désinstallation."
    DetailPrint "$R9"
    StrCpy $R8 ${EXIT_SERVICE_FAILED}
    Call un.Refuse
  ${EndIf}
FunctionEnd

; The service's process may still hold its exe a moment after it stopped.
Function un.DeleteServiceExe
  StrCpy $0 0
  ${Do}
    Delete "$INSTDIR\tolvek-service.exe"
    ${IfNot} ${FileExists} "$INSTDIR\tolvek-service.exe"
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $0 $0 + 1
  ${LoopUntil} $0 >= ${SERVICE_STOP_WAIT_POLLS}
FunctionEnd

Section "Uninstall"
  ${If} $StopService = 1
    Call un.StopServiceFirst
  ${EndIf}
  Call un.RemoveTolvekService
  Delete "$SMSTARTUP\TOLVEK.lnk"
  Delete "$SMPROGRAMS\TOLVEK\Guide de TOLVEK.lnk"
  Delete "$SMPROGRAMS\TOLVEK\Vérifier la configuration.lnk"
  Delete "$SMPROGRAMS\TOLVEK\Désinstaller TOLVEK.lnk"
  Delete "$SMPROGRAMS\TOLVEK\Modifier la configuration.lnk"
  RMDir "$SMPROGRAMS\TOLVEK"

  Delete "$INSTDIR\tolvek.exe"
  Delete "$INSTDIR\guide.txt"
  Delete "$INSTDIR\tolvek-verif.exe"
  Call un.DeleteServiceExe
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; tolvek.ini holds the parents' passwords and the minutes used: kept
  ; unless the parent asks otherwise; always kept when silent.
  Delete "$DataDir\tolvek.ini.exemple"
  Delete "$DataDir\__GUTMP__.tmp"
  Delete "$DataDir\tolvek-service.log"
  Delete "$DataDir\tolvek-service.log.old"
  ; Only an explicit No removes it.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON1 "Conserver le fichier de configuration $DataDir\tolvek.ini (mots de passe et minutes utilisées) pour une prochaine installation ?" /SD IDYES IDNO remove
  Goto removed
  remove:
    Delete "$DataDir\tolvek.ini"
  removed:
  RMDir "$DataDir"

  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
