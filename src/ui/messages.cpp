// The message catalogue: the text and caption of every code, and the one
// routine that shows them. The exe holds the texts as Windows-1252 bytes.
#include "ui/messages.h"

#define CAPTION_ERROR "Erreur"

// Indexed by the code; a null text means the code shows nothing.
static const char* const aszText[MSG_LAST + 1] = {
    NULL,
    "IHM pParam: Allocation mémoire impossible.",
    "IHM OnCreate : initialisation impossible !.",
    "tolvek.ini : Auteur du fichier de configuration inconnu !.",
    "tolvek.ini : date du fichier de configuration inconnu !..",
    "tolvek.ini : version du fichier de configuration inconnu !..",
    "tolvek.ini : mot de passe universel inconnu !..",
    "Temps alloué dépassé !",
    "tolvek.ini : Aucun utilisateur défini !..",
    "tolvek.ini : pas de mot de passe pour l'utilisateur !",
    "tolvek.ini : pas de temps alloué pour l'utilisateur !",
    "tolvek.ini : Erreur temps utilisé pour l'utilisateur introuvable !",
    "tolvek.ini : pas de dernière date de loggin pour l'utilisateur !",
    "Nombre d'essais dépassé !",
    "Attention Arret de Windows!",
    NULL,
    "Nom d'utilisateur et/ou mot de passe incorrect !",
};

static const char* const aszCaption[MSG_LAST + 1] = {
    NULL,
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    "PLUS DE TEMPS DISPONIBLE",
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    CAPTION_ERROR,
    "ESSAIS IMPOSSIBLES",
    "ARRET",
    NULL,
    "ERREUR D'IDENTIFICATION",
};

const char* MessageText(unsigned nCode) {
  return (nCode <= MSG_LAST) ? aszText[nCode] : NULL;
}

const char* MessageCaption(unsigned nCode) {
  return (nCode <= MSG_LAST) ? aszCaption[nCode] : NULL;
}

void ShowMessage(HWND hOwner, unsigned nCode) {
  const char* szText = MessageText(nCode);
  if (szText == NULL) return;
  MessageBoxA(hOwner, szText, MessageCaption(nCode), MB_OK);
}
