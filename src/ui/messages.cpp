// The one routine that shows the catalogue's messages, owned by the logon
// window. The exe holds the texts as Windows-1252 bytes.
#include "ui/messages.h"

void ShowMessage(HWND hOwner, unsigned nCode) {
  ShowMessageWith(hOwner, nCode, "");
}

void ShowMessageWith(HWND hOwner, unsigned nCode, const char* szValue) {
  char szText[MESSAGE_TEXT_SIZE];
  if (!FormatMessageText(nCode, szValue, szText, sizeof szText)) return;
  MessageBoxA(hOwner, szText, MessageCaption(nCode), MB_OK);
}
