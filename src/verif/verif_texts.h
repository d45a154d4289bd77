// The checker's French texts, all in one place. Sources are UTF-8; the
// Windows build stores them as Windows-1252 bytes.
#ifndef TOLVEK_VERIF_TEXTS_H
#define TOLVEK_VERIF_TEXTS_H

#include "config/config_keys.h"

// Windows-1252 has no arrow.
#ifdef _WIN32
#define TX_ARROW "->"
#else
#define TX_ARROW "→"
#endif

#define TX_TITLE "Vérification de la configuration du gardien TOLVEK"
#define TX_PRESS_ENTER "Appuyez sur Entrée pour fermer cette fenêtre."

#define TX_GRADE_ERROR "erreur"
#define TX_GRADE_ERRORS "erreurs"
#define TX_GRADE_WARNING "attention"
#define TX_GRADE_WARNINGS "attentions"
#define TX_GRADE_REMARK "remarque"
#define TX_GRADE_REMARKS "remarques"
#define TX_FINDINGS_TITLE "Constats :"
#define TX_NO_FINDING "aucun."
#define TX_LINE "ligne"
#define TX_COUNTS "Bilan"

#define TX_MINUTE "minute"
#define TX_MINUTES "minutes"
#define TX_SECOND "seconde"
#define TX_SECONDS "secondes"
#define TX_TRY_REFUSED "essai refusé"
#define TX_TRIES_REFUSED "essais refusés"

// The weekdays, by the slots' numbers (0 Sunday), and how lists of them
// and of periods are joined.
#define TX_DAY_0 "dimanche"
#define TX_DAY_1 "lundi"
#define TX_DAY_2 "mardi"
#define TX_DAY_3 "mercredi"
#define TX_DAY_4 "jeudi"
#define TX_DAY_5 "vendredi"
#define TX_DAY_6 "samedi"
#define TX_THE_DAY "le %s"
#define TX_LIST_COMMA ", "
#define TX_LIST_AND " et "
#define TX_PERIOD "de %s à %s"

// What the guard will do.
#define TX_SUM_FILE "Fichier lu : %s\n"
#define TX_SUM_FOLDER "Dossier : %s\n"
#define TX_SUM_TITLE "Ce que fera le gardien :"
#define TX_SUM_NO_START \
  "  Démarrage : impossible, le gardien affiche le message %d « %s » et " \
  "s'arrête.\n"
#define TX_SUM_START "  Démarrage : oui.\n"
#define TX_SUM_COMMENT "  Auteur « %s », date « %s », version « %s ».\n"
#define TX_SUM_TESTS_NONE \
  "  Essais de connexion : aucun, le premier essai arrête l'ordinateur " \
  "(Tests = %d).\n"
#define TX_SUM_TESTS \
  "  Essais de connexion : %d %s puis arrêt au %de essai (Tests = %d).\n"
#define TX_SUM_WARNING_NONE \
  "  Avertissement : aucun avant la fin de la session (TimeWarning = %d).\n"
#define TX_SUM_WARNING \
  "  Avertissement : %d %s avant la fin de chaque session " \
  "(TimeWarning = %d).\n"
#define TX_SUM_FORLOG \
  "  Attente d'une connexion : %u %s, puis arrêt de l'ordinateur " \
  "(TimeForLog = %u).\n"
#define TX_SUM_ENDTIME \
  "  Avant l'arrêt : compte à rebours de %u %s (EndTime gardé comme %u " \
  "millisecondes).\n"
#define TX_SUM_FORCE_NEVER "  Arrêt forcé : jamais.\n"
#define TX_SUM_FORCE \
  "  Arrêt forcé : arrêt forcé %u %s après la demande d'arrêt.\n"
#define TX_SUM_UNIVERSAL \
  "  Mot de passe universel : lu, %u caractères (non affiché).\n"
#define TX_SUM_MODE_SESSION \
  "  Mode : par session (sans PerDay=1) : chaque session peut durer " \
  "TimeAllowed, comptée depuis la connexion.\n"
#define TX_SUM_MODE_PER_DAY \
  "  Mode : le temps du jour (PerDay = 1) : des minutes par jour, des " \
  "heures permises s'il y en a, le temps utilisé enregistré chaque minute.\n"
#define TX_SUM_NO_ACCOUNTS \
  "  Comptes : aucun ; au premier essai de connexion, le gardien affiche " \
  "le message %d « %s » et arrête l'ordinateur.\n"
