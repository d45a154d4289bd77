// The message catalogue: the text and caption of every code. Portable, so
// that the checker can quote what the guard will show.
#include "common/message_codes.h"

#include <stdio.h>
#include <string.h>

#define CAPTION_ERROR "Erreur"
#define CAPTION_HOURS "HORS DES HEURES PERMISES"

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
    "tolvek.ini : impossible d'enregistrer les minutes de l'utilisateur ! "
    "Le fichier et son dossier doivent être modifiables.",
    "Connexion impossible à cette heure ! Prochaine période à %s.",
    "Connexion impossible à cette heure ! Plus de période aujourd'hui.",
    "Trop d'essais ! Réessayez dans %s secondes.",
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
    CAPTION_ERROR,
    CAPTION_HOURS,
    CAPTION_HOURS,
    "ESSAIS SUSPENDUS",
};

const char* MessageText(unsigned nCode) {
  return (nCode <= MSG_LAST) ? aszText[nCode] : NULL;
}

const char* MessageCaption(unsigned nCode) {
  return (nCode <= MSG_LAST) ? aszCaption[nCode] : NULL;
}

int FormatMessageText(unsigned nCode, const char* szValue, char* szText,
                      size_t nSize) {
  const char* szTemplate = MessageText(nCode);
  if (szTemplate == NULL || nSize == 0) return 0;
  // Only two messages have a value: the start of the next period, and the
  // seconds the supervisor must wait.
  if (nCode == MSG_NEXT_HOURS || nCode == MSG_RELEASE_PAUSED)
    snprintf(szText, nSize, szTemplate, szValue);
  else
    snprintf(szText, nSize, "%s", szTemplate);
  return 1;
}