#define TX_SUM_ACCOUNTS "  Comptes lus : %d (aujourd'hui : %s).\n"
#define TX_SUM_ACCOUNTS_AT "  Comptes lus : %d (aujourd'hui : %s %s, %s).\n"
#define TX_SUM_ACCOUNT "    %s : %ld %s par session ; "
#define TX_SUM_NEW_DAY \
  "prochaine connexion : nouveau jour, le temps utilisé repart de 0.\n"
#define TX_SUM_REFUSED \
  "prochaine connexion : refusée, le temps du jour est épuisé (%ld sur %ld " \
  "minutes) : le gardien affiche « %s » et arrête l'ordinateur.\n"
#define TX_SUM_ADMITTED \
  "prochaine connexion : admise (dernière session du jour : %ld %s).\n"

// An account in the day's time: its next logon today, then its week.
#define TX_SUM_DAY_ACCOUNT "    %s : prochaine connexion aujourd'hui : "
#define TX_SUM_DAY_ADMITTED \
  "admise pour %d %s, jusqu'à %s (%s) ; déjà utilisé aujourd'hui : %d sur " \
  "%d minutes.\n"
#define TX_SUM_END_BUDGET "fin du temps du jour"
#define TX_SUM_END_PERIOD "fin de la période permise"
#define TX_SUM_NEXT_DAY "%s le lendemain"
#define TX_SUM_LATER_DAY "plus d'un jour après"
#define TX_SUM_DAY_REFUSED \
  "refusée, le gardien affiche « %s » et arrête l'ordinateur%s.\n"
#define TX_SUM_DAY_BAD_LOGON "refusée, le gardien affiche « %s ».\n"
#define TX_SUM_DAY_RELEASES \
  "son mot de passe est le mot de passe universel, qui libère le gardien.\n"
#define TX_SUM_SPENT_DETAIL " (%d sur %d minutes utilisées aujourd'hui)"
#define TX_SUM_PERIOD_ENDING \
  " (moins d'une minute avant la fin de la période permise)"
#define TX_SUM_WEEKDAY "      %s : %d %s (%s), %s (%s).\n"
#define TX_SUM_WEEKDAY_ANY_HOUR "      %s : %d %s (%s), à toute heure.\n"
#define TX_SUM_WEEKDAY_CLOSED "      %s : %d %s (%s), aucune connexion.\n"
#define TX_SUM_NO_HOUR "aucune heure permise"

// The file as a whole.
#define TX_FILE_MISSING \
  "fichier introuvable : le gardien ne démarre pas (message %d « %s »)."
#define TX_FILE_IS_FOLDER \
  "c'est un dossier, pas un fichier : le gardien ne démarre pas (message %d " \
  "« %s »)."
#define TX_FILE_UNREADABLE \
  "le fichier ne peut pas être lu (droits ?) : le gardien ne démarre pas " \
  "(message %d « %s »)."
#define TX_NO_GUARD_PATH \
  "le dossier courant ne peut pas être lu ou son chemin dépasse %d " \
  "caractères : le gardien ne trouve pas son fichier."
#define TX_NOT_GUARD_NAME \
  "le gardien ne lit que le fichier « tolvek.ini » de son dossier courant : " \
  "ce fichier ne lui sert que sous ce nom."
#define TX_UTF16 \
  "fichier enregistré en UTF-16 (Unicode) : le gardien ne lit que l'ANSI " \
  "(Windows-1252) et ne démarre pas ; enregistrez-le en ANSI."
#define TX_BINARY \
  "le fichier contient %u octets nuls : ce n'est pas un fichier texte, le " \
  "gardien n'en tire rien."
#define TX_UTF8_BOM \
  "le fichier commence par la marque UTF-8 (BOM) : sa première ligne n'est " \
  "pas lue comme un en-tête ; enregistrez le fichier en ANSI (Windows-1252)."
#define TX_UTF8_BOM_HARMLESS \
  "le fichier commence par la marque UTF-8 (BOM) : il est enregistré en " \
  "UTF-8, le gardien lit l'ANSI (Windows-1252)."
#define TX_CRLF_NATIVE \
  "fin de ligne CR LF : hors de Windows, le CR reste à la fin de chaque " \
  "valeur ; le gardien, sous Windows, lit ces lignes normalement."
#define TX_CTRL_Z \
  "caractère Ctrl-Z (0x1A) : sous Windows, le gardien arrête là la lecture " \
  "du fichier ; la suite est ignorée."
#define TX_UTF8_TYPED \
  "accents enregistrés en UTF-8 : ils ne correspondent jamais à ce qui est " \
  "tapé au clavier ; enregistrez le fichier en ANSI (Windows-1252)."
#define TX_UTF8_TEXT \
  "accents enregistrés en UTF-8 : le gardien lit l'ANSI (Windows-1252) et y " \
  "voit d'autres caractères."

// Lines and sections.
#define TX_LONG_LINE_HEADER \
  "ligne de %u caractères : le gardien en lit 127 à la fois, et la suite " \
  "est lue comme l'en-tête de la section « %s »."
#define TX_LONG_LINE_KEY \
  "ligne de %u caractères : le gardien en lit 127 à la fois, et la suite " \
  "est lue comme la clé « %s »."
#define TX_LONG_LINE_CUT \
  "ligne de %u caractères : le gardien en lit 127 à la fois ; la valeur " \
  "s'arrête au 127e caractère."
#define TX_HEADER_INDENTED \
  "l'en-tête « [%s] » commence par des espaces : le gardien n'y trouve pas " \
  "la section (ses clés sont lues avec la section du dessus), mais la " \
  "compte dans la liste des sections."
#define TX_HEADER_UNCLOSED "en-tête sans « ] » : le nom de section est « %s »."
#define TX_HEADER_TEXT_AFTER "le texte après « ] » est ignoré."
#define TX_HEADER_SPLIT \
  "le nom de section « %s » contient une espace, une tabulation ou une " \
  "virgule : le gardien le coupe en plusieurs noms."
#define TX_HEADER_DUPLICATE \
  "la section « %s » est déjà ouverte ligne %d : le gardien ne lit que la " \
  "première."
#define TX_SECTION_AFTER_USERS \
  "la section « %s » est placée après [Users] : le gardien la prend pour " \
  "un compte ; au premier essai de connexion, il affiche le message %d " \
  "« %s » et arrête l'ordinateur."
#define TX_SECTION_CASE \
  "la section « %s » n'est pas « %s » : le gardien distingue majuscules et " \
  "minuscules."
#define TX_SECTION_MISSPELT \
  "section inconnue, ignorée par le gardien : %s " TX_ARROW " %s ?"
#define TX_SECTION_UNKNOWN "section « %s » inconnue du gardien, ignorée."
#define TX_NO_USERS \
  "pas de section [Users] : au premier essai de connexion, le gardien " \
  "affiche le message %d « %s » et arrête l'ordinateur."
#define TX_NO_ACCOUNT_AFTER_USERS \
  "aucune section après [Users] : au premier essai de connexion, le " \
  "gardien affiche le message %d « %s » et arrête l'ordinateur."

// Keys.
#define TX_KEY_OUTSIDE "ligne placée avant toute section : ignorée."
#define TX_KEY_IN_USERS "les clés de la section [Users] ne sont pas lues."
#define TX_KEY_CASE \
  "la clé « %s » n'est pas « %s » : le gardien distingue majuscules et " \
  "minuscules, et l'ignore."
#define TX_KEY_MISSPELT \
  "clé inconnue, ignorée par le gardien : %s " TX_ARROW " %s ?"
#define TX_KEY_UNKNOWN "clé « %s » inconnue du gardien, ignorée."
#define TX_KEY_DUPLICATE \
  "la clé « %s » est déjà donnée ligne %d : le gardien ne lit que la " \
  "première."
#define TX_KEY_NO_EQUALS \
  "ligne sans « = » : la clé « %s » n'a pas de valeur, et une autre ligne " \
  "de cette clé plus bas n'est pas lue."

// Values.
#define TX_INT_ABSENT \
  "%s absent de [Security] : le gardien prend la valeur par défaut %d."
#define TX_INT_EMPTY \
  "%s vide : le gardien lit 0, pas la valeur par défaut %d."
#define TX_INT_NOT_NUMBER \
  "« %s » n'est pas un nombre entier : pour %s, le gardien prend la valeur " \
  "par défaut %d."
#define TX_INT_HEX "« %s » est lu en hexadécimal : %d."
#define TX_INT_OCTAL \
  "« %s » commence par 0 et se lit en octal : %d, pas %ld."
#define TX_INT_TEXT_AFTER \
  "« %s » : le texte après le nombre est ignoré, le gardien lit %d."
#define TX_INT_16_BITS \
  "%s = %d est gardé comme %ld : le gardien n'en garde que 16 bits."
#define TX_ENDTIME_WRAPS \
  "EndTime = %d donne un compte à rebours de %u %s : le gardien garde " \
  "EndTime × 1000 sur 16 bits."
#define TX_ENDTIME_CAPPED \
  "EndTime = %d : le compte à rebours ne dure jamais plus de %d secondes."
#define TX_FORCE_CAPPED \
  "ForceTime = %d : le gardien force l'arrêt au plus tard %d secondes " \
  "après la demande d'arrêt."
#define TX_TESTS_NEGATIVE \
  "Tests = %d : le premier essai de connexion est refusé (« %s ») et " \
  "l'ordinateur s'arrête."
#define TX_FORLOG_ZERO \
  "TimeForLog = 0 : l'ordinateur s'arrête dès la première seconde, sans " \
  "laisser le temps de se connecter."
#define TX_FIRST_WORD_MISSING \
  "%s manque dans [%s] ou est vide : le gardien ne démarre pas."
#define TX_FIRST_WORD_CUT \
  "%s = « %s » : seul le premier mot est gardé, « %s »."
#define TX_LOGDATE_LONG \
  "LogDate « %s » dépasse %d caractères : le gardien le coupe."
#define TX_LOGDATE_FORM \
  "LogDate « %s » n'est pas de la forme jj/mm/aa que le gardien écrit : la " \
  "prochaine connexion compte comme un nouveau jour."
#define TX_LOGDATE_FUTURE \
  "LogDate « %s » est dans le futur : la prochaine connexion compte comme " \
  "un nouveau jour."

// Accounts.
#define TX_ALLOWED_ABSENT \
  "compte « %s » : pas de TimeAllowed, %d minutes par session par défaut."
#define TX_ALLOWED_NONE \
  "compte « %s » : TimeAllowed = %d, la session se termine dès la " \
  "connexion et l'ordinateur s'arrête."
#define TX_WARNING_AT_START \
  "compte « %s » : TimeWarning (%d) atteint TimeAllowed (%d), " \
  "l'avertissement vient dès le début de la session."
#define TX_PASSWORD_EMPTY \
  "compte « %s » : mot de passe vide, il suffit de taper le nom."
#define TX_PASSWORD_UNIVERSAL \
  "compte « %s » : son mot de passe est le mot de passe universel ; ce " \
  "compte ne peut jamais se connecter (le gardien se libère à la place)."
#define TX_ACCOUNT_CASE \
  "les comptes « %s » et « %s » ne diffèrent que par les majuscules : ce " \
  "sont deux comptes, et le nom se tape exactement."
#define TX_ACCOUNT_NOT_LISTED \
  "compte « %s » non lu : les noms de toutes les sections dépassent " \
  "ensemble %d caractères."
#define TX_ACCOUNT_BEYOND_16 \
  "compte « %s » non lu : le gardien ne lit que %d comptes."
#define TX_ACCOUNT_NO_SECTION \
  "compte « %s » : aucune section de ce nom que le gardien puisse lire ; " \
  "au premier essai de connexion, il affiche le message %d « %s » et " \
  "arrête l'ordinateur."
#define TX_ACCOUNT_NO_PASSWORD \
  "compte « %s » : pas de Password ; au premier essai de connexion, le " \
  "gardien affiche le message %d « %s » et arrête l'ordinateur."
#define TX_ACCOUNT_NO_LOGDATE \
  "compte « %s » : pas de LogDate (laissez « LogDate= » vide pour un " \
  "nouveau compte) ; au premier essai de connexion, le gardien affiche le " \
  "message %d « %s » et arrête l'ordinateur."
#define TX_PER_SESSION \
  "TimeAllowed est une durée par session, comptée depuis la connexion : le " \
  "même jour, une nouvelle connexion reste possible tant que la dernière " \
  "session (TimeUsed) n'a pas atteint TimeAllowed ; pour des minutes par " \
  "jour, mettez PerDay=1 dans [Security]."

// The day's time.
#define TX_PER_DAY \
  "PerDay = 1 : TimeAllowed, ou la clé du jour (" KEY_TIME_MONDAY " à " \
  KEY_TIME_SUNDAY "), est le temps de toute la journée ; le gardien " \
  "enregistre TimeUsed à la connexion puis chaque minute : un arrêt brutal " \
  "ne perd que la minute en cours."
#define TX_FLAG_NOT_ONE \
  "%s = « %s » : seul %s=1 met en marche le temps du jour ; avec toute " \
  "autre valeur, le gardien garde le mode par session."
#define TX_ALLOWED_ABSENT_DAY \
  "compte « %s » : pas de TimeAllowed, %d minutes par jour par défaut " \
  "(les jours sans clé à eux)."
#define TX_DAY_KEY_IGNORED \
  "compte « %s » : %s ne sert qu'avec PerDay=1 dans [Security] ; en mode " \
  "par session, le gardien ignore cette clé."
#define TX_DAY_NEVER \
  "compte « %s » : aucun jour n'a de minutes ; le gardien refuse chaque " \
  "connexion de ce compte (« %s ») et arrête l'ordinateur."
#define TX_DAY_ZERO \
  "compte « %s » : %s = %d : %s, le gardien refuse chaque connexion de ce " \
  "compte (« %s ») et arrête l'ordinateur."
#define TX_HOURS_NONE \
  "compte « %s » : %s « %s » ne donne aucune période lisible : %s, le " \
  "gardien ne permet aucune heure ; il refuse chaque connexion de ce compte " \
  "(« %s ») et arrête l'ordinateur."
#define TX_HOURS_UNREADABLE \
  "compte « %s » : %s, période %d « %s » : ne se lit pas comme HH:MM-HH:MM " \
  "(par exemple 16:00-19:30) ; le gardien l'ignore."
#define TX_HOURS_EMPTY_PART \
  "compte « %s » : %s, période %d vide (une virgule de trop ?) : ignorée."
#define TX_HOURS_OUTSIDE \
  "compte « %s » : %s, période %d « %s » : une heure hors de la journée " \
  "(de %s à %s) ; le gardien l'ignore."
#define TX_HOURS_REVERSED \
  "compte « %s » : %s, période %d « %s » : la fin n'est pas après le " \
  "début ; le gardien l'ignore (une période ne passe pas minuit : arrêtez-la " \
  "à %s et reprenez à %s le jour suivant)."
#define TX_HOURS_OVERLAP \
  "compte « %s » : %s, période %d « %s » : elle chevauche une période " \
  "précédente ; le gardien compte leur réunion."
#define TX_HOURS_TOO_MANY \
  "compte « %s » : %s, période %d « %s » : au-delà de %d périodes, le " \
  "gardien l'ignore."
#define TX_HOURS_LOST \
  "compte « %s » : %s : encore %d défauts, non détaillés."

// The folder and the writes.
#define TX_TEMP_LEFT \
  "un fichier __GUTMP__.tmp reste d'un enregistrement interrompu : le " \
  "gardien le réutilisera ; vous pouvez le supprimer."
#define TX_TEMP_LEFT_NO_FILE \
  "un fichier __GUTMP__.tmp reste d'un enregistrement interrompu : il " \
  "contient sans doute la dernière version du fichier ; renommez-le en " \
  "tolvek.ini."
#define TX_TEMP_FOLDER \
  "un dossier __GUTMP__.tmp est à côté du fichier : le gardien écrit " \
  "chaque enregistrement dans un fichier de ce nom, et aucun n'aboutit tant " \
  "que ce dossier est là ; %s Supprimez ce dossier."
#define TX_TEMP_LOCKED \
  "un fichier __GUTMP__.tmp que vous ne pouvez pas modifier est à côté du " \
  "fichier : le gardien écrit chaque enregistrement dans un fichier de ce " \
  "nom, et aucun n'aboutit tant qu'il est là ; %s Supprimez-le."
#define TX_PATH_TOO_LONG_TO_SAVE \
  "le chemin du fichier temporaire __GUTMP__.tmp compterait %u " \
  "caractères, plus que les %d que le gardien accepte : chaque " \
  "enregistrement échoue ; %s"
#define TX_FILE_NOT_WRITABLE \
  "vous ne pouvez pas modifier ce fichier : le gardien, lancé avec les " \
  "mêmes droits, n'y enregistrera rien ; %s"
#define TX_FOLDER_NOT_WRITABLE \
  "vous ne pouvez pas créer de fichier dans ce dossier : le gardien, lancé " \
  "avec les mêmes droits, n'enregistrera rien (il écrit __GUTMP__.tmp à " \
  "côté du fichier) ; %s"
// What an impossible record costs, in each mode.
#define TX_NO_RECORD_SESSION \
  "le temps utilisé n'est jamais enregistré, et chaque connexion compte " \
  "comme un nouveau jour."
#define TX_NO_RECORD_PER_DAY \
  "chaque connexion est refusée (message %d « %s ») et l'ordinateur " \
  "s'arrête."

#endif
